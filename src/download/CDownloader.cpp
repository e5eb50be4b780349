/*
 * Runs one download round. The constructor starts a driver thread that idles while the state is
 * kIdle. In kRun, each turn recycles finished workers, saves the task file at each new tenth of
 * progress, and ends the run once all tasks are done; otherwise it hands waiting tasks to free
 * workers. In kStop it keeps collecting workers until none is busy, then stops them, publishes the
 * last statistics and saves. setState stores and notifies under stateMutex_, so both the driver
 * and waitUntilStopped wake on every change.
 */
#include "download/CDownloader.h"

#include <easylogging++.h>

#include <chrono>
#include <thread>

#include "download/error_code.h"
#include "platform/system_facts.h"

namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Without a worker going idle the driver wakes this often to refresh the
// statistics and to see its state change.
constexpr std::uint32_t kQuietTurnMs = 50;

}  // namespace

CDownloader::CDownloader(std::string url, std::string packagePath, std::string taskInfoPath,
                         int workerCount)
    : url_(std::move(url)),
      packagePath_(std::move(packagePath)),
      taskInfoPath_(std::move(taskInfoPath)),
      workerCount_(workerCount),
      tasks_(url_, packagePath_, taskInfoPath_),
      workers_(packagePath_) {
  // Set before the driver starts, so the first updateDownloadInfo measures from construction.
  info_.tick = platform::Facts().TickCount();
  if (!driver_.Start([this] { downloaderThread(); })) {
    LOG(INFO) << " [Error]: the download driver thread could not be started";
  }
}

CDownloader::~CDownloader() {
  if (driver_.IsStarted()) {
    // The driver leaves its loop only in kStop with no busy worker; the join below waits for that
    // without limit.
    setState(kStop);
    driver_.Join(platform::kInfinite);
  }
}

void CDownloader::setState(int state) {
  {
    // Storing under the mutex means a waiter between its predicate check and its wait cannot miss
    // the change.
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_.store(state);
  }
  stateChanged_.notify_all();
}

bool CDownloader::waitUntilStopped(std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(stateMutex_);
  return stateChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [this] { return state_.load() == kStop; });
}

bool CDownloader::waitForDriver(std::uint32_t timeoutMs) { return driver_.Join(timeoutMs); }

int CDownloader::downloadInit(int flag, const std::string& label) {
  const int loaded = tasks_.loadDownloadTask(flag, label);
  if (loaded != kDownloadOk) {
    LOG(INFO) << " [Error]: " << "error to loadDownloadTask";
    return loaded;
  }
  const int threads = workers_.createThreads(workerCount_);
  // createThreads returns -1 for an unopened package and 0 when no worker started; both become
  // error codes here.
  if (threads == -1) return kPackageNotOpened;
  if (threads == 0) {
    LOG(INFO) << " [Error]: " << " createThreads is empty";
    return kNoWorkerThread;
  }
  // Stays false until the driver's first dispatch.
  started_.store(false);
  return kDownloadOk;
}

int CDownloader::updateDownloadInfo() {
  const std::uint64_t now = platform::Facts().TickCount();
  std::int64_t downloaded = 0;
  std::int32_t requests = 0;
  for (const CTask* task : tasks_.allTasks()) {
    // The inclusive span of each task. For example, StartPos 0 and DownloadedPos 99 count as 100
    // bytes.
    downloaded += task->DownloadedPos.load() - task->StartPos + 1;
    requests += task->RequestTimes.load();
  }
  std::lock_guard<std::mutex> lock(infoMutex_);
  // Two calls within one tick add no time; the old record stays.
  if (now == info_.tick) return 1;
  tasks_.DownloadTime += static_cast<std::int64_t>(now - info_.tick);
  DownloadInfo next;
  next.tick = now;
  next.downloaded = downloaded;
  const std::int64_t length = tasks_.ContentLength;
  // Truncated to two decimals. For example, 5000 of 30000 bytes gives 1666.6, then 1666, then
  // 16.66. A length of 0 or less gives 0.
  next.percent =
      length > 0 ? static_cast<std::int64_t>(static_cast<double>(downloaded) / length * 10000) /
                       100.0
                 : 0;
  next.elapsed = tasks_.DownloadTime;
  next.requestTotal = requests;
  info_ = next;
  return 1;
}

