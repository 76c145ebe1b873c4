/* The least a program can do to hand a task to the main downloader: start it with "/u",
 * wait for its message window with the same pauses as the real hand-off, send the
 * message. The quiet path's benchmark compares the program against this.
 *
 * bare_handoff.exe <varari.exe path> [first pause ms] [poll pause ms]  (default 100 100) */
#include <windows.h>
#include <shellapi.h>
#include <stdlib.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)instance;
  (void)previous;
  (void)commandLine;
  (void)show;
  if (__argc < 2) return 2;
  DWORD firstPause = __argc > 2 ? (DWORD)strtoul(__argv[2], NULL, 10) : 100;
  DWORD pollPause = __argc > 3 ? (DWORD)strtoul(__argv[3], NULL, 10) : 100;

  SHELLEXECUTEINFOA info = {0};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOASYNC;
  info.lpFile = __argv[1];
  info.lpParameters = "/u";
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExA(&info)) return 1;

  Sleep(firstPause);
  DWORD start = GetTickCount();
  HWND window = NULL;
  while (!window) {
    Sleep(pollPause);
    window = FindWindowA("Tkvna_downloader_MsgWin", NULL);
    if (GetTickCount() - start > 60000) return 1;
  }
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(window, 5108, 18, 0, SMTO_NORMAL, 30000, &ignored);
  return 0;
}
