/*
 * Packs a skin folder into a ZIP and checks a finished package. PackSkinFolder canonicalises the
 * folder, and CollectFiles gathers its regular files and links that resolve inside it, sorted by
 * entry name. Collection skips the root product.xml and the output ZIP. FillLanguageFiles then
 * fills the placeholders of every file under language/. Only after both succeed is the ZIP
 * written, each entry from its filled text or from disk. CheckSkinPackage reopens a ZIP with
 * consistency checks and only warns when the configuration file is missing.
 */
#include "skin_package.h"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include "commands.h"
#include "platform/utf8.h"
#include "product_file.h"
#include "zip/zip_writer.h"

namespace fs = std::filesystem;

namespace stubctl {
namespace {

// Compared against the whole relative name, so only the root's product.xml is left out; one in a
// subfolder is packed.
constexpr std::string_view kProductFile = "product.xml";
// Entry names use '/' separators, so deeper files count too. For example, "language/x/y.xml" is
// filled under the name "x/y.xml".
constexpr std::string_view kLanguageFolder = "language/";

// entryName is the path relative to the root with '/' separators. source is the file actually
// read, which for a link is its resolved target.
struct SkinFile {
  std::string entryName;
  fs::path source;
  // A language file's text once its placeholders are filled, when that
  // changed it.
  std::optional<std::string> filled;
};

// A purely lexical test, so both paths must already be canonical. For root /a: /a/b/c gives "b/c",
// which is inside, while /x gives "../x" and /a itself gives ".", which are not.
bool IsInside(const fs::path& root, const fs::path& candidate) {
  const fs::path relative = candidate.lexically_relative(root);
  return !relative.empty() && relative != "." && *relative.begin() != "..";
}

// Where a directory entry's bytes come from, or nullopt to leave it out.
std::optional<fs::path> SourceOf(const fs::directory_entry& entry, const fs::path& root,
                                 std::string_view command) {
  std::error_code ec;
  // Directories and special files are dropped without a warning; only links get a message.
  if (!entry.is_symlink(ec)) {
    if (entry.is_regular_file(ec)) return entry.path();
    return std::nullopt;
  }
  // Links to directories fail is_regular_file here and are skipped with a warning.
  const fs::path target = fs::canonical(entry.path(), ec);
  if (ec || !IsInside(root, target) || !fs::is_regular_file(target, ec)) {
    ReportWarning(command, "skipping symbolic link " + entry.path().string() +
                               ": it names no file inside the skin folder");
    return std::nullopt;
  }
  return target;
}

std::optional<std::vector<SkinFile>> CollectFiles(const fs::path& root, const fs::path& exclude,
                                                  std::string_view command, std::string& error) {
  std::vector<SkinFile> files;
  std::error_code ec;
  // Stops at the first iteration error, which is reported after the loop.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::optional<fs::path> source = SourceOf(*it, root, command);
    std::error_code ignored;
    // Keeps the output ZIP out of its own contents when it is written inside the skin folder.
    if (!source || fs::weakly_canonical(it->path(), ignored) == exclude) continue;
    // The entry is named after the link's own path, not its target's.
    std::string entryName = it->path().lexically_relative(root).generic_string();
    if (entryName == kProductFile) continue;
    files.push_back({std::move(entryName), *source, std::nullopt});
  }
  if (ec) {
    error = "cannot read " + root.string() + ": " + ec.message();
    return std::nullopt;
  }
  // Sorting gives the same entry order whatever order the directory listing returned.
  std::sort(files.begin(), files.end(),
            [](const SkinFile& a, const SkinFile& b) { return a.entryName < b.entryName; });
  return files;
}

std::optional<std::string> ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Fails when the stream ended up in a failed state, such as a file that could not be opened.
  if (!in || in.bad()) return std::nullopt;
  return text;
}

