// Handing the game's task to the main downloader: launch it with "/u", wait for its
// message window and send it the task code.
#pragma once

#include <windows.h>

#include <cstdint>

#include "install/lookup_win.h"

inline constexpr char kMainDownloaderWindowClass[] = "Tkvna_downloader_MsgWin";
inline constexpr UINT kHandOffMessage = 5108;

// True when a main downloader's message window exists.
bool IsMainDownloaderRunning();

// Launches the installed main downloader and sends its window the hand-off message
// with `taskCode`. Returns that window, or null when no copy is installed or its window
// did not appear within ten minutes. Only a copy that passes the signature check is
// launched, with the desktop user's rights where a desktop shell runs.
HWND HandOff(int taskCode);
// The same for a copy already found and checked, which is let go once started.
HWND HandOff(int taskCode, InstalledCopy copy);

namespace detail {

struct HandOffTimings {
  uint32_t firstPauseMs = 100;          // after the launch
  uint32_t pollPauseMs = 100;           // before each look for the window
  uint32_t windowWaitLimitMs = 600000;  // for the window to appear
  // A receiver that never returns from the message must not hold us for ever; the
  // message stays queued for it when the wait gives up.
  uint32_t sendTimeoutMs = 30000;
};

// HandOff with its waits and its software list refresh given; for tests.
HWND HandOffWith(int taskCode, InstalledCopy copy, const HandOffTimings& timings, void (*refreshSoftwareList)());

}  // namespace detail
