// The write callback of the ranged download: puts each chunk at the task's
// position in the shared package file.
#include <easylogging++.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "download/CLibcurlTool.h"

namespace {

// Positional writes leave the shared descriptor's offset alone, so the
// workers write side by side without a lock; a short count is what really
// reached the file.
std::size_t WriteAt(int fd, const char* data, std::size_t size, std::int64_t position) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put =
        ::pwrite(fd, data + done, size - done, static_cast<off_t>(position + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  return done;
}

// A task is complete when DownloadedPos equals EndPos. For the final task
// EndPos is the file length, one past its last byte; for any other task it
// is the last byte itself, so there DownloadedPos == EndPos would also read
// "all but the last byte". The transfer goes on writing at its own position;
// only the recorded DownloadedPos stays at EndPos - 1 until EndPos's byte is
// in, so a transfer cut just before it is fetched again with its last bytes.
std::size_t WriteChunk(const char* data, std::size_t count, CTask& task, std::int64_t& position,
                       std::FILE* file) {
  const std::int64_t end = task.EndPos;
  if (task.DownloadedPos.load() == end) return 0;  // complete: what comes now is not the task's
  const bool finalTask = task.contentLength > 0 && end >= task.contentLength;
  // With an unknown file length a task cannot tell whether it is the final one.
  const bool guardLastByte = task.contentLength > 0 && !finalTask;
  const std::int64_t stop = finalTask ? end : end + 1;  // one past the task's last byte

  const std::int64_t room = std::max<std::int64_t>(0, stop - position);
  const auto wanted =
      static_cast<std::size_t>(std::min<std::int64_t>(room, static_cast<std::int64_t>(count)));
  const std::size_t written = wanted > 0 ? WriteAt(fileno(file), data, wanted, position) : 0;
  position += static_cast<std::int64_t>(written);
  if (position == stop) {
    task.DownloadedPos.store(end);
  } else if (guardLastByte && position == end) {
    task.DownloadedPos.store(end - 1);
  } else {
    task.DownloadedPos.store(position);
  }
  return written;
}

}  // namespace

std::size_t CLibcurlTool::downloadFunc(char* data, std::size_t size, std::size_t count,
                                       void* worker) {
  const std::size_t received = size * count;
  auto* owner = static_cast<DownloadWorker*>(worker);
  CTask* task = owner ? owner->currentTask() : nullptr;
  std::FILE* file = owner ? owner->packageFile() : nullptr;
  if (!data || !task || !file) {
    LOG(INFO) << " downloadFunc: no task or package file, transfer stopped";
    return 0;
  }
  std::int64_t position = owner->transferPosition();
  const std::size_t written = WriteChunk(data, received, *task, position, file);
  owner->setTransferPosition(position);
  if (written != received && task->DownloadedPos.load() == task->EndPos) {
    // More than the range asked for (a server answering to the file's end):
    // the rest is not the task's, and the short count stops the transfer.
    LOG(INFO) << " Range complete, " << received - written
              << " more bytes dropped. Task id：" << task->TaskId.load();
  } else if (written != received) {
    LOG(INFO) << " Write Error. Task id：" << task->TaskId.load()
              << " Download to:" << task->DownloadedPos.load() << " Receive:" << received
              << " Write:" << written << " Task EndPos:" << task->EndPos;
  }
  return written;
}
