/*
 * Carries the worker's reports to the window as synchronous messages. OnProgress lets
 * ComputeProgressUpdate decide from the stored state whether anything is to be sent, then passes
 * the text in the member buffer line_.
 */
#include "ui/progress_display_win.h"

#include <algorithm>
#include <cstring>

namespace ui {

bool ProgressDisplay::OnProgress(int32_t total, int32_t received, uint32_t startTick, int32_t resumedFrom) {
  if (!window_) return true;
  const ProgressSample sample = {total, received, startTick, ::GetTickCount(), resumedFrom};
  const ProgressUpdate update = ComputeProgressUpdate(sample, state_, lineTemplate_);
  // Kept even when nothing is sent, because the next sample is judged against it.
  state_ = update.next;
  if (!update.send) return true;
  // A longer line is cut, leaving one byte for the terminator.
  const size_t length = std::min(update.line.size(), sizeof(line_) - 1);
  std::memcpy(line_, update.line.data(), length);
  line_[length] = '\0';
  ::SendMessageW(window_, kProgressMessage, static_cast<WPARAM>(update.value), reinterpret_cast<LPARAM>(line_));
  return true;
}

void ProgressDisplay::ReportDownloadState(DownloadState state) const {
  if (window_) ::SendMessageW(window_, kDownloadStateMessage, static_cast<WPARAM>(state), 0);
}

const char* ProgressDisplay::AcceptProgressLine(LPARAM line) const {
  // Only the address is compared, so a foreign pointer is never read.
  return reinterpret_cast<const char*>(line) == line_ ? line_ : nullptr;
}

// The display's own address tells our worker's message from one another program sends.
bool ProgressDisplay::ReportWorkFailed() const {
  // Without a window, or with an answer of 0, the result is false.
  return window_ && ::SendMessageW(window_, kWorkFailedMessage, 0, reinterpret_cast<LPARAM>(this)) != 0;
}

bool ProgressDisplay::AcceptWorkFailed(LPARAM token) const {
  return reinterpret_cast<const ProgressDisplay*>(token) == this;
}

}  // namespace ui
