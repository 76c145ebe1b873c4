// Stand-in for the taskbar: restores a minimised top-level window, as clicking its
// taskbar button does, or asks it to close, as the button's "Close window" does.
// Usage: standin_taskbar.exe WINDOW_CLASS [close]
// Exit code: 0 when a window of that class was found and told, 1 otherwise.
#include <windows.h>

#include <cstring>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  std::string windowClass = commandLine;
  const size_t blank = windowClass.find(' ');
  const bool close = blank != std::string::npos && std::strcmp(commandLine + blank + 1, "close") == 0;
  windowClass = windowClass.substr(0, blank);
  HWND window = ::FindWindowA(windowClass.c_str(), nullptr);
  if (!window) return 1;
  if (close) {
    ::PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else {
    ::SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  }
  return 0;
}
