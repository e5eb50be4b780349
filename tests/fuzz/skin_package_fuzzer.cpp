// A skin package as the stub reads it from its own executable: any bytes as
// a ZIP in memory, every entry looked up by its name in both spellings and
// read whole.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "ui/package.h"

namespace {

// The entry names as libzip lists them, independently of the package.
std::vector<std::string> EntryNames(const std::vector<unsigned char>& bytes) {
  std::vector<std::string> names;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (archive) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && i < 64; ++i) {
      if (const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0))
        names.emplace_back(name);
    }
    zip_discard(archive);
  } else if (source) {
    zip_source_free(source);
  }
  zip_error_fini(&error);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<unsigned char> bytes(data, data + size);
  std::string error;
  const std::shared_ptr<ui::Package> package = ui::Package::FromMemory(bytes, &error);
  if (!package) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  for (std::string name : EntryNames(bytes)) {
    if (const std::optional<std::string> content = package->Read(name))
      FUZZ_CHECK(content->size() <= ui::Package::kMaxEntrySize);
    for (char& c : name) c = c == '/' ? '\\' : c;
    package->Exists(name);
  }
  package->Read("configure/configure.xml");
  package->Read("InstallMainWnd.xml");
  return 0;
}