// Fills the placeholders of every file below language/ with the values of
// the folder's product.xml, before anything is written.
bool FillLanguageFiles(const fs::path& root, std::vector<SkinFile>& files,
                       std::string_view command, std::string& error) {
  const fs::path productPath = root / kProductFile;
  std::error_code ec;
  const std::optional<ProductFile> product =
      fs::exists(productPath, ec) ? ProductFile::Load(productPath, error) : ProductFile();
  if (!product) return false;
  std::set<std::string> languageFiles;
  for (SkinFile& file : files) {
    if (!file.entryName.starts_with(kLanguageFolder)) continue;
    const std::string name = file.entryName.substr(kLanguageFolder.size());
    languageFiles.insert(name);
    const std::optional<std::string> text = ReadText(file.source);
    if (!text) {
      error = "cannot read " + file.source.string();
      return false;
    }
    std::optional<std::string> filled = product->Fill(name, *text, error);
    if (!filled) {
      error = file.entryName + ": " + error;
      return false;
    }
    // Text that did not change leaves `filled` empty, and the file is then packed straight from
    // disk.
    if (*filled != *text) file.filled = std::move(filled);
  }
  // Values for language files the skin lacks only draw a warning.
  for (const std::string& name : product->LanguageFiles()) {
    if (languageFiles.count(name) == 0) {
      ReportWarning(command, std::string(kProductFile) + " has values for " +
                                 std::string(kLanguageFolder) + name +
                                 ", which the skin does not have");
    }
  }
  return true;
}

}  // namespace

bool PackSkinFolder(const fs::path& folder, const fs::path& zipFile, std::string_view command,
                    std::string& error) {
  std::error_code ec;
  const fs::path root = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(root)) {
    error = "skin folder not found: " + folder.string();
    return false;
  }
  std::optional<std::vector<SkinFile>> files =
      CollectFiles(root, fs::weakly_canonical(zipFile, ec), command, error);
  // Collection and filling both finish before any ZipWriter is created, so their errors leave no
  // ZIP written.
  if (!files || !FillLanguageFiles(root, *files, command, error)) return false;

  std::unique_ptr<ZipWriter> writer = ZipWriter::Create(platform::FromUtf8(zipFile.string()));
  if (!writer) {
    error = "cannot write " + zipFile.string();
    return false;
  }
  for (const SkinFile& file : *files) {
    const std::wstring entryName = platform::FromUtf8(file.entryName);
    // Filled text goes in from memory; other files are read from their source path, converted to
    // wide strings for ZipWriter.
    const bool added =
        file.filled ? writer->AddBuffer(entryName, {file.filled->begin(), file.filled->end()})
                    : writer->AddFile(entryName, platform::FromUtf8(file.source.string()));
    if (!added) {
      error = writer->LastError();
      return false;
    }
  }
  // Errors that only show when the archive is finished still fail the pack.
  if (!writer->Close()) {
    error = writer->LastError();
    return false;
  }
  return true;
}

bool CheckSkinPackage(const fs::path& zipFile, std::string_view command, std::string& error) {
  int code = 0;
  // ZIP_CHECKCONS adds consistency checks on the archive's structure. On failure, `code` is turned
  // into a message through a zip_error_t.
  zip_t* archive = zip_open(zipFile.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (archive == nullptr) {
    zip_error_t reason;
    zip_error_init_with_code(&reason, code);
    error = zipFile.string() + " is no readable ZIP archive: " + zip_error_strerror(&reason);
    zip_error_fini(&reason);
    return false;
  }
  // The UI library accepts either separator in package paths.
  const bool configured = zip_name_locate(archive, "configure/configure.xml", 0) >= 0 ||
                          zip_name_locate(archive, "configure\\configure.xml", 0) >= 0;
  // Releases the archive without writing anything back.
  zip_discard(archive);
  // A package without configuration still passes; the caller only gets a warning.
  if (!configured) {
    ReportWarning(command, zipFile.string() +
                               " carries no configure/configure.xml; the stub will have no "
                               "product configuration");
  }
  return true;
}

}  // namespace stubctl
