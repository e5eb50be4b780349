// The checks before an attempt (free space, the installation folder, the
// running product, reboot-time renames), the installation path rules, the
// folder chooser and the failure page's advice link.
#include <unistd.h>

#include <chrono>
#include <cwctype>
#include <filesystem>
#include <optional>

#include "Common/language_document.h"
#include "Common/message_box_wnd.h"
#include "Common/msg_type.h"
#include "fixtures/child_process.h"
#include "fixtures/wait_until.h"
#include "main_window/main_window_fixture.h"
#include "platform/registry_store.h"
#include "platform/process_list.h"
#include "platform/utf8.h"

namespace {

namespace fs = std::filesystem;
using test::MainWindowHandlers;

// Key under the local-machine hive whose PendingFileRenameOperations value the pending-rename
// tests write.
constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// AnswerSaysPackageLength marks the record as coming from the update server (loadSource 1). That
// is the only source for which the space check uses Filesize.
class PreInstallChecks : public MainWindowHandlers {
 protected:
  // The record as the update server's answer fills it, with a package of
  // `length` bytes.
  void AnswerSaysPackageLength(std::int64_t length) {
    window_.configure()->loadSource = 1;
    window_.configure()->Filesize = length;
  }
};

TEST_F(PreInstallChecks, FreeSpaceMustExceedThePackageTimesTheDriveFactor) {
  struct Case {
    bool installOnTempDrive;
    std::int64_t tempFree;
    std::int64_t otherFree;
    int result;
    std::uint64_t free;  // when short
  };
  // For a 100-byte package, the temporary drive needs more than 100 free, or the result is -1. The
  // installation drive then needs more than 300 when it is the temporary drive, or more than 200
  // on another drive, or the result is -2. `free` gets the short drive's bytes, and a free amount
  // of -1 counts as enough.
  const Case cases[] = {
      // Equal is short on both drives.
      {true, 100, 0, -1, 100},
      // The download and the unpacked product share the temporary drive.
      {true, 101, 0, -2, 101},
      {true, 300, 0, -2, 300},
      {true, 301, 0, 1, 0},
      {false, 101, 200, -2, 200},
      {false, 101, 201, 1, 0},
      {false, 100, 1000, -1, 100},
      // Unreadable free space counts as enough.
      {false, -1, -1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.installOnTempDrive << " " << c.tempFree << " " << c.otherFree);
    // Each case replaces the free bytes of both mounts. apps_ lies on the temporary drive's mount
    // and /data/apps on the other, as installOnTempDrive chooses.
    facts_.freeByMount = {{kTempMount, c.tempFree}, {kOtherMount, c.otherFree}};
    SetPathEdit(c.installOnTempDrive ? apps_ : L"/data/apps");
    std::uint64_t free = 0;
    EXPECT_EQ(window_.EnoughFreeSpace(100, free), c.result);
    EXPECT_EQ(free, c.free);
  }
  // The logged comparisons use <=, so free space equal to the need is short: 100 for the download,
  // 3×100 on a shared drive, 2×100 on another.
  EXPECT_TRUE(Logged(" PC space not enough1: 100<=100"));
  EXPECT_TRUE(Logged(" PC space not enough2: 300<=300"));
  EXPECT_TRUE(Logged(" PC space not enough2: 200<=200"));

  facts_.freeByMount = {{kTempMount, 0}, {kOtherMount, 0}};
  std::uint64_t free = 0;
  // A zero-byte package passes with no free space at all, although 0<=0 would otherwise count as
  // short.
  EXPECT_EQ(window_.EnoughFreeSpace(0, free), 1) << "nothing to hold";
}

// Here 100 free is not more than the 100-byte package. The answered box does not resume the
// attempt: the window stays on its first page with the path unchanged. The NoEnoughSpace label
// gives the drive, "download", and its free bytes.
TEST_F(PreInstallChecks, ShortTemporaryDriveStopsTheAttempt) {
  AnswerSaysPackageLength(100);
  facts_.freeByMount = {{kTempMount, 100}};
  ClearEvents();
  AnswerBoxes({{L"btn_yes"}});
  EXPECT_FALSE(window_.PrepareInstallEnvironment());
  EXPECT_EQ(TakeBoxes(), std::vector<int>{MsgNoEnoughSpace});
  EXPECT_EQ(Page(L"main_tablayout"), 0);
  EXPECT_EQ(PathEdit(), apps_);
  const std::vector<test::Ga4Event> events = Events();
  EXPECT_EQ(CountEvents(events, "FlowError", "DL008"), 1u);
  EXPECT_EQ(CountEvents(events, "NoEnoughSpace", "download_100"), 1u);
}

// The temporary drive has room (1000 > 100), but the other drive's 200 is not more than 2×100, so
// the label is "install_200".
TEST_F(PreInstallChecks, ShortInstallationDriveEverywhereStopsTheAttempt) {
  AnswerSaysPackageLength(100);
  SetPathEdit(L"/data/apps");
  facts_.freeByMount = {{kTempMount, 1000}, {kOtherMount, 200}};
  ClearEvents();
  AnswerBoxes({{L"btn_yes"}});
  EXPECT_FALSE(window_.PrepareInstallEnvironment());
  EXPECT_EQ(TakeBoxes(), std::vector<int>{MsgNoEnoughSpace});
  EXPECT_EQ(Page(L"main_tablayout"), 0);
  const std::vector<test::Ga4Event> events = Events();
  EXPECT_EQ(CountEvents(events, "FlowError", "DL008"), 1u);
  EXPECT_EQ(CountEvents(events, "NoEnoughSpace", "install_200"), 1u);
}

// Load sources 0 and 2 skip the space check. Even zero free space lets the attempt reach the next
// page and create apps_/Brisko.
TEST_F(PreInstallChecks, SpaceIsCheckedOnlyForTheUpdateServersRecord) {
  facts_.freeDiskSpace = 0;
  window_.configure()->Filesize = 100;
  for (int loadSource : {0, 2}) {
    window_.configure()->loadSource = loadSource;
    EXPECT_TRUE(window_.PrepareInstallEnvironment()) << loadSource;
  }
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(Page(L"main_tablayout"), 1);
  EXPECT_EQ(Page(L"page_layout"), 1);
  EXPECT_TRUE(fs::is_directory(platform::ToUtf8(apps_ + L"/Brisko")));
}

// Each refusal says which rule the folder broke, in the box's words.
TEST_F(PreInstallChecks, UnusableInstallationFolderIsRefusedAndNothingChanges) {
  struct Case {
    const char* why;
    std::wstring edit;
    const wchar_t* said;  // the "message_page" text the box shows
  };
  // Appends "/" and up to 200 'd's per step. The last step's min stops at exactly 4000 characters:
  // from 3900 it adds "/" and 99 'd's.
  std::wstring deep = apps_;
  while (deep.size() < 4000) deep += L"/" + std::wstring(std::min<std::size_t>(200, 4000 - deep.size() - 1), L'd');
  std::vector<Case> cases = {
      {"climbs out", apps_ + L"/a/../b", L"PathParentText"},
      {"relative", L"apps/tools", L"PathNotAbsoluteText"},
      {"a Windows drive", L"C:\\Apps", L"PathNotAbsoluteText"},
      {"ends the /DIR= argument", apps_ + L"/x\"y", L"PathQuoteText"},
      {"4000 characters", deep, L"PathTooLongText"},
  };
  const fs::path readOnly = tmp_.path() / "read-only";
  fs::create_directories(readOnly);
  // Read and execute only, so making "apps" inside it fails.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() != 0) {  // root writes anywhere
    cases.push_back({"read-only", platform::FromUtf8(readOnly.string()) + L"/apps", L"PathNotWritableText"});
  }

