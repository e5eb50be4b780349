#pragma once
// The installer's main window: settings page, progress page and finish page,
// built from "InstallMainWnd.xml" of the skin package. The object outlives
// its window: the query and install threads use it until start-up has
// waited for them.

#include <array>
#include <utility>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <atomic>
#include <mutex>
#include <optional>

#include "Common/download_stall_watch.h"
#include "Common/msg_type.h"
#include "config/CConfigure.h"
#include "download/download_progress.h"
#include "platform/manual_reset_event.h"
#include "platform/taskbar_progress.h"
#include "platform/thread.h"
#include "telemetry/user_log_window.h"
#include "ui/window_base.h"

namespace platform {
class WaitableProcess;
class WindowActivationListener;
}
namespace telemetry {
struct ErrorReportContext;
}
namespace ui {
class Control;
class TabLayout;
class Combo;
class Option;
}  // namespace ui

class LanguageDocument;
class SlideShow;

class InstallUIMainWnd : public ui::WindowBase, public IUserLogWindow, public DownloadProgress {
 public:
  // Private message: a second start asked this window to come forward.
  static constexpr unsigned kMsgActivateInstance = 0x8000 + 1;
  // Private message: PostProgress's percentage (wparam) for SetProgress.
  static constexpr unsigned kMsgSetProgress = 0x8000 + 2;
  // Private message: the flow's own click on start_app, made on the UI thread.
  static constexpr unsigned kMsgFlowStartClick = 0x8000 + 3;
  // Private message: no byte has arrived since the tick lparam, in download
  // round wparam; round 0: bytes flow again.
  static constexpr unsigned kMsgDownloadStalled = 0x8000 + 4;
  // The download rounds of an attempt, each ended by the round's own limits.
  static constexpr int kDownloadRounds = 12;

  explicit InstallUIMainWnd(std::wstring className);
  ~InstallUIMainWnd() override;

  // Waits for each worker thread slot in turn, at most 10 minutes each.
  int WaitForAllThreadExit();

  void SelectInitialLanguage(int wanted);
  // The download directory: the temporary folder for an installer package,
  // else the desktop, plus the package name; created with its parents.
  int MakeDownloadDirectory(std::wstring& directory, std::wstring& softwareName);
  void SetWindowCollapsed(bool collapsed);
  // On screen, every language's fonts are readied while the first page shows.
  void StartFontWarmUp();
  // The temporary folder + package name + "/", created with its parents;
  // true when it is a private directory of this user afterwards.
  bool MakeWorkDirectory(std::wstring& directory);
  // The package's file name (see PackageFileNameOfUrl) tagged with the
  // configuration's version, or else with the start time stamp.
  // This, the counter and clearAppData read the configuration record under
  // configureLock_: never call them while holding it.
  std::wstring GetPackageFileName(bool withVersion);
  // The CDN failure counter of source selection, a one-character text kept
  // under the product's uninstall key.
  bool ReadRequestTimes(std::wstring& out);
  bool WriteRequestTimes(const std::wstring& text);
  // Whether the counter reads as a number above 3: CDN sources are skipped.
  bool isForbidCDN();
  // Raises the counter; after 9 comes ':', which reads as 0 again.
  bool addRequestTimes();
  // Logs the user's proxy settings (no transfer uses them); the number of
  // the last of the three texts present (1 automatic configuration URL,
  // 2 proxy, 3 bypass list), 0 when none is.
  int GetIEProxyConfig();
  // The package URL to use: mode 1 the first service source, 2 the first
  // CDN source, any other a four-second trial of each candidate, the one
  // that got most bytes winning. Empty when none qualifies. Flow thread.
  std::wstring checkRemotePath(std::vector<std::wstring> urls, int mode);
  // Deletes the package in the work directory and its task file; missing
  // files are no error.
  void clearAppData();
  // UI thread only. The bar never moves backwards.
  void SetProgress(int percent);
  // Any thread: SetProgress on the UI thread, in the order posted.
  void PostProgress(int percent);
  // From the downloading thread: the download band, 0..85 of the bar.
  void OnDownloadProgress(std::int64_t downloaded, std::int64_t total) override;
  // UI thread only: the install label says that the connection was lost and
  // which round retries, or (round 0) shows the bar's percentage again.
  void ShowDownloadStall(int round, std::uint64_t stalledSince);

