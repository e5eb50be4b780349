// The task lists, resuming or starting a download, and the split into
// ranges.
#include "download/CDownloadTaskManager.h"

#include <easylogging++.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "download/error_code.h"
#include "net/log_text.h"
#include "platform/system_facts.h"
#include "platform/utf8.h"
#include "telemetry/SingleUserLog.h"

namespace {

// Files only, as DeleteFileA: a directory of that name stays.
void DeleteFileAt(const std::string& path) {
  // The error_code overloads never throw; symlink_status makes a link at the path count as a file,
  // so the link itself is removed. A path that does not exist is not a directory, so remove is
  // tried and its failure ignored.
  std::error_code error;
  const std::filesystem::path file(path);
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(file, error)))
    std::filesystem::remove(file, error);
}

// Example: {"error:N", "Success", "Null"} joins to "error:N/Success/Null".
std::string JoinProbeResults(const std::vector<std::string>& results) {
  std::string joined;
  for (const std::string& result : results) {
    if (!joined.empty()) joined += "/";
    joined += result;
  }
  return joined;
}

}  // namespace

// Delegates with the process-wide event log.
CDownloadTaskManager::CDownloadTaskManager(std::string remoteUrl, std::string localPath,
                                           std::string taskInfoPath)
    : CDownloadTaskManager(std::move(remoteUrl), std::move(localPath), std::move(taskInfoPath),
                           CSingleUserLog::GetInstance()) {}

CDownloadTaskManager::CDownloadTaskManager(std::string remoteUrl, std::string localPath,
                                           std::string taskInfoPath, CSingleUserLog& userLog)
    : remoteUrl_(std::move(remoteUrl)),
      localPath_(std::move(localPath)),
      taskInfoPath_(std::move(taskInfoPath)),
      userLog_(userLog) {}

CDownloadTaskManager::~CDownloadTaskManager() { clearTasks(); }

// Only allTasks_ owns the tasks, so each is deleted once; the other lists only drop their
// pointers. ContentLength and DownloadTime stay as they were.
void CDownloadTaskManager::clearTasks() {
  for (CTask* task : allTasks_) delete task;
  allTasks_.clear();
  todoTasks_.clear();
  handedOutTasks_.clear();
  TasksCount = 0;
}

// A task stored as done (status 1) goes straight to handedOutTasks_, which thus holds done tasks
// as well as handed-out ones.
void CDownloadTaskManager::addTask(CTask* task) {
  allTasks_.push_back(task);
  if (task->TaskStatus.load() == 1) {
    addDoneTask(task);
  } else {
    addTodoTask(task);
  }
}

// First in, first out; the task is marked 3 and moved to handedOutTasks_. Null once nothing is
// left to do.
CTask* CDownloadTaskManager::getTask() {
  if (todoTasks_.empty()) return nullptr;
  CTask* task = todoTasks_.front();
  todoTasks_.erase(todoTasks_.begin());
  task->TaskStatus.store(3);
  handedOutTasks_.push_back(task);
  return task;
}

void CDownloadTaskManager::addTodoTask(CTask* task) { todoTasks_.push_back(task); }

void CDownloadTaskManager::addDoneTask(CTask* task) { handedOutTasks_.push_back(task); }

void CDownloadTaskManager::LogTaskCounts(const char* what) const {
  LOG(INFO) << " Tasks info, " << what << " ok, total " << allTasks_.size() << ", todo "
            << todoTasks_.size() << ", complete " << handedOutTasks_.size();
}

// A loaded file is checked; a file with wrong values is reported as DL026; an unreadable one is
// not reported. In each case but check 1, tasks, package and file are dropped, and a new split
// follows.
int CDownloadTaskManager::loadDownloadTask(int flag, const std::string& label) {
  if (taskInfoFileExists()) {
    const FileState state = ReadTaskFile();
    int check = 3;
    if (state == FileState::kLoaded) {
      check = checkTaskInfo();
    } else if (state == FileState::kInvalid) {
      ReportLayoutBroken();
    }
    if (check == 1) {
      LOG(INFO) << " Load tasks from file success!";
      if (!todoTasks_.empty()) userLog_.AddUserLog_funnelEx("Download", "ResumUpload", "", "");
      return kDownloadOk;
    }
    LOG(INFO) << " taskinfo file error";
    clearTasks();
    DeleteFileAt(localPath_);
    DeleteFileAt(taskInfoPath_);
    ContentLength = 0;
    DownloadTime = 0;
  }
  return generateDownloadTask(flag, label);
}

