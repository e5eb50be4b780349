// package-installer's payload reader. The input is the payload ZIP; it is
// installed from a package made of it and its trailer, and the input alone
// is read as a package too, for the trailer and signature record at its end.
// Nothing may land outside the installation folder, and a failed run must
// leave no folder and no file behind.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "install_log.h"
#include "package_layout.h"
#include "install_record.h"
#include "payload_installer.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

std::optional<package::PayloadRange> Locate(const fs::path& package, const std::string& bytes) {
  std::ofstream(package, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  std::string error;
  std::optional<package::PayloadRange> range = package::LocatePayload(fd, bytes.size(), error);
  ::close(fd);
  FUZZ_CHECK(range || !error.empty());
  if (range) FUZZ_CHECK(range->offset + range->length <= bytes.size());
  return range;
}

void Install(const fs::path& package, package::PayloadRange range) {
  const fs::path work = fuzz::ScratchDir() / "work";
  const fs::path dir = work / "product";
  package::InstallLog log;
  package::InstallTotals totals;
  package::InstallRecord record;
  std::string error;
  const bool installed =
      package::InstallPayload(package.string(), range, dir, log, totals, record, error);
  FUZZ_CHECK(installed || !error.empty());
  FUZZ_CHECK(installed || !fs::exists(dir));
  for (const fs::directory_entry& entry : fs::directory_iterator(work))
    FUZZ_CHECK(entry.path() == dir);
  fs::remove_all(dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path work = fuzz::ScratchDir() / "work";
  fs::create_directories(work);
  const fs::path package = fuzz::ScratchDir() / "package.run";
  const std::string payload(reinterpret_cast<const char*>(data), size);

  if (const auto range = Locate(package, payload)) Install(package, *range);
  if (payload.empty()) return 0;
  const auto range = Locate(package, payload + package::MakePayloadTrailer(payload.size()));
  FUZZ_CHECK(range && range->offset == 0 && range->length == payload.size());
  Install(package, *range);
  return 0;
}
