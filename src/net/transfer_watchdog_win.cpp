#include "net/transfer_watchdog_win.h"

#include "net/wininet_api_win.h"

namespace net {
namespace {

constexpr DWORD kLookIntervalMs = 1000;

}  // namespace

TransferWatchdog::TransferWatchdog(uint64_t timeLimitMs) : watch_(::GetTickCount64(), timeLimitMs) {
  // The looks run on the timer thread itself, so they never overlap; each is short.
  ::CreateTimerQueueTimer(&timer_, nullptr, Look, this, kLookIntervalMs, kLookIntervalMs, WT_EXECUTEINTIMERTHREAD);
}

TransferWatchdog::~TransferWatchdog() {
  if (timer_) ::DeleteTimerQueueTimer(nullptr, timer_, INVALID_HANDLE_VALUE);
  CloseRequest();
}

void TransferWatchdog::Adopt(HINTERNET request) {
  request_.store(request);
  // A watchdog that could not start its timer cannot give up later: give up at once
  // rather than let the transfer run unwatched.
  if (!timer_) {
    gaveUp_.store(true);
    CloseRequest();
  }
}

void CALLBACK TransferWatchdog::Look(void* self, BOOLEAN) {
  auto* dog = static_cast<TransferWatchdog*>(self);
  if (dog->gaveUp_.load() || !dog->watch_.ShouldGiveUp(::GetTickCount64(), dog->received_.load())) return;
  dog->gaveUp_.store(true);
  dog->CloseRequest();
}

// Whoever takes the handle out closes it, so it is closed exactly once.
void TransferWatchdog::CloseRequest() {
  if (HINTERNET request = request_.exchange(nullptr)) WinInet().closeHandle(request);
}

}  // namespace net
