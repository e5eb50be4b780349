#include "dump_file.h"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <memory>

#include "commands.h"

namespace fs = std::filesystem;

namespace stubctl {
namespace {

// Offsets in a minidump are 32-bit: no dump, and no archive worth opening
// for one, is larger.
constexpr std::uint64_t kMaxSize = std::numeric_limits<std::uint32_t>::max();
// A diagnostic ZIP carries a dump the stub wrote, far smaller than this;
// its claimed size is only believed up to here.
constexpr std::uint64_t kMaxZippedSize = 256u << 20;
// Deflate turns no compressed byte into more than this many.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// How much of an entry is read at a time: the buffer grows with what
// arrives, not with what the headers claim.
constexpr std::size_t kReadChunk = 1u << 20;

bool IsZip(const std::vector<std::uint8_t>& bytes) {
  // A local file header, or the end record of an empty archive.
  return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' &&
         ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6));
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const fs::path& file, std::string& error) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (ec) {
    error = "cannot read " + file.string() + ": " + ec.message();
    return std::nullopt;
  }
  if (!fs::is_regular_file(status)) {
    error = file.string() + " is not a regular file";
    return std::nullopt;
  }
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > kMaxSize) {
    error = file.string() + " is larger than a minidump can be";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(size);
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  return bytes;
}

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

bool EndsWithDmp(std::string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == ".dmp";
}

std::optional<DumpFile> ReadDumpEntry(const std::vector<std::uint8_t>& zipBytes,
                                      const std::string& zipName, std::string_view command,
                                      std::string& error) {
  zip_error_t zerror;
  zip_error_init(&zerror);
  zip_source_t* source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &zerror);
  Archive archive(source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerror)
                         : nullptr);
  if (!archive) {
    error = zipName + " is a damaged ZIP: " + zip_error_strerror(&zerror);
    zip_error_fini(&zerror);
    if (source != nullptr) zip_source_free(source);
    return std::nullopt;
  }
  zip_error_fini(&zerror);

  std::vector<zip_uint64_t> dumps;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (name != nullptr && EndsWithDmp(name)) dumps.push_back(static_cast<zip_uint64_t>(i));
  }
  if (dumps.empty()) {
    error = zipName + " holds no .dmp entry";
    return std::nullopt;
  }
  const std::string entry = zip_get_name(archive.get(), dumps.front(), ZIP_FL_ENC_GUESS);
  if (dumps.size() > 1) {
    ReportWarning(command, zipName + " holds " + std::to_string(dumps.size()) +
                               " dumps; reading the first, " + entry);
  }

  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive.get(), dumps.front(), 0, &stat) != 0 ||
      !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE) ||
      stat.size > kMaxZippedSize) {
    error = zipName + ": " + entry + " is larger than a minidump can be";
    return std::nullopt;
  }
  if (stat.comp_size > zipBytes.size() || stat.size > stat.comp_size * kMaxDeflateRatio) {
    error = zipName + ": " + entry + " claims " + std::to_string(stat.size) + " bytes from " +
            std::to_string(stat.comp_size) + " compressed bytes: it is damaged";
    return std::nullopt;
  }
  DumpFile dump{{}, zipName + ": " + entry};
  zip_file_t* file = zip_fopen_index(archive.get(), dumps.front(), 0);
  bool intact = file != nullptr;
  while (intact && dump.bytes.size() < stat.size) {
    const std::size_t done = dump.bytes.size();
    dump.bytes.resize(done + std::min<std::uint64_t>(kReadChunk, stat.size - done));
    const zip_int64_t read = zip_fread(file, dump.bytes.data() + done, dump.bytes.size() - done);
    intact = read == static_cast<zip_int64_t>(dump.bytes.size() - done);
  }
  // The CRC is checked when the entry's end is read: one byte past it.
  std::uint8_t extra;
  intact = intact && zip_fread(file, &extra, 1) == 0;
  if (file != nullptr) zip_fclose(file);
  if (!intact) {
    error = zipName + ": " + entry + " is damaged";
    return std::nullopt;
  }
  return dump;
}

}  // namespace

std::optional<DumpFile> LoadDumpFile(const fs::path& file, std::string_view command,
                                     std::string& error) {
  std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(file, error);
  if (!bytes) return std::nullopt;
  if (IsZip(*bytes)) return ReadDumpEntry(*bytes, file.string(), command, error);
  return DumpFile{std::move(*bytes), file.string()};
}

}  // namespace stubctl
