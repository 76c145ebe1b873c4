// Closing the progress window: the cancel question, and the closes that need none.
#include "ui/progress_form_win.h"

#include "config/template_format.h"
#include "platform/text_win.h"

namespace ui {

namespace {

constexpr char kCancelQuestion[] = "真的要取消下载%s吗？";

}  // namespace

void ProgressForm::OnClose(WPARAM wParam) {
  // The worker's own close request at the end of its work is not a cancellation.
  if (wParam == kEndOfWorkClose) {
    ::DestroyWindow(window_);
    return;
  }
  // Nothing runs after a failed round, so there is nothing to cancel.
  if (failed_ && !confirming_) {
    ::DestroyWindow(window_);
    return;
  }
  // A second request while the question is open (the taskbar button closed again) is
  // answered by the open question.
  if (!confirming_) ConfirmCancel();
}

void ProgressForm::ConfirmCancel() {
  confirming_ = true;
  ::ShowWindow(window_, SW_HIDE);
  const std::string question = config::FormatTemplate(kCancelQuestion, {GameTitle()});
  const int answer = ::MessageBoxW(nullptr, platform::Widen(question).c_str(),
                                   platform::Widen(application_.caption()).c_str(), MB_YESNO | MB_ICONQUESTION);
  confirming_ = false;
  if (!window_) return;  // the work ended while the question was open
  if (answer == IDYES) {
    ::DestroyWindow(window_);
    return;
  }
  application_.Restore();  // the question may have come from the minimised taskbar button
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
}

}  // namespace ui