  // --- Pre-install checks (UI thread) ---
  // 0 when the flow thread was started, -1 when a check stopped the attempt.
  int BeginInstallTask();
  // True when the product is not running (note the sense).
  bool AppIsRunning();
  bool PrepareInstallEnvironment();
  // 1 enough, -1 the temporary folder's drive is short, -2 the installation
  // drive is short; `free` then holds that drive's free bytes. A drive is
  // the mount point holding the path.
  int EnoughFreeSpace(std::int64_t required, std::uint64_t& free);
  bool IsPathPendingRename(const std::wstring& path);
  // Stops the product's background service, at most 30 s in all.
  void StopProductService();
  // The path edit's text, plus the software name unless it holds it.
  std::wstring GetInstallPath();
  // 0 when a folder was chosen, -1 when the chooser was cancelled.
  int BrowseInstallPath();
  bool UpdateSpaceLabels(const std::wstring& directory);
  // The installed product's executable; empty when none is found.
  std::wstring GetInstalledExePath();
  // Hands the chosen language to the product; false when it was not written.
  bool WriteProductLanguage();

  // --- Install flow (its own thread) ---
  static unsigned InstallThreadFunc(void* window);
  // The installer's command line, beginning with a blank, without program.
  std::wstring InstallerCommandLine(const std::wstring& installDirectory);

  // --- Window events (UI thread) ---
  // `describeText`: a "message_page" text said instead of the type's own.
  int ShowMessageBox(EnumMsgType type, const wchar_t* describeText = nullptr);
  int OnTimer(unsigned msg, std::uintptr_t timerId, std::intptr_t param);
  void ShowFailurePage();
  void LaunchProduct();
  void OnCloseRequest();
  void OnDestroyWindow();
  // The text of one language file entry; empty when the page or name is missing.
  std::wstring GetLanguageText(const std::wstring& page, const std::wstring& name, int index);
  // The close stage and phase the pages tell; both empty outside them.
  std::pair<std::string, std::string> CloseStage();

  int languageIndex() const { return languageIndex_; }
  // The flow's progress flags, read by the window's timers.
  int md5PhaseDone() const { return md5PhaseDone_; }
  bool installerDone() const { return installerDone_; }
  bool cancelled() const { return cancelled_; }
  const std::wstring& adviceUrl() const { return adviceUrl_; }
  const std::wstring& downloadDirectory() const { return downloadDirectory_; }
  const std::wstring& logPath() const { return logPath_; }
  CConfigure* configure() const { return configure_.get(); }

  // Background thread started at initialisation: asks the update server for
  // this stub's downloader information and merges it, unless the install
  // flow has started meanwhile.
  int AsyncGetCbsInfoThreadFunc();

  // What the event log puts into funnel bodies, read under configureLock_:
  // no funnel report may be sent while holding it.
  std::wstring SoftwareVersion() const override;
  int LanguageIndex() const override { return languageIndex_; }

 protected:
  std::wstring GetWindowClassName() const override;
  std::wstring GetSkinFile() const override { return L"InstallMainWnd.xml"; }
  void InitWindow() override;
  void Notify(ui::Notify& msg) override;
  void OnClick(ui::Notify& msg) override;
  void OnItemSelect(ui::Notify& msg) override;
  // A slide's dot was selected, by the user or by the slide timer.
  void OnSelectChanged(ui::Notify& msg) override;
  // Alt+F4, the task bar's Close and Escape ask as the close button does.
  void OnDesktopCloseRequest() override { OnCloseRequest(); }
  void OnKeyDown(unsigned key) override;
  std::intptr_t HandleMessage(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam,
                              bool& handled) override;
  void OnFinalMessage() override;

 private:
  // Window tests play the flow: they set its flags and read the pane flags.
  friend class MainWindowTestPeer;

  static constexpr std::size_t kThreadSlots = 5;
  // The close message type once the flow has ended: close without asking.
  static constexpr int kCloseWithoutAsking = 1;
  static constexpr std::size_t kFlowThreadSlot = 1;
  // No byte for this long, and the progress page says that it is retrying.
  static constexpr std::uint64_t kStallNoticeMs = 5000;

  // DownloadProgress: the user cancelled or the window is gone.
  bool DownloadCancelled() const override { return cancelled_; }

