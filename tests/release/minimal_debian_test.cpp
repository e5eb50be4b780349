// The release stub on a minimal Debian 12 that holds only GTK 3, OpenSSL 3,
// the CA certificates and one font (debootstrap, kept under the build
// folder for later runs): run in that root as an unprivileged user on the
// host's Xvfb, it reaches its settings page and downloads, verifies and
// installs the release demo package over HTTPS from a local server whose
// certificate the root's CA store trusts. Needs root (chroot, mounts) and
// Debian's packages the first time; skips with the reason otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "e2e/desktop_user.h"
#include "fixtures/endpoints_xml.h"
#include "fixtures/fault_http_server.h"
#include "fixtures/run_command.h"
#include "fixtures/temp_dir.h"
#include "fixtures/test_certificate.h"
#include "fixtures/wait_until.h"
#include "release_paths.h"
#include "server/stub_server.h"
#include "startup/stub_sandbox.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::RunCommand;

const fs::path kRoot = STUB_DEBIAN_ROOT;
const fs::path kDemoDir = releasetest::ReleaseDir() / "stage" / "demo";
constexpr char kNobody[] = "65534";
constexpr int kInstallX = 325, kInstallY = 278;  // install_btn
constexpr int kLeftX = 162, kButtonY = 154;      // "Agree and Install" in the box

// The root, made once; the reason it cannot be had otherwise.
std::string MakeRoot() {
  if (fs::exists(kRoot / ".complete")) return "";
  if (RunCommand({"sh", "-c", "command -v debootstrap"}).exitCode != 0)
    return "debootstrap is not installed";
  const std::string partial = kRoot.string() + ".partial";
  // An earlier attempt that was cut short may have left mounts inside.
  RunCommand({"sh", "-c",
              "umount -R \"$0\"/proc \"$0\"/sys 2>/dev/null; rm -rf --one-file-system \"$0\"",
              partial});
  // debootstrap does not choose among the providers of a virtual package:
  // dbus-x11 is named as the session bus GTK's settings backend asks for.
  const test::CommandResult made =
      RunCommand({"debootstrap", "--variant=minbase",
                  "--include=libgtk-3-0,libssl3,ca-certificates,fonts-dejavu-core,dbus-x11",
                  "bookworm", partial, "http://deb.debian.org/debian"});
  if (made.exitCode != 0) {
    return "debootstrap could not make a Debian 12 root; are Debian's packages reachable? " +
           made.out.substr(made.out.size() > 400 ? made.out.size() - 400 : 0);
  }
  fs::rename(partial, kRoot);
  std::ofstream(kRoot / ".complete") << "debootstrap minbase bookworm\n";
  return "";
}

std::string PackageAnswer(const std::string& url, const fs::path& package) {
  const test::CommandResult md5 = RunCommand({STUB_BUILD_DIR "/stubctl", "md5", package.string()});
  const std::string fields[][2] = {
      {"Software_name", "Brisko"},
      {"Software_version", "1.0.0.0"},
      {"Process_name", "brisko"},
      {"Download_url", url},
      {"Extra_download_url", url},
      {"Md5", md5.out.substr(0, md5.out.find(' '))},
      {"Filesize", std::to_string(fs::file_size(package))},
      {"Downloader_type", "1"},
      {"Downloader_config", "0"},
  };
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Downloader>\n";
  for (const auto& [name, value] : fields) xml += "  <" + name + ">" + value + "</" + name + ">\n";
  return xml + "</Downloader>\n";
}

