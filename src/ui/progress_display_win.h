// How the installer download's progress reaches the window: the worker's transfer calls
// OnDownloadProgress, which sends the window one synchronous message per visible change.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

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
// lParam is the worker's token. The window answers nonzero when it stays to offer the
// player another round.
inline constexpr UINT kWorkFailedMessage = WM_USER + 1002;

// Publishes the window that receives progress and the template of its progress line;
// called once when the window exists, before the worker starts.
void PublishProgressWindow(HWND window, const std::string* progressTemplate);

// The transfer's progress callback, on the worker thread. Always goes on.
bool OnDownloadProgress(int32_t total, int32_t received, uint32_t startTick, int32_t resumedFrom);

// On the worker thread: tells the window what the download is doing now.
void ReportDownloadState(DownloadState state);

// On the worker thread: tells the window that every attempt failed. True when the window
// stays and will start another round at the player's word; false when nobody can give it.
bool ReportWorkFailed();

// On the GUI thread: whether a work-failed message came from our worker.
bool AcceptWorkFailed(LPARAM token);

// On the GUI thread: the progress line a progress message carries, or null when the
// message did not come from our worker (any program can send a window message number;
// only our worker's line buffer is ever read).
const char* AcceptProgressLine(LPARAM line);

}  // namespace ui
