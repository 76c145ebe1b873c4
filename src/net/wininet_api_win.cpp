/*
 * Fills one shared table of WinInet entry points on the first call and hands out the same table
 * afterwards.
 */
#include "net/wininet_api_win.h"

#include "platform/system_library_win.h"

namespace net {

const WinInetApi& WinInet() {
  // Static, and built before the table: the pointers below are valid only while the DLL stays
  // loaded.
  static const platform::SystemLibrary library(L"wininet.dll");
  static const WinInetApi api = [] {
    WinInetApi a;
    // Each type comes from the field it fills, so only the exported name must match. A missing
    // export leaves null, which complete() reports.
    a.open = library.Get<decltype(a.open)>("InternetOpenA");
    a.crackUrl = library.Get<decltype(a.crackUrl)>("InternetCrackUrlA");
    a.combineUrl = library.Get<decltype(a.combineUrl)>("InternetCombineUrlA");
    a.connect = library.Get<decltype(a.connect)>("InternetConnectA");
    a.openRequest = library.Get<decltype(a.openRequest)>("HttpOpenRequestA");
    a.sendRequest = library.Get<decltype(a.sendRequest)>("HttpSendRequestA");
    a.queryInfo = library.Get<decltype(a.queryInfo)>("HttpQueryInfoA");
    a.queryDataAvailable = library.Get<decltype(a.queryDataAvailable)>("InternetQueryDataAvailable");
    a.readFile = library.Get<decltype(a.readFile)>("InternetReadFile");
    a.setOption = library.Get<decltype(a.setOption)>("InternetSetOptionA");
    a.closeHandle = library.Get<decltype(a.closeHandle)>("InternetCloseHandle");
    return a;
  }();
  return api;
}

}  // namespace net
