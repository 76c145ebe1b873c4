// When a transfer must be given up whatever the server keeps doing: it makes almost no
// progress, or it runs past its time. Judged from outside the blocking reads (a watchdog
// asks regularly), as a read may wait a long time for its buffer to fill.
#pragma once

#include <cstdint>

namespace net {

// Fewer body bytes than the floor within one window of this length: the transfer is
// stalled. A trickle of a byte every few seconds would otherwise hold it for ever, since
// the network's own limits apply to each wait, not to the transfer.
inline constexpr uint64_t kProgressWindowMs = 30000;
inline constexpr int64_t kProgressFloorBytes = 1024;

// A server that accepts the connection and then says nothing is given up after this long
// on any one wait (connecting, sending, or waiting for the next bytes).
inline constexpr uint64_t kNetworkWaitLimitMs = 30000;

// The start-up fetches (two configuration files, three skin pictures) together take at
// most this long: twice the network's limit for one wait, enough for a slow server, while
// a player is not left for more than a minute before a window appears. What has not
// arrived by then counts as not fetched, and nothing is asked for after it.
inline constexpr uint64_t kStartupFetchBudgetMs = 60000;

// Time shared by several transfers that together must end within a bound: each one may
// use what the ones before it left.
class TimeBudget {
 public:
  explicit TimeBudget(uint64_t totalMs) : remainingMs_(totalMs) {}
  uint64_t remainingMs() const { return remainingMs_; }
  bool exhausted() const { return remainingMs_ == 0; }
  void Charge(uint64_t usedMs) { remainingMs_ = usedMs >= remainingMs_ ? 0 : remainingMs_ - usedMs; }

 private:
  uint64_t remainingMs_;
};

// The watchdog's rule for one transfer, on a monotonic millisecond clock.
class TransferWatch {
 public:
  // `timeLimitMs` 0: no time limit, only the progress floor.
  TransferWatch(uint64_t startMs, uint64_t timeLimitMs);

  // True once the transfer is to be given up; `receivedBytes` counts the body so far.
  [[nodiscard]] bool ShouldGiveUp(uint64_t nowMs, int64_t receivedBytes);

 private:
  uint64_t deadlineMs_;  // 0: none
  uint64_t windowStartMs_;
  int64_t windowStartBytes_ = 0;
};

}  // namespace net
