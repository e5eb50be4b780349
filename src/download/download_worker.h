#pragma once
// What the download callbacks need from the worker thread that runs the
// transfer: its current task, the package file all workers share, and where
// the running transfer puts its next byte.

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "download/CTask.h"
#include "net/receive_limit.h"

class DownloadWorker {
 public:
  virtual CTask* currentTask() = 0;
  virtual std::FILE* packageFile() = 0;

  // Kept apart from the task's DownloadedPos, which stays one byte behind
  // while only a non-final task's last byte is missing (see the write
  // callback). Set to the first offset asked for when a transfer starts;
  // used by the worker's own thread only.
  std::int64_t transferPosition() const { return transferPosition_; }
  void setTransferPosition(std::int64_t position) { transferPosition_ = position; }
  // A transfer starts at `first` with its whole header budget.
  void beginTransfer(std::int64_t first) {
    transferPosition_ = first;
    headerLimit_ = ReceiveLimit(kMaxHeaderBytes);
  }
  // Counts a header line against the transfer's budget; false once it is spent.
  bool takeHeaderLine(const char* line, std::size_t bytes) {
    return headerLimit_.Take(line, bytes);
  }

  // The pool's flag that ends running transfers at once (a cancelled round);
  // not owned, null for a worker outside a pool.
  void setAbandonFlag(const std::atomic<bool>* flag) { abandon_ = flag; }
  bool transferAbandoned() const { return abandon_ && abandon_->load(); }

 protected:
  ~DownloadWorker() = default;

 private:
  std::int64_t transferPosition_ = 0;
  ReceiveLimit headerLimit_{kMaxHeaderBytes};
  const std::atomic<bool>* abandon_ = nullptr;
};
