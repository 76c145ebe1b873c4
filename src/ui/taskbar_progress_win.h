// The download's progress on the program's taskbar button, where players look while the
// window is behind a game. Where the shell has no taskbar list (no shell, an old system,
// a Wine without one) every call does nothing.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <cstdint>

#include "platform/com_win.h"
#include "ui/progress_display_win.h"

namespace ui {

class TaskbarProgress {
 public:
  // `button`: the window that carries the taskbar button. Call on the window's thread.
  explicit TaskbarProgress(HWND button) : button_(button) {}
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;

  void ShowValue(int32_t value, int32_t range);
  void ShowState(DownloadState state);

 private:
  // The shell's taskbar list, made at first use: the button exists once the window has
  // shown. Null where there is none.
  ITaskbarList3* List();

  HWND button_;
  platform::ComApartment apartment_;
  platform::ComPtr<ITaskbarList3> list_;  // released before the apartment ends
  bool tried_ = false;
  int32_t value_ = 0, range_ = 0;
};

}  // namespace ui
