// Gives a transfer up from outside its blocking calls. A synchronous read waits until its
// buffer is full and name look-up or proxy discovery ignore the network's wait limits, so
// no check between calls can see a trickle or a hang: a timer looks at the transfer once
// a second and, when its rule says so, closes the request handle, which ends the call
// that is waiting on it.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstdint>

#include "net/transfer_watch.h"

namespace net {

class TransferWatchdog {
 public:
  // Watches from now on; `timeLimitMs` 0 for the progress floor alone.
  explicit TransferWatchdog(uint64_t timeLimitMs);
  // Stops watching (waiting for a look in progress), then closes the request.
  ~TransferWatchdog();
  TransferWatchdog(const TransferWatchdog&) = delete;
  TransferWatchdog& operator=(const TransferWatchdog&) = delete;

  // Takes over the request handle: the watchdog closes it, when giving up or at the end.
  void Adopt(HINTERNET request);
  // The adopted request; null once the watchdog has closed it.
  HINTERNET request() const { return request_.load(); }
  void CountReceived(size_t bytes) { received_.fetch_add(static_cast<int64_t>(bytes)); }
  bool gaveUp() const { return gaveUp_.load(); }
  // Closes the adopted request now, as before a redirect is followed with a new one.
  void CloseRequest();

 private:
  static void CALLBACK Look(void* self, BOOLEAN);

  TransferWatch watch_;  // touched only by the timer's callbacks, which never overlap
  std::atomic<HINTERNET> request_{nullptr};
  std::atomic<int64_t> received_{0};
  std::atomic<bool> gaveUp_{false};
  HANDLE timer_ = nullptr;
};

}  // namespace net
