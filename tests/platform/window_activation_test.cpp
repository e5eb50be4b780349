/*
 * Tests single-instance activation over abstract Unix sockets. WindowActivationListener::Listen
 * binds a name built from the uid and the class name, and runs its callback for each accepted
 * activation. ActivateWindowOfClass connects to that name and reports whether a listener of ours
 * took the request. ConnectRaw builds the same address by hand to play clients that misbehave. A
 * forked child running as another user takes the name first, to show that its reply is not
 * believed. The fixture's callback counts its calls and sets a manual-reset event that the tests
 * wait on.
 */
#include "platform/window_activation.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>

#include "fixtures/stranger.h"
#include "platform/manual_reset_event.h"

namespace {

using platform::ActivateWindowOfClass;
using platform::ManualResetEvent;
using platform::WindowActivationListener;

// Unique per test process: tests may run in parallel.
std::wstring ClassName(const wchar_t* base) {
  // The class name gets the pid appended, for example InstallerMainWnd_4321.
  return std::wstring(base) + L"_" + std::to_wstring(::getpid());
}

// A client that connects like ActivateWindowOfClass and then does as told.
int ConnectRaw(const std::wstring& className) {
  // The address layout is "installer-stub/<uid>/<class>", the same layout the test at the end
  // squats.
  std::string name = "installer-stub/" + std::to_string(::getuid()) + "/";
  for (wchar_t c : className) name += static_cast<char>(c);  // ASCII names only
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path[0] stays zero from the zero initialisation, which puts the name in the abstract
  // namespace. The name follows it without a terminating NUL.
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Abstract names are delimited by length: the path offset, plus one leading NUL byte, plus the
  // name bytes. Any extra byte would become part of the name.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  // The descriptor is returned even if connect failed; the failed expectation is what reports it.
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
  return fd;
}

class WindowActivationTest : public testing::Test {
 protected:
  void Listen() {
    // calls_ is atomic because the test thread reads it after waiting on the event that this
    // callback sets.
    listener_ = WindowActivationListener::Listen(name_, [this] {
      ++calls_;
      activated_->Set();
    });
    ASSERT_TRUE(listener_);
  }