// ReadTaskFile cached the length for each task's URL, so this probe can answer without asking the
// server.
int CDownloadTaskManager::checkTaskInfo() {
  CURLcode code = CURLE_OK;
  std::string cdnStatus;
  if (getContentLength(code, cdnStatus) != ContentLength) {
    userLog_.AddUserLog("Other", "FlowError", "DL025", false);
    return 2;
  }
  std::int64_t expectedStart = 0;
  bool tiled = !allTasks_.empty();
  // Each task must start one past the previous EndPos and at (TaskId - 1) * 4 MiB. Example: length
  // 10000000 splits into 0..4194303 and 4194304..10000000, leaving expectedStart at 10000001.
  for (const CTask* task : allTasks_) {
    if (task->StartPos != expectedStart ||
        task->StartPos != (std::int64_t{task->TaskId.load()} - 1) * kTaskSize) {
      tiled = false;
      break;
    }
    expectedStart = task->EndPos + 1;
  }
  // An empty task list also counts as broken.
  if (!tiled || expectedStart != ContentLength + 1) {
    ReportLayoutBroken();
    return 3;
  }
  return 1;
}

void CDownloadTaskManager::ReportLayoutBroken() {
  userLog_.AddUserLog("Other", "FlowError", "DL026", false);
}

int CDownloadTaskManager::generateDownloadTask(int, const std::string& label) {
  std::string cdnStatus;
  CURLcode code = CURLE_OK;
  std::int64_t length = 0;
  std::vector<std::string> results;
  // Stops at the first positive length or after 10 probes, pausing 100 ms after each failure. Two
  // failures then a success log "error:N/error:N/Success" followed by seven "Null".
  while (length <= 0 && static_cast<int>(results.size()) < kMaxProbes) {
    length = getContentLength(code, cdnStatus);
    if (length > 0) {
      results.push_back("Success");
    } else {
      results.push_back("error:" + std::to_string(code));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  results.resize(kMaxProbes, "Null");
  if (!label.empty()) {
    const std::string joined = JoinProbeResults(results);
    userLog_.AddUserLog("Other", "Download", joined.c_str(), false);
    LOG(INFO) << " GetSize: " << label << ", " << joined;
  }
  if (length <= 0) {
    LOG(INFO) << " [Error]: " << "get content length failed, url " << ForLog(remoteUrl_)
              << ", code " << code;
    // The code of the last probe alone chooses the error.
    return code == CURLE_TOO_MANY_REDIRECTS ? kTooManyRedirects : kNoContentLength;
  }
  if (!FitsInFreeSpace(length)) return kNoFreeSpace;
  SplitIntoTasks(length, cdnStatus);
  LogTaskCounts("generate");
  return kDownloadOk;
}

// The server's length decides how much is written, so it is held against
// the free space before the package takes its first byte. A free space that
// cannot be read does not stop the download.
bool CDownloadTaskManager::FitsInFreeSpace(std::int64_t length) {
  platform::SystemFacts& facts = platform::Facts();
  const std::wstring folder =
      platform::FromUtf8(std::filesystem::path(localPath_).parent_path().string());
  const std::int64_t free = facts.FreeDiskSpace(facts.MountPointOf(folder));
  // A length above 2^40 is refused whatever the space; an unreadable free space (below 0) lets it
  // pass; otherwise the length must be strictly below it.
  if (length <= kMaxContentLength && (free < 0 || length < free)) return true;
  LOG(INFO) << " [Error]: " << "package length " << length << " does not fit in the free space "
            << free;
  userLog_.AddUserLog("Other", "NoEnoughSpace", ("download_" + std::to_string(free)).c_str());
  return false;
}

// The remainder below 4 MiB goes to the final task, whose EndPos is the
// length itself.
void CDownloadTaskManager::SplitIntoTasks(std::int64_t length, const std::string& probeCdnStatus) {
  ContentLength = length;
  // Example: 10000000 bytes make 2 tasks, the second taking the 1611392-byte remainder; 1000 bytes
  // make 1 task, 0..1000.
  TasksCount = static_cast<std::int32_t>(std::max<std::int64_t>(1, length / kTaskSize));
  for (std::int32_t id = 1; id <= TasksCount; ++id) {
    auto* task = new CTask;
    task->StartPos = (std::int64_t{id} - 1) * kTaskSize;
    // Nothing of the range is counted as downloaded yet.
    task->DownloadedPos.store(task->StartPos);
    task->EndPos = id == TasksCount ? length : std::int64_t{id} * kTaskSize - 1;
    task->TaskId.store(id);
    task->RemotePath = remoteUrl_;
    task->LocalPath = localPath_;
    task->contentLength = length;
    task->probeCdnStatus = probeCdnStatus;
    addTask(task);
  }
}
