// The work the progress window shows: started at its first showing, reported by the
// worker, and started again when the player asks after a failed round.
#include "ui/progress_form_win.h"

#include <commctrl.h>

#include "build_settings.h"
#include "config/template_format.h"
#include "ui/progress_math.h"
#include "ui/rect_win.h"

namespace ui {

const char* ProgressForm::GameTitle() const {
  return config_->gameTitle.empty() ? build::kGameTitle : config_->gameTitle.c_str();
}

std::string ProgressForm::NormalDescription() const {
  return config::FormatTemplate(config_->description, {GameTitle()});
}

void ProgressForm::OnShown() {
  RECT r;
  ::GetWindowRect(window_, &r);
  application_.ShowAt(r.left, r.top);
  if (workerStarted_) return;
  workerStarted_ = true;
  onFirstShow_(*config_, display_);
}

void ProgressForm::OnProgress(WPARAM value, LPARAM line) {
  const char* text = display_.AcceptProgressLine(line);
  if (!text) return;  // not our worker's message
  ::SendMessageW(progressBar_, PBM_SETPOS, value, 0);
  taskbar_.ShowValue(static_cast<int32_t>(value), kProgressRange);
  ui::Rect& bounds = layout_.progressLabel;
  RECT dirty = ui::ToRect(bounds);
  progressLabel_.text = text;
  FitProgressLabel();
  const RECT now = ui::ToRect(bounds);
  ::UnionRect(&dirty, &dirty, &now);
  ::InvalidateRect(window_, &dirty, FALSE);
}

void ProgressForm::OnDownloadState(WPARAM state) {
  if (state > static_cast<WPARAM>(DownloadState::kInstalling)) return;  // not from our worker
  taskbar_.ShowState(static_cast<DownloadState>(state));
}

bool ProgressForm::OnWorkFailed(LPARAM token) {
  if (!display_.AcceptWorkFailed(token)) return false;  // not from our worker
  if (!window_ || !shown_) return false;                // nobody could ask for another round
  failed_ = true;
  descriptionLabel_.text = config_->failureText;
  const RECT line = ui::ToRect(layout_.descriptionLabel);
  ::InvalidateRect(window_, &line, FALSE);
  return true;
}

void ProgressForm::TryAgain() {
  if (!failed_) return;
  failed_ = false;
  descriptionLabel_.text = NormalDescription();
  const RECT line = ui::ToRect(layout_.descriptionLabel);
  ::InvalidateRect(window_, &line, FALSE);
  onFirstShow_(*config_, display_);
}

}  // namespace ui
