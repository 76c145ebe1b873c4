// Stand-in for a signed-in user's desktop session: keeps the prefix's desktop up, as the
// shell does on a real machine, so that the programs a scenario runs find it ready instead
// of each starting it on its own. Under emulation Wine's desktop can take longer to start
// than a program waits for it, and that program's windows then fail.
//
// Record (PDROP_DESKTOP_RECORD, else "<exe>.record.txt"): the start lines of
// standin_common.h, then "window <handle>" once a window could be made (the desktop is
// ready), or "error cannot create the window: <code>". Runs until the prefix is stopped,
// at most an hour.
#include <windows.h>

#include "standin_common.h"

namespace {

constexpr DWORD kLifetimeMs = 60 * 60 * 1000;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  standin::Record record("PDROP_DESKTOP_RECORD");
  record.Start();
  // A plain top-level window needs the desktop and its display driver; never shown.
  HWND window = ::CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  if (!window) {
    record.Line("error", "cannot create the window: " + std::to_string(::GetLastError()));
    return 1;
  }
  record.Line("window", std::to_string(static_cast<int>(reinterpret_cast<intptr_t>(window))));
  ::SetTimer(window, 1, kLifetimeMs, nullptr);
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) break;
    ::DispatchMessageA(&message);
  }
  return 0;
}
