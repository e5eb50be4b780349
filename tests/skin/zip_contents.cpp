/*
 * Reads a ZIP archive through libzip, either from bytes in memory or from a regular file, and
 * turns each entry into a ZipEntry holding its name, content, method and sizes, so tests can check
 * what a writer produced. ReadZipFile loads the file and hands its bytes to ReadZip. Names reduces
 * a list of entries to their names in archive order.
 */
#include "zip_contents.h"

#include <zip.h>

#include "fixtures/temp_dir.h"

namespace skintest {

std::optional<std::vector<ZipEntry>> ReadZip(const std::string& bytes, std::uint64_t readLimit) {
  zip_error_t error;
  zip_error_init(&error);
  // With freep set to 0, libzip does not take ownership of the bytes, so `bytes` must stay alive
  // until zip_discard below.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error)
                          : nullptr;
  zip_error_fini(&error);
  if (archive == nullptr) {
    // When the open fails, the source still belongs to this function and must be freed here. Once
    // the archive is open, it owns the source and zip_discard releases both.
    if (source != nullptr) zip_source_free(source);
    return std::nullopt;
  }
  std::vector<ZipEntry> entries;
  bool ok = true;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_uint64_t i = 0; ok && i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t stat;
    ok = zip_stat_index(archive, i, ZIP_FL_ENC_STRICT, &stat) == 0;
    if (!ok) break;
    std::string content;
    // Entries larger than readLimit keep empty content. With readLimit 0, every entry of nonzero
    // size is listed without being read.
    if (stat.size <= readLimit) {
      zip_file_t* file = zip_fopen_index(archive, i, 0);
      ok = file != nullptr;
      if (!ok) break;
      content.resize(stat.size);
      // A short read of any one entry makes the whole call return nullopt, not just that entry.
      ok = zip_fread(file, content.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
      zip_fclose(file);
    }
    entries.push_back({stat.name, content, stat.comp_method, stat.comp_size, stat.size});
  }
  zip_discard(archive);
  if (!ok) return std::nullopt;
  return entries;
}

std::optional<std::vector<ZipEntry>> ReadZipFile(const std::filesystem::path& file,
                                                 std::uint64_t readLimit) {
  if (!std::filesystem::is_regular_file(file)) return std::nullopt;
  return ReadZip(test::ReadFile(file), readLimit);
}

std::vector<std::string> Names(const std::vector<ZipEntry>& entries) {
  std::vector<std::string> names;
  for (const ZipEntry& entry : entries) names.push_back(entry.name);
  return names;
}

}  // namespace skintest
