// How the installer download's progress reaches the window: the worker's transfer reports
// to the window's ProgressDisplay, which sends the window one synchronous message per
// visible change.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "config/template_format.h"
#include "net/http_engine.h"
#include "ui/progress_math.h"

namespace ui {

// wParam: the progress value 0..10000; lParam: the new progress line (valid while the
// message is handled).
inline constexpr UINT kProgressMessage = WM_USER + 1000;

// What the installer download is doing, for the taskbar button: the wParam of
// kDownloadStateMessage.
enum class DownloadState : WPARAM {
  kDownloading,  // an attempt runs
  kPaused,       // an attempt failed and another follows
  kFailed,       // the last attempt failed
  kInstalling,   // the download is done; no progress to show any more
};
inline constexpr UINT kDownloadStateMessage = WM_USER + 1001;

// Sent by the worker once a round of attempts has failed and left nothing behind;
// lParam is the display's token. The window answers nonzero when it stays to offer the
// player another round.
inline constexpr UINT kWorkFailedMessage = WM_USER + 1002;

// The window's receiver of the worker's reports. The window owns it and outlives the
// worker; the window and the template are set before the worker exists, the rest is
// touched only by the worker.
class ProgressDisplay final : public net::ProgressReceiver {
 public:
  explicit ProgressDisplay(const std::string& lineTemplate) : lineTemplate_(lineTemplate) {}
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  // The window that receives the reports, once it exists; until then they go nowhere.
  void SendTo(HWND window) { window_ = window; }
  HWND window() const { return window_; }

  // The transfer's progress, on the worker thread. Always goes on.
  bool OnProgress(int32_t total, int32_t received, uint32_t startTick, int32_t resumedFrom) override;

  // On the worker thread: tells the window what the download is doing now.
  void ReportDownloadState(DownloadState state) const;

  // On the worker thread: tells the window that every attempt failed. True when the window
  // stays and will start another round at the player's word; false when nobody can give it.
  [[nodiscard]] bool ReportWorkFailed() const;

  // On the GUI thread: whether a work-failed message came from our worker.
  [[nodiscard]] bool AcceptWorkFailed(LPARAM token) const;

  // On the GUI thread: the progress line a progress message carries, or null when the
  // message did not come from our worker (any program can send a window message number;
  // only our worker's line buffer is ever read).
  [[nodiscard]] const char* AcceptProgressLine(LPARAM line) const;

 private:
  const std::string& lineTemplate_;
  HWND window_ = nullptr;
  ProgressDisplayState state_;
  char line_[config::kMaxTemplateOutput + 1] = {};
};

}  // namespace ui