  const LanguageDocument language(window_.languageIndex());
  ClearEvents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetPathEdit(c.edit);
    std::wstring said;
    // Before the box is answered, the callback copies the text shown in msg_describe, to compare
    // it with the language file's entry.
    AnswerBoxes({{L"btn_yes", [&said] {
                    said = MessageBoxWnd::Showing()->GetPaintManager().FindControl(L"msg_describe")->GetText();
                  }}});
    EXPECT_FALSE(window_.PrepareInstallEnvironment());
    EXPECT_EQ(TakeBoxes(), std::vector<int>{MsgPathError});
    EXPECT_EQ(said, language.Text(L"message_page", c.said));
    // Guards against both sides being empty, which would let the equality above pass for a text
    // that is missing.
    EXPECT_NE(said, L"");
    EXPECT_EQ(PathEdit(), c.edit);
    EXPECT_EQ(Page(L"main_tablayout"), 0);
  }
  // No refused folder is created, and DL009 is sent once per refusal.
  EXPECT_FALSE(fs::exists(tmp_.path() / "apps")) << "a refused folder was made";
  EXPECT_FALSE(fs::exists(tmp_.path() / "read-only" / "apps"));
  EXPECT_EQ(CountEvents(Events(), "FlowError", "DL009"), cases.size());
}

