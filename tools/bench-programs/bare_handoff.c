/* The least a program can do to hand a task to the main downloader: check its signature
 * (a program started with administrator rights from a folder the user can write must
 * be verified first), start it with "/u", wait for its message window with the same
 * pauses as the real hand-off, send the message. The quiet path's benchmark compares
 * the program against this.
 *
 * bare_handoff.exe <varari.exe path> [first pause ms] [poll pause ms]  (default 100 100) */
#include <windows.h>
#include <shellapi.h>
#include <softpub.h>
#include <stdlib.h>
#include <wintrust.h>

static int Verified(const char* path) {
  WCHAR wide[MAX_PATH];
  if (!MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH)) return 0;
  WINTRUST_FILE_INFO file = {0};
  file.cbStruct = sizeof(file);
  file.pcwszFilePath = wide;
  WINTRUST_DATA data = {0};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_IGNORE;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  return WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data) == ERROR_SUCCESS;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)instance;
  (void)previous;
  (void)commandLine;
  (void)show;
  if (__argc < 2) return 2;
  DWORD firstPause = __argc > 2 ? (DWORD)strtoul(__argv[2], NULL, 10) : 100;
  DWORD pollPause = __argc > 3 ? (DWORD)strtoul(__argv[3], NULL, 10) : 100;
  if (!Verified(__argv[1])) return 3;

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
