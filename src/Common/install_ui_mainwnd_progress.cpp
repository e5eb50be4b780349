// Main window: the progress bar and the download's share of it.
#include <easylogging++.h>

#include <algorithm>
#include <cstdio>

#include "Common/install_ui_mainwnd.h"
#include "Common/number_template.h"
#include "telemetry/SingleUserLog.h"
#include "platform/system_facts.h"
#include "platform/taskbar_progress.h"
#include "ui/progress.h"

namespace {

// The download fills the bar up to here; verifying and installing the rest.
constexpr int kDownloadBandTop = 85;

// Maps the download onto 0..85 of the bar. For example, 50 MB of 100 MB gives 0.5 × 85 = 42. A
// total or downloaded count of zero or less gives 0, and the min keeps an overshoot at 85.
int DownloadBand(std::int64_t downloaded, std::int64_t total) {
  if (total <= 0 || downloaded <= 0) return 0;
  const double share = static_cast<double>(downloaded) / static_cast<double>(total);
  return std::min(static_cast<int>(share * kDownloadBandTop), kDownloadBandTop);
}

}  // namespace

std::wstring InstallUIMainWnd::InstallLabelText(double percent) {
  // The label's first text is kept as the template. Each later update formats the number into that
  // template rather than into the text shown last.
  if (installLabelTemplate_.empty() && installLabel_) installLabelTemplate_ = installLabel_->GetText();
  return FormatNumberTemplate(installLabelTemplate_, percent);
}

void InstallUIMainWnd::SetProgress(int percent) {
  auto* bar = ui::As<ui::Progress>(installProgress_);
  // The bar only moves forward. A percent at or below its current value changes neither the label
  // nor the taskbar.
  if (!installLabel_ || !bar || bar->GetValue() >= percent) return;
  installLabel_->SetText(InstallLabelText(percent));
  bar->SetValue(percent);
  // The value is read back from the bar, so progressValue_ holds what the bar actually accepted.
  progressValue_ = bar->GetValue();
  if (taskbar_) {
    taskbar_->SetProgressValue(static_cast<std::uint64_t>(progressValue_), 100);
    taskbar_->SetProgressState(platform::TaskbarProgressState::Normal);
  }
}

void InstallUIMainWnd::PostProgress(int percent) {
  // The percent travels as the message's wparam. The UI thread then applies it through
  // SetProgress.
  PostMessage(kMsgSetProgress, static_cast<std::uintptr_t>(percent));
}

// Only the figures are worked out here; the controls belong to the UI thread.
void InstallUIMainWnd::OnDownloadProgress(std::int64_t downloaded, std::int64_t total) {
  std::int64_t unreported = 0;
  // The exchange succeeds only while reportedPackageLength_ still holds 0. The size is therefore
  // logged once, even if several progress calls race.
  if (total > 0 && reportedPackageLength_.compare_exchange_strong(unreported, total)) {
    char size[32];
    // For example, a total of 1572864 bytes is logged as "1.50MB".
    std::snprintf(size, sizeof size, "%.2fMB", static_cast<double>(total) / 1048576);
    CSingleUserLog::GetInstance().AddUserLog("Other", "PackageSize", size);
  }
  PostProgress(DownloadBand(downloaded, total));
  // The stall watch is fed the byte count and the current tick. It yields a report only when there
  // is something to show.
  PostDownloadStall(stallWatch_.Observe(downloaded, platform::Facts().TickCount()));
  if (stallWatch_.BytesArrived()) bytesArrived_ = true;
}

void InstallUIMainWnd::PostDownloadStall(const std::optional<DownloadStallWatch::Report>& report) {
  if (!report) return;
  PostMessage(kMsgDownloadStalled, static_cast<std::uintptr_t>(report->round),
              static_cast<std::intptr_t>(report->stalledSince));
}

void InstallUIMainWnd::ShowDownloadStall(int round, std::uint64_t stalledSince) {
  if (!installLabel_) return;
  // Round 0 puts the percentage text back in place of the retry notice.
  if (round == 0) {
    installLabel_->SetText(InstallLabelText(progressValue_));
    return;
  }
  // The two values fill the template as the current round and the number of rounds.
  const std::wstring rounds[] = {std::to_wstring(round), std::to_wstring(kDownloadRounds)};
  installLabel_->SetText(FormatTextTemplate(connectionLostTemplate_, rounds));
  LOG(INFO) << " No byte since tick " << stalledSince << ", retrying, round " << round << " of "
            << kDownloadRounds;
}
