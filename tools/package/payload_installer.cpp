/*
 * Extracts the zip payload held in a byte range of the package file into the installation folder.
 * Every entry is checked first (contained names, no file where a folder is needed), then each file
 * is written under a hidden temporary name beside its target, and only when all are written are
 * they renamed into place, logged, counted and recorded. Trail tracks the temporary files and the
 * folders made; its destructor removes them unless Done is called, so any early return undoes the
 * run.
 */
#include "payload_installer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "hash/md5.h"
#include "make_folders.h"

namespace fs = std::filesystem;

namespace package {
namespace {

// index is the entry's position in the archive, and mode is 0755 or 0644.
struct Entry {
  zip_uint64_t index;
  std::string name;
  bool folder;
  mode_t mode;
};

// A written file waiting under its temporary name.
struct Pending {
  // size and md5 grow as the bytes are written, so the record's hash needs no second read.
  fs::path temp;
  fs::path target;
  std::string name;
  std::uint64_t size;
  hash::Md5 md5;
};

// What a run has written so far; a run that fails removes its temporary
// files and the folders it created, so that it leaves the disk as it was.
class Trail {
 public:
  // Temporaries go first, then folders in reverse order of making, children before parents; rmdir
  // fails on a folder that is not empty, so folders holding files already renamed into place stay.
  ~Trail() {
    if (done_) return;
    for (const Pending& file : files_) ::unlink(file.temp.c_str());
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
      ::rmdir(folder->c_str());
    }
  }

  // Creates `folder` and its missing parents, noting each one made; the
  // error names the folder that could not be made and why.
  bool CreateFolders(const fs::path& folder, std::string& error) {
    return MakeFolders(folder, folders_, error);
  }

  // Mutable, so that InstallPayload can drop files already renamed from the cleanup list.
  std::vector<Pending>& Files() { return files_; }
  const std::vector<fs::path>& Folders() const { return folders_; }
  void Done() { done_ = true; }

 private:
  std::vector<Pending> files_;
  std::vector<fs::path> folders_;
  bool done_ = false;
};

struct DiscardArchive {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct CloseEntry {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Relative, and never climbing: the package must not write outside DIR.
// A line break, which no product needs, would split the install record.
bool IsContained(const std::string& name) {
  // A leading '/' would make the name absolute, so it is refused.
  if (name.empty() || name.front() == '/' || name.find('\n') != std::string::npos) return false;
  for (const fs::path& part : fs::path(name)) {
    // Any ".." part is refused, even in "a/../b", which would stay inside.
    if (part == "..") return false;
  }
  return true;
}

// A short write resumes at the first unwritten byte; an interrupted write is retried.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

std::string ZipError(zip_error_t* error) {
  const std::string text = zip_error_strerror(error);
  // The error is finished once its text is copied, so it must not be used again.
  zip_error_fini(error);
  return text;
}

// A file that another entry needs as its folder (or that names no file at
// all, as "a/." does) would fail only when renamed into place, after the
// files before it already are; such a payload is refused before anything
// is written. The name is the first file in the way, empty when none is.
std::string FileInTheWay(const std::vector<Entry>& entries) {
  // Every ancestor folder of every entry is collected, and the walk stops at the first one already
  // present, since its parents were added with it. A folder entry "a/b/" normalizes to a path with
  // no filename and counts as "a/b"; a file "a/b/c" gives "a/b", then "a".
  std::set<fs::path> folders;
  for (const Entry& entry : entries) {
    fs::path folder = fs::path(entry.name).lexically_normal();
    if (!entry.folder || !folder.has_filename()) folder = folder.parent_path();
    while (!folder.empty() && folders.insert(folder).second) folder = folder.parent_path();
  }
  for (const Entry& entry : entries) {
    if (entry.folder) continue;
    const fs::path file = fs::path(entry.name).lexically_normal();
    // For example, with entries "a" and "a/b", "a" is returned because "a" is in the folder set.
    if (!file.has_filename() || file.filename() == "." || folders.count(file)) return entry.name;
  }
  return {};
}

std::optional<std::vector<Entry>> ReadEntries(zip_t* archive, std::string& error) {
  std::vector<Entry> entries;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    if (raw == nullptr) {
      error = "the payload is corrupt: " + std::string(zip_strerror(archive));
      return std::nullopt;
    }
    std::string name = raw;
    if (!IsContained(name)) {
      error = "the payload entry \"" + name + "\" points outside the installation folder";
      return std::nullopt;
    }
    // IsContained has refused empty names, so back() is valid; a trailing '/' marks a folder.
    const bool folder = name.back() == '/';
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, index, 0, &system, &attributes);
    // Unix zip entries keep st_mode in the upper 16 bits: 0100755 << 16 gives (attributes >> 16) &
    // 0111 = 0111, so 0755. Entries from other systems get 0644.
    const bool executable = system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0111) != 0;
    entries.push_back({index, std::move(name), folder, executable ? 0755u : 0644u});
  }
  if (entries.empty()) {
    error = "the payload is empty";
    return std::nullopt;
  }
  // This check runs before any folder is made or file written.
  if (const std::string clash = FileInTheWay(entries); !clash.empty()) {
    error = "the payload entry \"" + clash + "\" is a file where the payload needs a folder";
    return std::nullopt;
  }
  return entries;
}