// AppIsRunning returns true when the attempt may go on. It returns false with an MsgAppExist box
// when a process is named exactly "brisko" (case-sensitive), either by its name or by its
// executable's file name without the kernel's " (deleted)" mark. When the executable cannot be
// read, the name alone decides.
TEST_F(PreInstallChecks, RunningProductIsFoundByItsExactFileName) {
  // A product named so is no deleted "brisko".
  const std::string markedName = tmp_.File("brisko (deleted)");
  // This file really exists, so a link to it names a file that carries the mark, not a deleted
  // "brisko". The case that uses it may proceed.
  tmp_.Write("brisko (deleted)", "#!/bin/sh\n");
  struct Process {
    std::string comm;
    std::string exe;  // empty: not ours to see
  };
  struct Case {
    const char* what;
    std::vector<Process> processes;
    bool mayProceed;
  };
  const Case cases[] = {
      {"nothing runs", {}, true},
      {"the product", {{"bash", "/bin/bash"}, {"brisko", "/opt/Brisko/brisko"}}, false},
      {"another user's product", {{"brisko", ""}}, false},
      {"other case", {{"Brisko", "/opt/Brisko/Brisko"}}, true},
      {"longer name", {{"brisko-helper", "/opt/Brisko/brisko-helper"}}, true},
      {"name inside a path", {{"run", "/opt/brisko/run"}}, true},
      // The kernel marks the link of an executable deleted or replaced since.
      {"the product, its file replaced", {{"brisko", "/opt/Brisko/brisko (deleted)"}}, false},
      {"another file replaced", {{"brisko-old", "/opt/Brisko/brisko-old (deleted)"}}, true},
      {"a file that bears the mark", {{"brisko (deleted", markedName}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(tmp_.path() / "proc");
    fs::create_directories(tmp_.path() / "proc");
    int pid = 100;
    // Fake /proc entries get pids 101, 102 and so on. In the "the product" case, brisko is 102,
    // which the log line checked below shows.
    for (const Process& process : c.processes) AddProcess(++pid, process.comm, process.exe);
    if (!c.mayProceed) AnswerBoxes({{L"btn_yes"}});
    EXPECT_EQ(window_.AppIsRunning(), c.mayProceed);
    EXPECT_EQ(TakeBoxes(), c.mayProceed ? std::vector<int>{} : std::vector<int>{MsgAppExist});
  }
  EXPECT_TRUE(Logged(" Process running: brisko, brisko, 102"));

  // A process list that cannot be read stops the attempt without a word.
  platform::SetProcRootForTesting(tmp_.wpath() + L"/no-proc");
  EXPECT_FALSE(window_.AppIsRunning());
  EXPECT_TRUE(TakeBoxes().empty());
}

// The real /proc: a product whose executable went away while it runs
// still runs.
TEST_F(PreInstallChecks, RunningProductIsFoundAfterItsFileWasDeletedOrReplaced) {
  // An empty root goes back to the real /proc. The name carries this test's pid so that no other
  // process matches it.
  platform::SetProcRootForTesting(L"");
  const std::string name = "brisko-" + std::to_string(::getpid());
  window_.configure()->Process_name = platform::FromUtf8(name);
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "deleted");
    const fs::path product = tmp_.path() / "running" / name;
    fs::create_directories(product.parent_path());
    // A copy of /bin/sleep under the product's name, run for 30 seconds.
    fs::copy_file("/bin/sleep", product, fs::copy_options::overwrite_existing);
    test::ChildProcess running({product.string(), "30"});
    ASSERT_TRUE(running.started());
    // The child runs the copy once it has reached exec.
    ASSERT_TRUE(test::WaitUntil(
        [&] { return platform::ProcessImagePath(running.pid()) == product.wstring(); },
        std::chrono::seconds(20)));
    // Renaming a file over the running one, or deleting it, leaves the process's executable link
    // marked as deleted, and the check must still find the process.
    if (replaced) {
      const fs::path update = tmp_.Write("update", "#!/bin/sh\n");
      fs::rename(update, product);
    } else {
      fs::remove(product);
    }
    AnswerBoxes({{L"btn_yes"}});
    EXPECT_FALSE(window_.AppIsRunning());
    EXPECT_EQ(TakeBoxes(), std::vector<int>{MsgAppExist});
  }
}