class MinimalDebian : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() == 0 && fs::is_regular_file(releasetest::ReleaseStub()))
      skipReason_ = MakeRoot();
  }

  void SetUp() override {
    SKIP_WITHOUT_RELEASE_STUB();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for chroot and mounts, as CI runs";
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    if (sandbox_.display().empty()) GTEST_SKIP() << "no X server (Xvfb) available";
    ASSERT_TRUE(fs::is_regular_file(kDemoDir / "demo-setup.exe")) << "run `make release`";
  }

  // The stub and what it started (the installer, the product) are the
  // processes whose root is the Debian root.
  void TearDown() override {
    for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
      std::error_code gone;
      if (fs::read_symlink(process.path() / "root", gone) == kRoot) {
        ::kill(std::stoi(process.path().filename().string()), SIGKILL);
      }
    }
  }

  // The root's CA store gains the server's certificate, as an
  // administrator adds a company CA.
  void TrustInRoot(const test::TestCertificate& certificate) {
    test::WriteFile(kRoot / "usr/local/share/ca-certificates/installer-stub-test.crt",
                    certificate.certificatePem);
    ASSERT_EQ(RunCommand({"chroot", kRoot.string(), "update-ca-certificates", "--fresh"}).exitCode,
              0);
  }

  // A desktop user's folders in the root, empty.
  void FreshUserFolders() {
    RunCommand({"sh", "-c",
                "rm -rf \"$0\"/home/stub \"$0\"/tmp/installer-stub-* \"$0\"/run/user/" +
                    std::string(kNobody) + " \"$0\"/opt/stub",
                kRoot.string()});
    for (const char* folder : {"home/stub", "run/user/65534"}) {
      fs::create_directories(kRoot / folder);
      ASSERT_EQ(::chown((kRoot / folder).c_str(), 65534, 65534), 0);
    }
    fs::permissions(kRoot / "run/user/65534", fs::perms::owner_all);
  }

  // The stub in the root: /proc, /dev and the host's X socket bound in, in
  // a mount namespace of its own that goes when its last process ends.
  std::unique_ptr<test::ChildProcess> StartInRoot(const fs::path& stub) {
    fs::create_directories(kRoot / "opt/stub");
    fs::copy_file(stub, kRoot / "opt/stub/brisko-setup");
    const std::string script =
        "set -e; mount --rbind /proc \"$0/proc\"; mount --rbind /dev \"$0/dev\"; "
        "mkdir -p \"$0/tmp/.X11-unix\"; mount --bind /tmp/.X11-unix \"$0/tmp/.X11-unix\"; "
        "exec chroot --userspec=65534:65534 \"$0\" env -i HOME=/home/stub TMPDIR=/tmp "
        "XDG_RUNTIME_DIR=/run/user/65534 LANG=C.UTF-8 DISPLAY=\"$1\" /opt/stub/brisko-setup";
    return std::make_unique<test::ChildProcess>(
        std::vector<std::string>{"unshare", "--mount", "sh", "-c", script, kRoot.string(),
                                 sandbox_.display()},
        std::map<std::string, std::string>{}, out_.File("stub-output.txt"),
        out_.File("stub-errors.txt"));
  }

  // The stub's log in the root, once it holds `line`; empty when it did not in time.
  std::string AwaitLog(const std::string& line, std::chrono::seconds limit) const {
    std::string found;
    test::WaitUntil(
        [&] {
          std::error_code missing;
          for (fs::recursive_directory_iterator it(kRoot / "tmp" / "installer-stub-65534", missing),
               end;
               !missing && it != end; it.increment(missing)) {
            if (it->path().extension() != ".log") continue;
            const std::string text = test::ReadFile(it->path());
            if (text.find(line) != std::string::npos) found = text;
          }
          return !found.empty();
        },
        limit, 100ms);
    return found;
  }

  static std::string skipReason_;
  test::StubSandbox sandbox_;
  test::TempDir out_;
  std::unique_ptr<test::ChildProcess> stub_;
};

std::string MinimalDebian::skipReason_;

TEST_F(MinimalDebian, TheReleaseStubInstallsOverHttpsTrustingTheRootsStore) {
  const test::TestCertificate certificate = test::MakeSelfSignedCertificate("IP:127.0.0.1");
  ASSERT_NO_FATAL_FAILURE(TrustInRoot(certificate));
  ASSERT_NO_FATAL_FAILURE(FreshUserFolders());

  const fs::path package = kDemoDir / "demo-setup.exe";
  test::FaultHttpServer site(out_.Write("cert.pem", certificate.certificatePem).string(),
                             out_.Write("key.pem", certificate.keyPem).string());
  site.ServeFile("/demo-setup.exe", test::ReadFile(package));
  test::StubServer services;
  test::WriteFile(services.answerFile(), PackageAnswer(site.url("/demo-setup.exe"), package));

  // No TrustAnchor: HTTPS is checked against the root's own store only.
  const fs::path skin = sandbox_.CopySkin("skin", std::to_string(84000 + ::getpid() % 1000));
  test::WriteFile(skin / "configure" / "endpoints.xml",
                  test::EndpointsXmlAllAt("http://127.0.0.1:" + std::to_string(services.port()),
                                          test::ReadFile(kDemoDir / "ca.pem")));
  stub_ = StartInRoot(sandbox_.MakeStub(skin, "brisko-setup", releasetest::ReleaseStub()));

  ASSERT_FALSE(AwaitLog(test::kWindowReady, 60s).empty())
      << test::ReadFile(out_.File("stub-output.txt"))
      << test::ReadFile(out_.File("stub-errors.txt"));
  test::DesktopUser user(sandbox_.display(), STUB_E2E_SHOTS_DIR);
  const std::string window = user.AwaitWindow("Brisko Setup", 60s);
  ASSERT_FALSE(window.empty()) << "the stub's window did not show";
  ASSERT_TRUE(user.ClickAt(window, kInstallX, kInstallY));
  const std::string box = user.AwaitWindow("Brisko Setup", 60s, window);
  ASSERT_FALSE(box.empty()) << "no agreement box showed";
  // Both are drawn by the time the box that answers the click shows.
  EXPECT_FALSE(user.Shoot(window, "MinimalDebian-settings").empty());
  EXPECT_FALSE(user.Shoot(box, "MinimalDebian-agreement").empty());
  ASSERT_TRUE(user.ClickAt(box, kLeftX, kButtonY));

  const std::string log = AwaitLog(" install Finished, progress: ", 300s);
  ASSERT_FALSE(log.empty()) << AwaitLog(" ", 1s);
  EXPECT_NE(log.find(" VerifyEmbeddedSignature result is 0"), std::string::npos) << log;
  EXPECT_TRUE(fs::is_regular_file(kRoot / "home/stub/.local/opt/Brisko/bin/brisko"));
  EXPECT_FALSE(site.requests().empty());
}

}  // namespace
