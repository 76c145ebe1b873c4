#include "ui/taskbar_progress_win.h"

namespace ui {

namespace {

TBPFLAG FlagOf(DownloadState state) {
  switch (state) {
    case DownloadState::kDownloading:
      return TBPF_NORMAL;
    case DownloadState::kPaused:
      return TBPF_PAUSED;
    case DownloadState::kFailed:
      return TBPF_ERROR;
    case DownloadState::kInstalling:
      break;
  }
  return TBPF_NOPROGRESS;
}

}  // namespace

ITaskbarList3* TaskbarProgress::List() {
  if (!tried_) {
    tried_ = true;
    if (apartment_.ok() &&
        SUCCEEDED(
            ::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, list_.outVoid())) &&
        FAILED(list_.get()->HrInit()))
      list_.reset();
  }
  return list_.get();
}

void TaskbarProgress::ShowValue(int32_t value, int32_t range) {
  // Stored even without a list. Until the first call `range_` is 0, and ShowState then sets the
  // flag alone.
  value_ = value;
  range_ = range;
  if (ITaskbarList3* list = List()) list->SetProgressValue(button_, static_cast<ULONGLONG>(value), range);
}

void TaskbarProgress::ShowState(DownloadState state) {
  ITaskbarList3* list = List();
  if (!list) return;
  list->SetProgressState(button_, FlagOf(state));
  // A state with a bar shows the last value again rather than an empty bar.
  if (state != DownloadState::kInstalling && range_ > 0)
    list->SetProgressValue(button_, static_cast<ULONGLONG>(value_), range_);
}

}  // namespace ui