  const std::wstring name_ = ClassName(L"InstallerMainWnd");
  // A manual-reset event stays set until it is reset, so each activation is seen even if the wait
  // begins late.
  std::shared_ptr<ManualResetEvent> activated_ = ManualResetEvent::Open(L"", false);
  std::atomic<int> calls_{0};
  std::unique_ptr<WindowActivationListener> listener_;
};

TEST_F(WindowActivationTest, SecondInstanceActivatesTheFirst) {
  Listen();
  EXPECT_TRUE(ActivateWindowOfClass(name_));
  EXPECT_TRUE(activated_->Wait(5000));
  // Without this reset, the second Wait would return on the first activation's signal.
  activated_->Reset();
  EXPECT_TRUE(ActivateWindowOfClass(name_));
  EXPECT_TRUE(activated_->Wait(5000));
  // Two requests must give exactly two callbacks, with no duplicates.
  EXPECT_EQ(calls_, 2);
}

TEST_F(WindowActivationTest, NameIsTakenWhileListening) {
  Listen();
  // A second Listen on a name already held returns null, and a class without any listener cannot
  // be activated.
  EXPECT_EQ(WindowActivationListener::Listen(name_, [] {}), nullptr);
  EXPECT_FALSE(ActivateWindowOfClass(ClassName(L"OtherClass")));
  listener_.reset();
  // Once the listener is destroyed, nobody answers on its name.
  EXPECT_FALSE(ActivateWindowOfClass(name_));
  Listen();  // free again once the first listener is gone
}

TEST_F(WindowActivationTest, NoListenerFailsWithoutWaiting) {
  const auto start = std::chrono::steady_clock::now();
  // With nobody bound to the name, the call must fail far sooner than its 60 s timeout.
  EXPECT_FALSE(ActivateWindowOfClass(name_, 60000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(WindowActivationTest, SilentAndRudeClientsDoNotBlockOrActivate) {
  Listen();
  // One client never writes and the other writes "raise\n". Both are connected before the real
  // request, which must still succeed within 3 s and cause exactly one callback.
  const int silent = ConnectRaw(name_);
  const int rude = ConnectRaw(name_);
  ASSERT_EQ(::write(rude, "raise\n", 6), 6);
  EXPECT_TRUE(ActivateWindowOfClass(name_, 3000));
  EXPECT_TRUE(activated_->Wait(5000));
  EXPECT_EQ(calls_, 1);
  char reply[8];
  // The rude client's connection is closed and it gets no answer, so read returns 0 at end of
  // file.
  EXPECT_EQ(::read(rude, reply, sizeof reply), 0);  // closed without an answer
  ::close(silent);
  ::close(rude);
}

TEST_F(WindowActivationTest, DestructorReturnsWithAClientConnected) {
  Listen();
  const int silent = ConnectRaw(name_);
  // The destructor must return even though a connected client never writes.
  listener_.reset();
  ::close(silent);
}

// An abstract socket's name has no owner: a stranger may bind ours first
// and answer whatever is asked. His "ok" must not make a start believe
// that a first one of ours took over, and end it.
TEST(WindowActivation, AStrangerCanNeitherAnswerForUsNorActivateUs) {
  std::string why;
  // Stranger gives another user's ids, or fills `why` when none can be used and the test skips.
  const std::optional<test::UserIds> stranger = test::Stranger(why);
  if (!stranger) GTEST_SKIP() << why;
  const std::wstring squatted = ClassName(L"Squatted");
  std::string name = "installer-stub/" + std::to_string(::getuid()) + "/";
  for (wchar_t c : squatted) name += static_cast<char>(c);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());

  // The stranger's answering machine, in a child of his; the pipe says it
  // is listening and, closed by us, that it is time to go.
  int pipes[2];
  ASSERT_EQ(::pipe2(pipes, O_CLOEXEC), 0);
  // The child drops its supplementary groups, then its gid, then its uid. This order matters,
  // because after setuid it could no longer change the others. As that user it binds our address
  // and reports readiness with one byte; any failure exits with status 1.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::setgroups(0, nullptr) != 0 || ::setgid(stranger->gid) != 0 ||
        ::setuid(stranger->uid) != 0 ||
        ::bind(listening, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listening, 4) != 0 || ::write(pipes[1], "r", 1) != 1) {
      ::_exit(1);
    }
    ::close(pipes[1]);
    for (;;) {
      pollfd entries[2] = {{listening, POLLIN, 0}, {pipes[0], POLLIN, 0}};
      // The child stops with status 0 once the pipe shows activity, since the parent closing it is
      // the signal to go, or after 30 s with nothing to do. Each client it accepts gets "ok\n" and
      // is then closed.
      if (::poll(entries, 2, 30000) <= 0 || entries[1].revents != 0) ::_exit(0);
      const int client = ::accept(listening, nullptr, nullptr);
      if (client >= 0 && ::write(client, "ok\n", 3) != 3) ::_exit(2);
      ::close(client);
    }
  }
  ::close(pipes[1]);
  char ready = 0;
  // Waiting for the byte ensures the stranger already holds the name when activation is tried.
  ASSERT_EQ(::read(pipes[0], &ready, 1), 1) << "the stranger could not listen";
  // Despite the stranger's "ok", activation must be reported as failed.
  EXPECT_FALSE(ActivateWindowOfClass(squatted, 2000));
  ::close(pipes[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Status 0 means the child left through the poll branch, not through a failed bind or write.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(WindowActivation, OverlongClassNameIsRefused) {
  // The prefix plus 200 characters cannot fit in sun_path, which is 108 bytes on Linux, so both
  // listening and activating must refuse the name.
  const std::wstring name(200, L'w');
  EXPECT_EQ(WindowActivationListener::Listen(name, [] {}), nullptr);
  EXPECT_FALSE(ActivateWindowOfClass(name));
}

}  // namespace
