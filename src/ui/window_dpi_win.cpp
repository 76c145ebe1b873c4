#include "ui/window_dpi_win.h"

#include "platform/system_library_win.h"
#include "ui/layout.h"

namespace ui {

namespace {

int32_t FromWindow(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  const auto get = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  return get ? static_cast<int32_t>(get(window)) : 0;
}

int32_t FromMonitor(HWND window) {
  constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI: the scale the user chose
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  const platform::SystemLibrary shellCore(L"shcore.dll");
  const auto get = shellCore.Get<GetDpiForMonitorFn>("GetDpiForMonitor");
  UINT x = 0, y = 0;
  if (!get || FAILED(get(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &x, &y))) return 0;
  return static_cast<int32_t>(y);
}

int32_t FromScreen(HWND window) {
  HDC dc = ::GetDC(window);  // without one, the caps are 0: the base scale
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  ::ReleaseDC(window, dc);
  return dpi;
}

}  // namespace

int32_t WindowDpi(HWND window) {
  int32_t dpi = FromWindow(window);
  if (dpi <= 0) dpi = FromMonitor(window);
  if (dpi <= 0) dpi = FromScreen(window);
  return dpi > 0 ? dpi : ui::kBaseDpi;
}

}  // namespace ui
