#pragma once
// What the program reads into memory from a server is bounded: a transfer
// that brings more stops (libcurl reports CURLE_WRITE_ERROR) instead of
// growing without end.

#include <cstddef>
#include <string>

// An answer body: far beyond any real answer of the services.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{1} << 20;
// The header lines of one transfer, redirects included; a single line counts
// against the same budget.
inline constexpr std::size_t kMaxHeaderBytes = std::size_t{64} << 10;

class ReceiveLimit {
 public:
  // Keeps what arrives in `kept` when given; otherwise only counts it.
  explicit ReceiveLimit(std::size_t limit, std::string* kept = nullptr)
      : limit_(limit), kept_(kept) {}

  // False, and nothing taken, when the bytes would pass the limit.
  bool Take(const char* data, std::size_t bytes);
  bool exceeded() const { return exceeded_; }

  // A libcurl write or header callback; `limit` is the ReceiveLimit.
  static std::size_t Callback(char* data, std::size_t size, std::size_t count, void* limit);

 private:
  std::size_t limit_;
  std::string* kept_;
  std::size_t taken_ = 0;
  bool exceeded_ = false;
};
