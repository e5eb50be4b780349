/*
 * Counts received bytes against a fixed budget and keeps them when asked. Once one call is
 * refused, every later call is refused too.
 */
#include "net/receive_limit.h"

#include <new>

bool ReceiveLimit::Take(const char* data, std::size_t bytes) {
  // The check compares against limit_ - taken_ so the sum cannot overflow; taken_ never passes
  // limit_.
  if (exceeded_ || bytes > limit_ - taken_) {
    exceeded_ = true;
    return false;
  }
  if (kept_) {
    try {
      kept_->append(data, bytes);
    } catch (const std::bad_alloc&) {
      exceeded_ = true;
      return false;
    }
  }
  taken_ += bytes;
  return true;
}

std::size_t ReceiveLimit::Callback(char* data, std::size_t size, std::size_t count, void* limit) {
  const std::size_t bytes = size * count;
  // Returning 0 instead of the full count makes libcurl stop the transfer.
  return data && limit && static_cast<ReceiveLimit*>(limit)->Take(data, bytes) ? bytes : 0;
}
