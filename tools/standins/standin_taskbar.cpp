// Stand-in for the taskbar: restores a minimised top-level window, as clicking its
// taskbar button does. Usage: standin_taskbar.exe WINDOW_CLASS
// Exit code: 0 when a window of that class was found and told to restore, 1 otherwise.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  HWND window = ::FindWindowA(commandLine, nullptr);
  if (!window) return 1;
  ::SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  return 0;
}
