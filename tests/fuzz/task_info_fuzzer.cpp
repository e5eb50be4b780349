// The task-information file a previous run left beside the package. What
// loads must describe ranges of the file it names, and save and load again
// to the same tasks.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "download/CDownloadTaskManager.h"
#include "fuzz_check.h"
#include "scratch_dir.h"
#include "telemetry/SingleUserLog.h"

namespace {

// Telemetry off: no sender thread, nothing sent.
CSingleUserLog& QuietLog() {
  static CSingleUserLog log([] {
    CSingleUserLog::Collaborators collaborators;
    collaborators.autoRun = [] { return true; };
    return collaborators;
  }());
  return log;
}

void CheckTasks(const CDownloadTaskManager& manager) {
  FUZZ_CHECK(manager.allTasks().size() == static_cast<std::size_t>(manager.TasksCount));
  for (const CTask* task : manager.allTasks()) {
    FUZZ_CHECK(task->StartPos <= task->DownloadedPos && task->DownloadedPos <= task->EndPos);
    FUZZ_CHECK(task->EndPos <= manager.ContentLength);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string package = (fuzz::ScratchDir() / "package.exe").string();
  const std::string taskInfo = package + ".xml";
  std::ofstream(taskInfo, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::string url = "http://127.0.0.1:9/package.exe";
  CDownloadTaskManager manager(url, package, taskInfo, QuietLog());
  const bool allDone = manager.loadTaskFromFile();
  if (manager.allTasks().empty()) return 0;
  CheckTasks(manager);
  // The validation's probe answers from the cache, as it does after a load.
  QuietLog().SetUrlContentLength(url, manager.ContentLength);
  if (manager.ContentLength > 0) manager.checkTaskInfo();

  FUZZ_CHECK(manager.saveTaskToFile());
  CDownloadTaskManager reloaded(url, package, taskInfo, QuietLog());
  FUZZ_CHECK(reloaded.loadTaskFromFile() == allDone);
  FUZZ_CHECK(reloaded.allTasks().size() == manager.allTasks().size());
  for (std::size_t i = 0; i < manager.allTasks().size(); ++i) {
    const CTask& before = *manager.allTasks()[i];
    const CTask& after = *reloaded.allTasks()[i];
    FUZZ_CHECK(before.StartPos == after.StartPos && before.EndPos == after.EndPos);
    FUZZ_CHECK(before.DownloadedPos.load() == after.DownloadedPos.load());
    FUZZ_CHECK(before.TaskStatus.load() == after.TaskStatus.load());
    FUZZ_CHECK(before.RemotePath == after.RemotePath && before.LocalPath == after.LocalPath);
  }
  return 0;
}