bool WriteTemporary(zip_t* archive, const Entry& entry, const fs::path& target, Trail& trail,
                    std::string& error) {
  if (!trail.CreateFolders(target.parent_path(), error)) {
    error = "cannot create the folder " + error;
    return false;
  }
  // The temporary file lies in the target's own folder and is hidden, so that the rename stays on
  // one filesystem: for example, "bin/brisko" uses "bin/.brisko.install-XXXXXX".
  std::string hidden = ".";
  hidden += target.filename().string();
  hidden += ".install-XXXXXX";
  std::string pattern = (target.parent_path() / hidden).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write " + target.string() + ": " + std::strerror(errno);
    return false;
  }
  // The file is noted before any copying, so that a failure partway through still unlinks it; the
  // reference stays valid because nothing else is pushed before return.
  trail.Files().push_back({pattern, target, entry.name, 0, {}});
  Pending& pending = trail.Files().back();
  std::unique_ptr<zip_file_t, CloseEntry> in(zip_fopen_index(archive, entry.index, 0));
  bool ok = in != nullptr;
  if (!ok) error = "the payload is corrupt: " + std::string(zip_strerror(archive));
  std::vector<char> buffer(1 << 20);
  while (ok) {
    const zip_int64_t got = zip_fread(in.get(), buffer.data(), buffer.size());
    if (got < 0) {
      error = "the payload is corrupt: " + std::string(zip_file_strerror(in.get()));
      ok = false;
    } else if (got == 0) {
      break;
    } else if (!WriteAll(fd, buffer.data(), static_cast<std::size_t>(got))) {
      error = "cannot write " + target.string() + ": " + std::strerror(errno);
      ok = false;
    } else {
      pending.size += static_cast<std::uint64_t>(got);
      pending.md5.Update(buffer.data(), static_cast<std::size_t>(got));
    }
  }
  // mkostemp creates the file with mode 0600, so the entry's mode is set explicitly.
  if (ok && ::fchmod(fd, entry.mode) != 0) {
    error = "cannot set the mode of " + target.string() + ": " + std::strerror(errno);
    ok = false;
  }
  // close can report a delayed write failure; it replaces the error only when nothing failed
  // earlier.
  if (::close(fd) != 0 && ok) {
    error = "cannot write " + target.string() + ": " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

}  // namespace

bool InstallPayload(const std::string& packagePath, PayloadRange range, const fs::path& dir,
                    InstallLog& log, InstallTotals& totals, InstallRecord& record,
                    std::string& error) {
  zip_error_t zipError;
  zip_error_init(&zipError);
  // "e" opens the file close-on-exec (a glibc extension).
  std::FILE* file = std::fopen(packagePath.c_str(), "rbe");
  if (file == nullptr) {
    error = "cannot read the package " + packagePath + ": " + std::strerror(errno);
    return false;
  }
  // The source reads only the payload's byte range within the package file.
  zip_source_t* source = zip_source_filep_create(file, range.offset,
                                                 static_cast<zip_int64_t>(range.length), &zipError);
  if (source == nullptr) {
    std::fclose(file);
    error = "cannot read the payload: " + ZipError(&zipError);
    return false;
  }
  std::unique_ptr<zip_t, DiscardArchive> archive(
      zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError));
  if (!archive) {
    // On failure the archive does not take over the source, so it is freed here.
    zip_source_free(source);
    error = "the payload is corrupt: " + ZipError(&zipError);
    return false;
  }
  zip_error_fini(&zipError);

  const std::optional<std::vector<Entry>> entries = ReadEntries(archive.get(), error);
  if (!entries) return false;
  Trail trail;
  // The installation folder is made through the trail, so a failed run removes it as well.
  if (!trail.CreateFolders(dir, error)) {
    error = "cannot create the installation folder " + error;
    return false;
  }
  for (const Entry& entry : *entries) {
    const fs::path target = dir / fs::path(entry.name).relative_path();
    if (entry.folder && !trail.CreateFolders(target, error)) {
      error = "cannot create the folder " + error;
      return false;
    }
    if (!entry.folder && !WriteTemporary(archive.get(), entry, target, trail, error)) return false;
  }
  std::vector<Pending>& files = trail.Files();
  // Renames happen only after every entry has been written, so a bad entry never leaves a partly
  // replaced product.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (std::rename(files[i].temp.c_str(), files[i].target.c_str()) != 0) {
      error = "cannot write " + files[i].target.string() + ": " + std::strerror(errno);
      // The files already in place stay; only the rest is removed.
      files.erase(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(i));
      return false;
    }
    log.Line("Installed: " + files[i].name + " (" + std::to_string(files[i].size) + " bytes)");
    ++totals.files;
    totals.bytes += files[i].size;
    // The files renamed before a failure are already in the record.
    record.AddFile(files[i].target, hash::Md5::Hex(files[i].md5.Final()));
  }
  // Folders reach the record only on success; on failure the destructor removes the empty ones.
  for (const fs::path& folder : trail.Folders()) record.AddFolder(folder);
  // This stops the destructor from undoing the run.
  trail.Done();
  return true;
}

}  // namespace package
