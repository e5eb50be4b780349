// The supervised download round: runs one CDownloader round and watches it
// from the caller's thread.
#include "download/CDownLoadImpl.h"

#include <easylogging++.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "download/CDownloadThreadManager.h"
#include "download/CDownloader.h"
#include "download/download_progress.h"
#include "download/error_code.h"
#include "platform/system_facts.h"
#include "platform/utf8.h"
#include "system/url_rules.h"
#include "telemetry/SingleUserLog.h"

namespace {

// Three minutes, the longest End waits for the driver after asking it to stop; past it End only
// logs and carries on.
constexpr std::uint32_t kDriverWaitMs = 180000;
// A round ends with kNoProgress once the driver's tick is this far past the last growth of the
// byte count.
constexpr std::uint64_t kStallLimitMs = 60000;
// A finished package below 1 MiB (1048576 bytes), or one FileSize cannot read (-1), returns
// kPackageMissing.
constexpr std::int64_t kSmallestPackage = 1048576;
// The watch loop sleeps on the driver's stop instead of spinning a core; the
// stall limit is measured on the statistics ticks, not on this pace.
constexpr std::uint32_t kWatchPaceMs = 20;

// snprintf truncates to the 64-byte buffer, so an overlong result is cut, never overrun.
std::string MegabytesPerSecond(double value, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Every return after the driver is built goes through End, so the driver is stopped and awaited,
// cdnInfo is filled and downloadFinish runs on each path, failures included.
class Round {
 public:
  Round(CDownloader& driver, std::string& cdnInfo) : driver_(driver), cdnInfo_(cdnInfo) {}

  // Stops the driver unless it stopped by itself, waits for it and closes the round.
  void End() {
    if (driver_.state() != CDownloader::kStop) driver_.setState(CDownloader::kStop);
    if (!driver_.waitForDriver(kDriverWaitMs)) {
      LOG(INFO) << " SuperDownloadFile: the driver did not end within " << kDriverWaitMs << " ms";
    }
    // Read only after the wait, so it covers the whole round.
    cdnInfo_ = driver_.getCdnInfo();
    driver_.downloadFinish();
  }

 private:
  CDownloader& driver_;
  std::string& cdnInfo_;
};

// -1 for a missing path or anything but a regular file; stat follows links, so a link to a regular
// file gives that file's size.
std::int64_t FileSize(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return info.st_size;
}

}  // namespace

int CDownLoadImpl::SuperDownloadFile(const std::wstring& url, const std::wstring& path,
                                     std::string& cdnInfo, int /*flag*/,
                                     DownloadProgress* progress) {
  const std::string remote = platform::ToUtf8(url);
  const std::string package = platform::ToUtf8(path);
  const bool cdn = isCdnUrl(remote);
  const int workerCount = DownloadWorkerCount(platform::Facts().ProcessorCount());

  CDownloader driver(remote, package, package + ".xml", workerCount);
  Round round(driver, cdnInfo);
  // An init failure still closes the round and returns the driver's code unchanged.
  const int prepared = driver.downloadInit(0, "Download");
  if (prepared != kDownloadOk) {
    round.End();
    return prepared;
  }

  driver.setState(CDownloader::kRun);
  CSingleUserLog::GetInstance().AddUserLog_funnelEx("Download", "SliceDownloading", "", "",
                                                     false, false);
  const std::int64_t remoteLength = driver.tasks().ContentLength;
  const std::int64_t taskCount = static_cast<std::int64_t>(driver.tasks().allTasks().size());
  // The stall clock starts now, so a round that never receives a byte ends 60 s after this tick.
  std::uint64_t lastChangeTick = platform::Facts().TickCount();
  std::int64_t lastBytes = 0;
  // Starts high and low so the first measured speed sets both ends of the logged range.
  double slowest = 102400.0;
  double fastest = 0.0;

  // Closes the round, then pauses 1100 ms before reporting kNoNetwork.
  auto networkLost = [&] {
    LOG(INFO) << "network is  no  alive";
    round.End();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    return kNoNetwork;
  };
  if (!platform::Facts().NetworkAlive()) return networkLost();

  for (;;) {
    const DownloadInfo info = driver.downloadInfo();
    if (info.downloaded > lastBytes) {
      // Skipped when the tick has not moved, which would divide by zero. Example: 5242880 new
      // bytes over 2000 ms give 5242880 / 1024 / 1024 / 2 = 2.5 MB/s.
      if (info.tick > lastChangeTick) {
        const double seconds = static_cast<double>(info.tick - lastChangeTick) / 1000;
        const double speed = static_cast<double>(info.downloaded - lastBytes) / 1024 / 1024 / seconds;
        fastest = std::max(fastest, speed);
        slowest = std::min(slowest, speed);
      }
      lastBytes = info.downloaded;
      lastChangeTick = info.tick;
    } else if (info.tick >= lastChangeTick + kStallLimitMs) {
      LOG(INFO) << "too long no speed:";
      round.End();
      return kNoProgress;
    }
    // More than three requests per task on average, e.g. above 750 for 250 tasks, ends a CDN
    // round.
    if (cdn && info.requestTotal > 3 * taskCount) {
      LOG(INFO) << " ---cdn fail:" << info.requestTotal << " > 3 * " << taskCount;
      round.End();
      return kCdnTooManyRequests;
    }
    // A driver that stopped by itself has first passed the stall and request checks above.
    if (driver.state() == CDownloader::kStop) break;
    if (progress && progress->DownloadCancelled()) {
      LOG(INFO) << " SuperDownloadFile: cancelled";
      driver.abandon();
      round.End();
      return kRoundCancelled;
    }
    if (progress) progress->OnDownloadProgress(info.downloaded, remoteLength);
    if (!platform::Facts().NetworkAlive()) return networkLost();
    driver.waitUntilStopped(kWatchPaceMs);
  }

  round.End();
  const DownloadInfo last = driver.downloadInfo();
  if (last.downloaded < remoteLength) {
    LOG(INFO) << " lenth is error, less than remote file.";
    return kPackageShort;
  }
  const std::int64_t size = FileSize(package);
  if (size < kSmallestPackage) return kPackageMissing;
  // A driver that never started logs no speeds and reports the progress as complete.
  if (!driver.started()) {
    if (progress) progress->OnDownloadProgress(remoteLength, remoteLength);
    return kDownloadOk;
  }
  // Truncated to hundredths: 3250000 B/s gives 3.0994, 309.94, then 309, so 3.09, printed as 3.1.
  const double average =
      static_cast<double>(static_cast<std::int64_t>(last.averageSpeed() / 1048576.0 * 100)) / 100;
  LOG(INFO) << " Average speed: " << MegabytesPerSecond(average, "%.1fMB/s");
  LOG(INFO) << " Download speed range " << MegabytesPerSecond(slowest, "%.1f MB/s") << " - "
            << MegabytesPerSecond(fastest, "%.1f MB/s");
  return kDownloadOk;
}
