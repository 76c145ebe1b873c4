// Stand-in for "iexplore.exe": records the address it was asked to open.
//
// Record (PDROP_STANDIN_BROWSER_RECORD, else "<exe>.record.txt"): the start lines of
// standin_common.h; "args" holds the address exactly as passed.
#include <windows.h>

#include "standin_common.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  standin::Record record("PDROP_STANDIN_BROWSER_RECORD");
  record.Start();
  record.Line("exit", "0");
  return 0;
}
