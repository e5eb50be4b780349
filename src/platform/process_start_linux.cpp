/*
 * Starts child programs on Linux in two ways. StartProcess uses posix_spawn with this process's
 * environment, resets all signal dispositions and the signal mask in the child, and hands the pid
 * to ReapInBackground. StartDetachedProcess goes through ExecDetached instead. When this process
 * runs as root for a user named by pkexec or sudo variables, it passes that user's ids and groups
 * along with an environment rebuilt with their HOME, USER and LOGNAME. CStrings keeps the argument
 * and environment texts alive while the exec uses their pointer arrays.
 */
#include "platform/process_start.h"

#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/child_reaper.h"
#include "platform/detached_exec.h"
#include "platform/utf8.h"

// The process environment; both start paths read it directly.
extern char** environ;

namespace platform {
namespace {

// NUL-terminated copies of texts with the pointer array execve wants; built
// before a fork, since the child may not allocate.
class CStrings {
 public:
  void Add(std::string text) { texts_.push_back(std::move(text)); }
  // The pointers into texts_ stay valid only until the next Add, which may move the strings, so
  // call this after the last Add. The array ends with nullptr, as execve requires.
  char* const* Pointers() {
    pointers_.clear();
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
    return pointers_.data();
  }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

CStrings Arguments(const std::vector<std::wstring>& argv) {
  CStrings arguments;
  for (const std::wstring& word : argv) arguments.Add(ToUtf8(word));
  return arguments;
}

// The user this root process acts for, as the child is to run.
struct DesktopUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  std::string name;  // empty without a password database entry
  std::string home;
};

// Only an all-digit string passes: "1000" gives 1000, while "-1", " 1000" and "1000x" give
// nullopt. The leading-digit check matters because strtoul itself accepts blanks and a sign.
// Values above 0xFFFFFFFE also give nullopt.
std::optional<unsigned> NumberFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (!text || *text < '0' || *text > '9') return std::nullopt;
  char* end = nullptr;
  // errno is cleared so that an ERANGE from this strtoul call is not confused with an earlier
  // error.
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || value > 0xFFFFFFFEul) return std::nullopt;
  return static_cast<unsigned>(value);
}

// nullopt: stay who we are. An error when the user cannot be made out.
std::optional<DesktopUser> UserToBecome(int& error) {
  error = 0;
  // Only a process with effective uid 0 switches identity; any other caller keeps its own.
  if (::geteuid() != 0) return std::nullopt;
  std::optional<unsigned> uid = NumberFromEnvironment("PKEXEC_UID");
  std::optional<unsigned> gid;
  // PKEXEC_UID takes precedence. The sudo variables are read only without it, and only sudo
  // supplies a group.
  if (!uid) {
    uid = NumberFromEnvironment("SUDO_UID");
    gid = NumberFromEnvironment("SUDO_GID");
  }
  // A uid of 0 names root itself, so there is nothing to switch to.
  if (!uid || *uid == 0) return std::nullopt;

  DesktopUser user;
  user.uid = *uid;
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(user.uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    user.name = entry.pw_name;
    user.home = entry.pw_dir;
    // A SUDO_GID from the environment takes precedence over the database's primary group.
    if (!gid) gid = entry.pw_gid;
  }
  if (!gid) {
    error = ESRCH;  // neither the environment nor the database names a group
    return std::nullopt;
  }
  user.gid = *gid;
  // Without a user name, the supplementary list is just the primary group.
  user.groups.assign(1, user.gid);
  if (!user.name.empty()) {
    // When 32 entries are too few, getgrouplist returns -1 and sets count to the number needed.
    // The second call fills the enlarged buffer, and the final resize trims to count.
    int count = 32;
    user.groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(user.name.c_str(), user.gid, user.groups.data(), &count) < 0) {
      user.groups.resize(static_cast<std::size_t>(count));
      ::getgrouplist(user.name.c_str(), user.gid, user.groups.data(), &count);
    }
    user.groups.resize(static_cast<std::size_t>(count));
  }
  return user;
}

// Our environment, or with `user` the environment that user's session
// would give the program.
CStrings Environment(const std::optional<DesktopUser>& user) {
  CStrings environment;
  // When switching users, variables that describe the invoking root session are dropped, so the
  // child does not see root's HOME or the sudo and pkexec variables.
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text = *entry;
    if (user && (text.starts_with("HOME=") || text.starts_with("USER=") ||
                 text.starts_with("LOGNAME=") || text.starts_with("SUDO_") ||
                 text.starts_with("PKEXEC_UID="))) {
      continue;
    }
    environment.Add(std::string(text));
  }
  // Without a password entry, the three variables are left out rather than set to empty values.
  if (user && !user->name.empty()) {
    environment.Add("HOME=" + user->home);
    environment.Add("USER=" + user->name);
    environment.Add("LOGNAME=" + user->name);
  }
  return environment;
}

}  // namespace

int StartProcess(const std::vector<std::wstring>& argv, const std::wstring& workingDirectory) {
  if (argv.empty()) return EINVAL;
  CStrings arguments = Arguments(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingDirectory.empty()) {
    // With an empty directory, the child keeps the working directory of this process.
    posix_spawn_file_actions_addchdir_np(&actions, ToUtf8(workingDirectory).c_str());
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  // Every signal goes back to its default action and none is blocked in the child, so signals this
  // process ignores or blocks are not passed on.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  char* const* argp = arguments.Pointers();
  // glibc reports a failed chdir or exec of the child here.
  const int error = ::posix_spawn(&pid, argp[0], &actions, &attributes, argp, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return error;
  // The caller gets no pid; reaping is left to ReapInBackground.
  ReapInBackground(pid);
  return 0;
}

int StartDetachedProcess(const std::vector<std::wstring>& argv) {
  if (argv.empty()) return EINVAL;
  int error = 0;
  const std::optional<DesktopUser> user = UserToBecome(error);
  // A root caller whose target user has no known group fails here with ESRCH.
  if (error != 0) return error;
  CStrings arguments = Arguments(argv);
  CStrings environment = Environment(user);
  char* const* argp = arguments.Pointers();
  std::optional<DetachedIdentity> identity;
  // identity points into user->groups, which lives until this function returns, past ExecDetached.
  if (user) identity = DetachedIdentity{user->uid, user->gid, user->groups.data(), user->groups.size()};
  return ExecDetached(argp[0], argp, environment.Pointers(), identity ? &*identity : nullptr);
}

}  // namespace platform
