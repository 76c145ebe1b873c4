// Stand-in for the taskbar: restores a minimised top-level window, as clicking its
// taskbar button does, or asks it to close, as the button's "Close window" does; or
// reads what a window says, as a person looking at it would.
// Usage: standin_taskbar.exe WINDOW_CLASS [close|texts]
// "texts" records (PDROP_STANDIN_WINDOW_TEXT_RECORD) "title <the window's title>" and
// "text <a child's text>" for each child window that has one, in GBK.
// Exit code: 0 when a window of that class was found and told, 1 otherwise.
#include <windows.h>

#include <cstring>
#include <string>

#include "standin_common.h"

namespace {

std::string TextOf(HWND window) {
  wchar_t text[4096] = {};
  const int length = ::GetWindowTextW(window, text, 4096);
  return standin::Narrowed(text, static_cast<size_t>(length > 0 ? length : 0));
}

BOOL CALLBACK RecordChild(HWND child, LPARAM record) {
  const std::string text = TextOf(child);
  if (!text.empty()) reinterpret_cast<const standin::Record*>(record)->Line("text", text);
  return TRUE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  std::string windowClass = commandLine;
  const size_t blank = windowClass.find(' ');
  const std::string action = blank == std::string::npos ? std::string() : windowClass.substr(blank + 1);
  windowClass = windowClass.substr(0, blank);
  HWND window = ::FindWindowA(windowClass.c_str(), nullptr);
  if (!window) return 1;
  if (action == "close") {
    ::PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else if (action == "texts") {
    const standin::Record record("PDROP_STANDIN_WINDOW_TEXT_RECORD");
    record.Line("title", TextOf(window));
    ::EnumChildWindows(window, RecordChild, reinterpret_cast<LPARAM>(&record));
  } else {
    ::SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  }
  return 0;
}