// An entry counts only when it lies strictly inside the folder. The folder itself, a sibling whose
// name starts the same, and different case do not count, and entries after an empty line are not
// read.
TEST_F(PreInstallChecks, PendingRenameIsAnEntryInsideTheFolder) {
  const std::wstring folder = apps_ + L"/Brisko";
  std::wstring upper = folder;
  for (wchar_t& ch : upper) ch = static_cast<wchar_t>(std::towupper(ch));
  struct Case {
    const char* what;
    std::optional<std::wstring> value;
    bool pending;
  };
  const Case cases[] = {
      {"missing", std::nullopt, false},
      {"a file in it", folder + L"/brisko.dll", true},
      {"a later entry", L"/var/old.txt\n" + folder + L"/lib/x.so\n", true},
      {"the folder itself", folder, false},
      {"a sibling", folder + L"Old/x.so", false},
      {"after the end", L"/var/old.txt\n\n" + folder + L"/x.so", false},
      {"other case", upper + L"/x.so", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A store of its own: the event log's sender may be writing to the last.
    platform::RegistryStore::SetRootForTesting(tmp_.wpath() + L"/registry-" + std::to_wstring(++n));
    // In the "missing" case nothing is written, so the value is absent.
    if (c.value) {
      ASSERT_TRUE(platform::RegistryStore::WriteString(platform::RegistryHive::LocalMachine,
                                                       kSessionManager, L"PendingFileRenameOperations",
                                                       *c.value));
    }
    EXPECT_EQ(window_.IsPathPendingRename(folder), c.pending);
  }
}

// A pending rename inside the install folder only adds one ProcessNeedRestartSign event, and the
// window still moves to page 1.
TEST_F(PreInstallChecks, PendingRenameIsReportedOnceAndTheAttemptGoesOn) {
  ASSERT_TRUE(platform::RegistryStore::WriteString(platform::RegistryHive::LocalMachine,
                                                   kSessionManager, L"PendingFileRenameOperations",
                                                   apps_ + L"/Brisko/brisko.dll"));
  ClearEvents();
  EXPECT_TRUE(window_.PrepareInstallEnvironment());
  EXPECT_EQ(Page(L"main_tablayout"), 1);
  EXPECT_EQ(CountEvents(Events(), "ProcessNeedRestartSign", ""), 1u);
}

// GetInstallPath turns backslashes into slashes. A path containing "Brisko" anywhere
// (case-sensitive) is kept, trailing slash included. Any other path gets "/Brisko" after at most
// one slash: "/opt/Apps/" becomes "/opt/Apps/Brisko", and "/data/brisko" gets its own "/Brisko".
TEST_F(PreInstallChecks, InstallPathEndsInTheSoftwareName) {
  struct Case {
    std::wstring edit;
    std::wstring path;
  };
  const Case cases[] = {
      {L"/opt/Apps", L"/opt/Apps/Brisko"},
      {L"/opt/Apps/", L"/opt/Apps/Brisko"},
      {L"/data/Brisko", L"/data/Brisko"},
      {L"/data/Brisko/Tools", L"/data/Brisko/Tools"},
      {L"/data/MyBriskoApps", L"/data/MyBriskoApps"},
      {L"/data/brisko", L"/data/brisko/Brisko"},
      {L"\\data\\Apps", L"/data/Apps/Brisko"},
      {L"\\data\\Brisko\\", L"/data/Brisko/"},
  };
  for (const Case& c : cases) {
    SetPathEdit(c.edit);
    EXPECT_EQ(window_.GetInstallPath(), c.path) << platform::ToUtf8(c.edit);
    EXPECT_EQ(PathEdit(), c.edit) << "the edit keeps what the user typed";
  }
}

// The chosen folder gets the same naming as GetInstallPath. Cancelling returns -1 and leaves the
// edit as it was. Each round starts the chooser at the edit left by the previous round.
TEST_F(PreInstallChecks, ChosenFolderGetsTheProductsFolderAndItsFreeSpace) {
  struct Case {
    std::optional<std::wstring> chosen;
    std::wstring edit;
  };
  const Case cases[] = {
      {L"/data", L"/data/Brisko"},
      {L"/data/", L"/data/Brisko"},
      {L"/data/Brisko/Tools", L"/data/Brisko/Tools"},
      {std::nullopt, L"/data/Brisko/Tools"},  // cancelled: unchanged
  };
  // 5<<29 is 2,684,354,560 bytes, shown below as 2.5GB.
  facts_.freeByMount = {{kOtherMount, std::int64_t{5} << 29}};  // 2.5 GiB
  Click(L"install_setting");  // the settings pane holds the button
  // Opening the settings pane makes the window 560 high.
  ASSERT_EQ(WindowHeight(), 560);
  std::wstring before = PathEdit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen ? platform::ToUtf8(*c.chosen) : "cancelled");
    chooserAnswer_ = c.chosen;
    chooserInitial_.clear();
    EXPECT_EQ(window_.BrowseInstallPath(), c.chosen ? 0 : -1);
    EXPECT_EQ(chooserInitial_, before) << "the chooser starts at the edit's folder";
    EXPECT_EQ(PathEdit(), c.edit);
    before = PathEdit();
  }
  // The button is the same chooser.
  chooserAnswer_ = L"/srv";
  Click(L"browser_btn");
  EXPECT_EQ(PathEdit(), L"/srv/Brisko");
  EXPECT_EQ(Find(L"space_free")->GetText(), L"Space available : 2.5GB");
}

