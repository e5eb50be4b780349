/*
 * Pads the script with "#" and "x" up to kPackageSize, adds a newline, writes it to a temporary
 * file, has stubctl sign it in place and reads the signed bytes back.
 */
#include "install_flow/signed_installer.h"

#include <gtest/gtest.h>

#include "fixtures/run_command.h"
#include "fixtures/temp_dir.h"

namespace flowtest {

namespace {

constexpr std::size_t kPackageSize = (std::size_t{1} << 20) + 4096;

}  // namespace

std::string SignedInstaller(const std::string& script) {
  std::string bytes = script + "#";
  // Example: a 100-byte script is 101 bytes with the "#", is padded to 1,052,672, and is 1,052,673
  // bytes with the newline. A longer script gets no padding.
  if (bytes.size() < kPackageSize) bytes.append(kPackageSize - bytes.size(), 'x');
  bytes += "\n";
  test::TempDir dir;
  const std::string file = dir.File("installer.exe");
  test::WriteFile(file, bytes);
  const test::CommandResult run =
      test::RunCommand({STUBCTL_PROGRAM, "sign", "--key", DEMO_STAGE_DIR "/signer.key", "--cert",
                        DEMO_STAGE_DIR "/signer.pem", file});
  if (run.exitCode != 0) {
    ADD_FAILURE() << "stubctl sign: " << run.err;
    return {};
  }
  return test::ReadFile(file);
}

std::string SigningAnchorPem() { return test::ReadFile(DEMO_STAGE_DIR "/ca.pem"); }

}  // namespace flowtest
