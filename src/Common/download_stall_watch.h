#pragma once
// Whether the package's bytes have stopped arriving, across the download
// rounds: a dead server is told to the user after a few seconds instead of
// showing a frozen bar for the rounds' whole length. It only watches; the
// rounds keep their own limits. Used by one thread (the install flow).

#include <cstdint>
#include <optional>

class DownloadStallWatch {
 public:
  // What the progress page is to say: bytes flow (round 0), or none has
  // arrived since the tick `stalledSince` and round `round` (from 1) runs.
  struct Report {
    int round = 0;
    std::uint64_t stalledSince = 0;
    bool operator==(const Report&) const = default;
  };

  explicit DownloadStallWatch(std::uint64_t noticeAfterMs) : noticeAfterMs_(noticeAfterMs) {}

  // A download begins at `now`: no byte yet, nothing to say.
  void Start(std::uint64_t now);
  // Round `round` begins; a report when the page must change.
  std::optional<Report> BeginRound(int round, std::uint64_t now);
  // The bytes the round has so far; a report when the page must change.
  std::optional<Report> Observe(std::int64_t downloaded, std::uint64_t now);
  // Whether a byte arrived since Start.
  bool BytesArrived() const { return downloaded_ > firstCount_; }

 private:
  std::optional<Report> Changed(std::uint64_t now);

  const std::uint64_t noticeAfterMs_;
  int round_ = 0;
  std::int64_t downloaded_ = 0;  // the most any report gave
  std::int64_t firstCount_ = 0;  // what the first report gave: no byte of this attempt
  std::uint64_t lastByteTick_ = 0;
  Report shown_;
};