// Without an advice URL, Downloader_type picks from downloadUrls: types 1 and 3 take the third
// entry, type 2 the second. A missing entry or any other type opens nothing. Every click still
// sends one ClickInstallLink event.
TEST_F(PreInstallChecks, AdviceLinkOpensThePackageUrlWithTheClickId) {
  // The executable's name, main_window_tests, has no dot: the id runs to
  // its end.
  const std::wstring clickId = L"?rnclid=tests&package=main_window_tests";
  const std::wstring cdn = L"http://cdn.example.test/brisko_setup.exe";
  const std::wstring dl = L"http://dl.example.test/brisko_setup.exe";
  const std::wstring service = L"http://files.example.test/brisko_setup.exe";
  struct Case {
    std::wstring advice;
    int type;
    std::vector<std::wstring> urls;
    std::wstring opened;  // empty: nothing
  };
  // For example, type 2 with {service, dl, cdn} opens dl plus clickId, but type 2 with only
  // {service} has no second entry and opens nothing.
  const Case cases[] = {
      {L"http://used.example.test/p.exe", 2, {cdn}, L"http://used.example.test/p.exe" + clickId},
      {L"", 1, {cdn, dl, service}, service + clickId},
      {L"", 3, {L"", cdn, service}, service + clickId},
      {L"", 2, {service, dl, cdn}, dl + clickId},
      {L"", 2, {service}, L""},
      {L"", 1, {cdn}, L""},
      {L"", 4, {service, cdn}, L""},
      {L"", 1, {}, L""},
  };
  ClearEvents();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << platform::ToUtf8(c.advice) << " type " << c.type);
    peer_.SetAdviceUrl(c.advice);
    window_.configure()->Downloader_type = c.type;
    window_.configure()->downloadUrls = c.urls;
    // Opened() only grows, so the size before the click shows whether this click opened anything.
    const std::size_t before = Opened().size();
    Link(L"text_fail_advice");
    const std::vector<std::wstring> opened = Opened();
    if (c.opened.empty()) {
      EXPECT_EQ(opened.size(), before);
    } else {
      ASSERT_EQ(opened.size(), before + 1);
      EXPECT_EQ(opened.back(), c.opened);
      EXPECT_TRUE(Logged(" Open Advice Url: " + platform::ToUtf8(c.opened)));
    }
  }
  EXPECT_EQ(CountEvents(Events(), "8-2.ClickInstallLink", "First"), std::size(cases));
}

}  // namespace
