// Stand-in for the main downloader's uninstaller "uninst.exe": records how it was
// started and removes nothing.
//
// Options, PDROP_STANDIN_UNINSTALLER="key=value;...":
//   hang=ms  run this long before exiting, e.g. past the caller's time-out (default 0)
//   exit=n   exit code (default 0)
// Record (PDROP_STANDIN_UNINSTALLER_RECORD, else "<exe>.record.txt"): the start lines
// of standin_common.h, then "exit <n>" (missing when it was killed first).
#include <windows.h>

#include "standin_common.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  standin::Record record("PDROP_STANDIN_UNINSTALLER_RECORD");
  record.Start();
  std::string options = standin::EnvironmentText("PDROP_STANDIN_UNINSTALLER");
  ::Sleep(standin::NumberOption(options, "hang", 0));
  int code = static_cast<int>(standin::NumberOption(options, "exit", 0));
  record.Line("exit", std::to_string(code));
  return code;
}