  void FindControls();
  // The progress page's slide show, from slide 1, for a new attempt.
  void StartSlideShow();
  // Timer TIMER_SLIDE_ID: the dot after the current slide's, else the first.
  void NextSlide();
  // Starts the change between two slides; its steps follow on
  // TIMER_SLIDE_STEP_ID, so this returns at once.
  void SlideTransition(int from, int to);
  void ApplyLanguage();
  // The names of the controls without a text: tool tips in the language.
  void NameControls(const LanguageDocument& file);
  // Fits the licence pane's scroll range to its text and scrolls it to the top.
  void FitLicenseText();
  std::wstring LanguageTemplate(const std::wstring& name);
  void OnInstallClick();
  void OnStartAppClick();
  void StartProduct();
  // The licence (0) or settings (1) pane, opened or closed by the control
  // whose own flag is `openedHere`.
  void TogglePane(int page, bool& openedHere);
  void OpenAdviceUrl();
  std::wstring AdviceUrl();
  bool FailurePageShown() const;
  // The flow's messages 2943 to 2950.
  bool HandleFlowMessage(unsigned msg, std::uintptr_t wparam);
  // Shared ending of the terminal flow messages.
  void EndAttemptOnPage0();
  void StopProgressTimers();
  void SetTaskbarState(platform::TaskbarProgressState state);
  void ClickOn(ui::Control* control);
  // The flow's steps; each returns false when the attempt ends there.
  void RunInstallFlow();
  // Posts the attempt's last message; a new attempt may start from then on.
  void EndAttempt(unsigned msg, std::uintptr_t wparam = 0);
  void QueryDownloadInfo(bool synchronous);
  telemetry::ErrorReportContext ReportContext(const std::wstring& url);
  void SettleConfiguration();
  std::wstring ChoosePackageUrl();
  bool DownloadPackage(const std::wstring& url, const std::wstring& packagePath);
  bool VerifyPackage(const std::wstring& url, const std::wstring& packagePath);
  bool RunInstaller(const std::wstring& packagePath);
  enum class InstallerEnd { kFinished, kTimedOut, kCancelled };
  // Waits for the installer as the time limit allows, counting the
  // one-second waits that passed without its end.
  InstallerEnd WaitForInstaller(platform::WaitableProcess& installer, int timeout, int& counter);
  // Makes `installer` (nullptr: none) the one a cancel stops waiting for.
  void WatchInstaller(platform::WaitableProcess* installer);
  // The user or the window's end stopped the attempt, whatever phase it is in.
  void CancelAttempt();
  void FinishInstallation(const std::wstring& packagePath);
  void RestartForAutoRun(const std::wstring& packagePath);
  void PrepareLocalFiles(const std::wstring& packagePath);
  // Waits for "ProgressFinish100"; false when the attempt was cancelled.
  bool WaitForProgressFinish();
  std::string RetryLabel() const { return retry_ ? "Retry" : "First"; }

  void ReadConfigurationLabels();
  void PrepareDirectoriesAndLog();
  void SendStartupEvents();
  void JoinThreads();
  int LabelInt(const wchar_t* name);
  std::wstring LabelText(const wchar_t* name);
  std::wstring PackageName() const;
  std::wstring ConfigureText(std::wstring CConfigure::*field) const;
  std::wstring RequestTimesKey();
  // The install label's template formatted with `percent`.
  std::wstring InstallLabelText(double percent);
  // Flow thread: tells the window what the stall watch has to say, if anything.
  void PostDownloadStall(const std::optional<DownloadStallWatch::Report>& report);

  const std::wstring className_;
  std::unique_ptr<platform::WindowActivationListener> activationListener_;

  ui::Control* closebtn_ = nullptr;
  ui::Control* minbtn_ = nullptr;
  ui::TabLayout* mainTabLayout_ = nullptr;
  ui::Control* installFilePathEdit_ = nullptr;
  ui::Control* installProgress_ = nullptr;
  ui::Control* installLabel_ = nullptr;
  ui::Control* spaceFree_ = nullptr;
  ui::Control* spaceNeed_ = nullptr;
  ui::Control* installSetting_ = nullptr;
  ui::Control* licenseLink_ = nullptr;
  ui::Control* licenseCheckbox_ = nullptr;
  ui::TabLayout* setLayout_ = nullptr;
  ui::TabLayout* pageLayout_ = nullptr;
  ui::Control* installBtn_ = nullptr;
  ui::Control* licenseText_ = nullptr;
  ui::Control* licenseTextLayout_ = nullptr;
  ui::Control* licensePane_ = nullptr;
  ui::Combo* languageCombox_ = nullptr;
  ui::Control* imagePlay_ = nullptr;
  ui::Control* backgroudLayout_ = nullptr;
  ui::Control* textFailRetry_ = nullptr;
  ui::Control* textFailAdvice_ = nullptr;
  ui::Control* imgWarning_ = nullptr;
  ui::Control* startApp_ = nullptr;
  ui::Control* textStartShortcut_ = nullptr;
  ui::Control* finishLabel_ = nullptr;
  std::vector<ui::Option*> optionDots_;
  int slideCount_ = 0;
  int currentSlide_ = 1;
  std::unique_ptr<SlideShow> slideShow_;

