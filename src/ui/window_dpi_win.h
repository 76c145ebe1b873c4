// The scale of the monitor a window stands on, in dots per inch (96 is 100 %).
#pragma once

#include <windows.h>

#include <cstdint>

namespace ui {

// Windows 10 (1607 on) knows each window's monitor, Windows 8.1 each monitor's scale; the
// functions that tell are looked up, as older Windows lack them, and there the screen's
// one scale (LOGPIXELSY) counts. Never 0.
int32_t WindowDpi(HWND window);

}  // namespace ui
