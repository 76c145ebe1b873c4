/*
 * Decides from the clock and the byte count alone whether a transfer is out of time or stalled.
 */
#include "net/transfer_watch.h"

namespace net {

TransferWatch::TransferWatch(uint64_t startMs, uint64_t timeLimitMs)
    : deadlineMs_(timeLimitMs ? startMs + timeLimitMs : 0), windowStartMs_(startMs) {}

bool TransferWatch::ShouldGiveUp(uint64_t nowMs, int64_t receivedBytes) {
  if (deadlineMs_ && nowMs >= deadlineMs_) return true;
  if (nowMs - windowStartMs_ < kProgressWindowMs) return false;
  // Exactly 1024 bytes in a window still pass.
  if (receivedBytes - windowStartBytes_ < kProgressFloorBytes) return true;
  windowStartMs_ = nowMs;
  windowStartBytes_ = receivedBytes;
  return false;
}

}  // namespace net
