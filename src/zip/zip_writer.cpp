#include "zip/zip_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_replacement.h"
#include "platform/utf8.h"
#include "zip/file_stream.h"

namespace {

// A source file opened for reading, with what it was when opened.
class OpenedFile {
 public:
  // Takes over `fd`, which -1 and errno may stand for; `path` names it in
  // messages.
  OpenedFile(const std::string& path, int fd) : path_(path), fd_(fd) {
    if (fd_ < 0) {
      error_ = path + ": " + std::strerror(errno);
    } else if (::fstat(fd_, &info_) != 0) {
      error_ = path + ": " + std::strerror(errno);
    } else if (!S_ISREG(info_.st_mode)) {
      error_ = path + ": not a regular file";
    }
  }
  ~OpenedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::size_t size() const { return static_cast<std::size_t>(info_.st_size); }
  std::time_t modified() const { return info_.st_mtime; }

  // The bytes up to the size it had when opened, fewer if it shrank since.
  bool ReadAll(std::vector<unsigned char>& bytes) {
    bytes.resize(size());
    std::size_t done = 0;
    while (done < bytes.size()) {
      // From the start whatever the offset: a caller's descriptor is shared.
      const ssize_t got =
          ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error_ = path_ + ": read error: " + std::strerror(errno);
        return false;
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return true;
  }

  int ReleaseDescriptor() { return std::exchange(fd_, -1); }

 private:
  std::string path_;
  int fd_ = -1;
  struct stat info_ {};
  std::string error_;
};

bool IsValidEntryName(const std::string& name) {
  return !name.empty() && name.front() != '/' && name.back() != '/';
}

// libzip removes an archive that has no entries instead of writing it; an
// empty ZIP is just the end-of-central-directory record. Written beside and
// renamed into place as libzip does, so that a link at `path` is replaced,
// never written through.
bool WriteEmptyArchive(const std::string& path) {
  platform::FileReplacement file(platform::FromUtf8(path));
  return file.Write(std::string("PK\x05\x06", 4) + std::string(18, '\0')) && file.Commit() == 0;
}

}  // namespace

std::unique_ptr<ZipWriter> ZipWriter::Create(const std::wstring& path) {
  const std::string file = platform::ToUtf8(path);
  // libzip only notices an unwritable destination in zip_close; probe now
  // with a file of our own beside it (one at the path itself could be made
  // through a link planted there) and the folder libzip cannot replace.
  struct stat info {};
  if (::lstat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return nullptr;
  if (platform::FileReplacement(path).error() != 0) return nullptr;

  int error = 0;
  zip* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return nullptr;
  return std::unique_ptr<ZipWriter>(new ZipWriter(archive, file));
}

ZipWriter::ZipWriter(zip* archive, std::string path)
    : archive_(archive), path_(std::move(path)) {}

ZipWriter::~ZipWriter() {
  if (archive_ != nullptr) zip_discard(archive_);
}

bool ZipWriter::AddFile(const std::wstring& entryName, const std::wstring& sourcePath) {
  const std::string path = platform::ToUtf8(sourcePath);
  // O_NONBLOCK: opening a FIFO must not wait for a writer. O_NOFOLLOW: a
  // link swapped in for the file must not bring what it points at along.
  return AddOpened(entryName, path,
                   ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
}

bool ZipWriter::AddDescriptor(const std::wstring& entryName, int fd) {
  return AddOpened(entryName, platform::ToUtf8(entryName), ::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

bool ZipWriter::AddOpened(const std::wstring& entryName, const std::string& source, int fd) {
  OpenedFile file(source, fd);
  if (archive_ == nullptr) return Fail("archive already closed");
  const std::string name = platform::ToUtf8(entryName);
  if (!IsValidEntryName(name)) return Fail("invalid entry name \"" + name + "\"");
  if (!file.ok()) return Fail(file.error());
  if (file.size() <= kInMemoryFileLimit) {
    std::vector<unsigned char> bytes;
    if (!file.ReadAll(bytes)) return Fail(file.error());
    return AddEntry(name, BufferSource(std::move(bytes)), file.modified());
  }
  // The length is fixed now: what is appended later is left out.
  const StreamedFile& streamed = streams_.emplace_back(StreamedFile{
      name, std::make_unique<FileStream>(file.ReleaseDescriptor(), file.size(), file.modified())});
  return AddEntry(name, streamed.stream->Source(archive_), file.modified());
}

bool ZipWriter::AddBuffer(const std::wstring& entryName, std::vector<unsigned char> bytes) {
  if (archive_ == nullptr) return Fail("archive already closed");
  const std::string name = platform::ToUtf8(entryName);
  if (!IsValidEntryName(name)) return Fail("invalid entry name \"" + name + "\"");
  return AddEntry(name, BufferSource(std::move(bytes)), std::time(nullptr));
}

zip_source_t* ZipWriter::BufferSource(std::vector<unsigned char> bytes) {
  const std::vector<unsigned char>& kept = contents_.emplace_back(std::move(bytes));
  return zip_source_buffer(archive_, kept.data(), kept.size(), 0);
}

bool ZipWriter::AddEntry(const std::string& name, zip_source_t* source, std::time_t modified) {
  if (source == nullptr) return Fail(name + ": " + zip_strerror(archive_));
  const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return Fail(name + ": " + zip_strerror(archive_));
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive_, entry, ZIP_CM_DEFLATE, 0) != 0 ||
      zip_file_set_mtime(archive_, entry, modified, 0) != 0) {
    zip_delete(archive_, entry);
    return Fail(name + ": " + zip_strerror(archive_));
  }
  ++entryCount_;
  return true;
}

bool ZipWriter::Close() {
  if (archive_ == nullptr) return Fail("archive already closed");
  zip* archive = std::exchange(archive_, nullptr);
  const bool closed = zip_close(archive) == 0;
  if (!closed) {
    lastError_ = path_ + ": " + zip_strerror(archive);
    zip_discard(archive);
  }
  for (const StreamedFile& streamed : streams_) {
    if (streamed.stream->shrank()) {
      lastError_ = path_ + ": " + streamed.entryName + ": the file shrank after it was added";
    }
  }
  contents_.clear();
  streams_.clear();
  if (!closed) return false;
  if (entryCount_ == 0 && !WriteEmptyArchive(path_)) return Fail(path_ + ": cannot be written");
  return true;
}

bool ZipWriter::Fail(std::string message) {
  lastError_ = std::move(message);
  return false;
}
