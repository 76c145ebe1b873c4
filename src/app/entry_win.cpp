#include <windows.h>

#include "platform/system_library_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  platform::RestrictDllSearchToSystem32();
  ::ExitProcess(0);
}