DownloadInfo CDownloader::downloadInfo() const {
  std::lock_guard<std::mutex> lock(infoMutex_);
  return info_;
}

bool CDownloader::allTasksDone() const {
  // A handed-out task with status 2 (failed) keeps the round from ending.
  if (!tasks_.todoTasks().empty() || workers_.hasBusyThread()) return false;
  for (const CTask* task : tasks_.handedOutTasks()) {
    if (task->TaskStatus.load() != 1) return false;
  }
  return true;
}

void CDownloader::dispatch() {
  started_.store(true);
  updateDownloadInfo();
  while (!tasks_.todoTasks().empty() && workers_.hasFreeThread()) {
    workers_.giveTaskToAThreadTodo(tasks_.getTask());
  }
}

void CDownloader::downloaderThread() {
  int saves = 0;  // progress saves, one per 10 % passed
  for (;;) {
    const int state = state_.load();
    if (state == kIdle) {
      std::unique_lock<std::mutex> lock(stateMutex_);
      stateChanged_.wait_for(lock, std::chrono::milliseconds(kQuietTurnMs),
                             [this] { return state_.load() != kIdle; });
      continue;
    }
    if (state == kRun) {
      // Workers that finished since the last turn count before the end test.
      workers_.recycleThreads();
      // saves grows by one per turn, so a jump from 0 to 35 % saves on three turns in a row.
      if (downloadInfo().percent / 10 > saves) {
        ++saves;
        tasks_.saveTaskToFile();
      }
      if (allTasksDone()) {
        // The next turn takes the stop branch and breaks out once no worker is busy.
        setState(kStop);
        SleepMs(100);
        LOG(INFO) << " Download will stop";
        continue;
      }
      dispatch();
    } else {
      // The loop ends only here: stopped, with every worker back.
      if (!workers_.hasBusyThread()) break;
      workers_.recycleThreads();
      updateDownloadInfo();
    }
    // Every task is given or no worker is free: nothing to do until a
    // worker finishes.
    workers_.waitForIdleWorker(kQuietTurnMs);
  }

  for (const CTask* task : tasks_.allTasks()) {
    if (task->TaskStatus.load() != 1) {
      LOG(INFO) << " Stopping Download," << "Mission Failed";
      tasks_.saveTaskToFile();
      break;
    }
  }
  workers_.stopThreads();
  updateDownloadInfo();
  LOG(INFO) << " Stopping Download," << "Update DownloadInfo";
  // A round whose tasks never loaded (the length probe failed) has nothing
  // to record: an empty file would read as broken at the next start.
  if (!tasks_.allTasks().empty()) tasks_.saveTaskToFile();
  LOG(INFO) << " Download Stopped！";
  // Wakes waiters again after the final save, not only at the state change.
  stateChanged_.notify_all();
}

void CDownloader::abandon() {
  // The flag makes each worker's progress callback abort its transfer.
  workers_.abandonTransfers();
  setState(kStop);
}

std::string CDownloader::getCdnInfo() const {
  std::string probeStatus;
  std::string statuses;
  for (const CTask* task : tasks_.handedOutTasks()) {
    probeStatus = task->probeCdnStatus;
    if (!task->cdnStatus.empty()) statuses += task->cdnStatus + ";";
  }
  // probeStatus is that of the last handed-out task. For example, "T(x);C(HIT;MISS;)". The result
  // is empty when no task has a cdnStatus.
  return statuses.empty() ? std::string() : "T(" + probeStatus + ");C(" + statuses + ")";
}

int CDownloader::downloadFinish() {
  // Join(0) only tests whether the driver has ended.
  if (driver_.IsStarted() && !driver_.Join(0)) {
    LOG(INFO) << " downloadFinish: waiting for the driver thread to end";
    driver_.Join(platform::kInfinite);
  }
  // Workers go before the file, since they write into it until they end.
  workers_.releaseThreads();
  workers_.closePackageFile();
  tasks_.clearTasks();
  state_.store(kIdle);
  std::lock_guard<std::mutex> lock(infoMutex_);
  // Restarts the tick so the gap before the next round is not counted as download time.
  info_.tick = platform::Facts().TickCount();
  return 1;
}