  std::atomic<int> languageIndex_ = 0;
  int slidePeriodMs_ = 7000;
  int downloaderId_ = 0;
  int siteId_ = 0;
  int languageId_ = 0;
  int gifDuration_ = 0;
  int startFlag_ = 0;
  int licenseChoice_ = 0;
  int adminFlag_ = 0;
  std::unique_ptr<CConfigure> configure_;
  std::wstring startTimeStamp_;
  std::wstring defaultInstallPath_;
  std::wstring softwareName_;
  std::wstring extraDownloadUrl_;
  std::wstring downloadDirectory_;
  std::wstring logPath_;
  // The language's install label text; until a language sets it, the
  // layout's own text.
  std::wstring installLabelTemplate_;
  // The package length the first progress report gave; 0 before it.
  std::atomic<std::int64_t> reportedPackageLength_ = 0;
  // Whether a byte of the package has arrived in this attempt; before it
  // the bar shows 0 %.
  std::atomic<bool> bytesArrived_ = false;
  // The language's text for a lost connection: "%s of %s" rounds.
  std::wstring connectionLostTemplate_;
  // Flow thread only: since when no byte has arrived.
  DownloadStallWatch stallWatch_{kStallNoticeMs};
  std::wstring adviceUrl_;
  std::wstring installSpaceTemplate_;  // space_need
  std::wstring freeSpaceTemplate_;     // space_free
  float freeSpaceGb_ = 0;
  int closeMessageType_ = MsgCancel;  // MsgCancel until the flow has ended
  // What the pages said as the window went away, for the close report.
  std::pair<std::string, std::string> closeStage_;
  std::atomic<bool> retry_ = false;
  bool clickId_ = false;
  bool launched_ = false;
  bool settingsPaneOpen_ = false;  // the pane was opened by install_setting
  bool linkPaneOpen_ = false;      // the pane was opened by the licence link
  bool startTimeSent_ = false;
  // Written by the flow, read by the timers.
  std::atomic<int> md5PhaseDone_ = 0;
  std::atomic<bool> installerDone_ = false;
  // The folder the attempt installs into, as the checks accepted it; the
  // flow thread reads it instead of the path edit.
  std::wstring attemptInstallPath_;
  // The bar's value, for the flow thread, which never reads controls.
  std::atomic<int> progressValue_ = 0;
  // Set when the user confirmed cancelling or the window went away: the
  // flow stops downloading, starts no installer, stops waiting for a
  // running one and launches nothing.
  std::atomic<bool> cancelled_ = false;
  // The installer the flow waits for; a cancel wakes that wait.
  std::mutex installerLock_;
  platform::WaitableProcess* watchedInstaller_ = nullptr;  // guarded by installerLock_
  // An attempt runs on the flow thread (from BeginInstallTask to its end).
  std::atomic<bool> flowRunning_ = false;
  std::unique_ptr<platform::TaskbarProgress> taskbar_;
  std::atomic<bool> abandonQuery_ = false;
  // Keeps the background query and the install flow's own query from
  // writing the configuration record at the same time.
  mutable std::mutex configureLock_;
  std::uint64_t initTick_ = 0;
  std::uint64_t flowStartTick_ = 0;
  std::uint64_t downloadStartTick_ = 0;
  std::uint64_t downloadEndTick_ = 0;
  std::shared_ptr<platform::ManualResetEvent> progressFinish100_;
  std::array<platform::Thread, kThreadSlots> threads_;
  // The install flow of the current or last attempt; each attempt has its own.
  std::unique_ptr<platform::Thread> flowThread_;
};
