// WinInet, loaded from System32 and looked up by name: it is not a KnownDLL, so the
// program never imports it.
#pragma once

#include <windows.h>
#include <wininet.h>

#include "platform/unique_handle_win.h"

namespace net {

struct WinInetApi {
  decltype(&::InternetOpenA) open = nullptr;
  decltype(&::InternetCrackUrlA) crackUrl = nullptr;
  decltype(&::InternetCombineUrlA) combineUrl = nullptr;
  decltype(&::InternetConnectA) connect = nullptr;
  decltype(&::HttpOpenRequestA) openRequest = nullptr;
  decltype(&::HttpSendRequestA) sendRequest = nullptr;
  decltype(&::HttpQueryInfoA) queryInfo = nullptr;
  decltype(&::InternetQueryDataAvailable) queryDataAvailable = nullptr;
  decltype(&::InternetReadFile) readFile = nullptr;
  decltype(&::InternetSetOptionA) setOption = nullptr;
  decltype(&::InternetCloseHandle) closeHandle = nullptr;

  bool complete() const {
    return open && crackUrl && combineUrl && connect && openRequest && sendRequest && queryInfo && queryDataAvailable &&
           readFile && setOption && closeHandle;
  }
};

// Loaded once, on first use; entries are null when the DLL or a function is missing.
const WinInetApi& WinInet();

struct InternetTraits {
  using Handle = HINTERNET;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { WinInet().closeHandle(h); }
};
using InternetHandle = platform::UniqueHandle<InternetTraits>;

}  // namespace net
