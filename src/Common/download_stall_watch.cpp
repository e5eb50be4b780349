#include "Common/download_stall_watch.h"

void DownloadStallWatch::Start(std::uint64_t now) {
  round_ = 0;
  downloaded_ = 0;
  firstCount_ = 0;
  lastByteTick_ = now;
  shown_ = {};
}

std::optional<DownloadStallWatch::Report> DownloadStallWatch::BeginRound(int round,
                                                                         std::uint64_t now) {
  round_ = round;
  return Changed(now);
}

// A round reports nothing (0) until its statistics first run, then what
// its tasks hold already (the engine counts one per task before any byte):
// only a count above every earlier one is a byte that arrived.
std::optional<DownloadStallWatch::Report> DownloadStallWatch::Observe(std::int64_t downloaded,
                                                                      std::uint64_t now) {
  if (downloaded_ == 0) {
    downloaded_ = firstCount_ = downloaded;
  } else if (downloaded > downloaded_) {
    downloaded_ = downloaded;
    lastByteTick_ = now;
  }
  return Changed(now);
}

std::optional<DownloadStallWatch::Report> DownloadStallWatch::Changed(std::uint64_t now) {
  const bool stalled = now - lastByteTick_ >= noticeAfterMs_;
  const Report report{stalled ? round_ : 0, stalled ? lastByteTick_ : 0};
  if (report == shown_) return std::nullopt;
  shown_ = report;
  return report;
}
