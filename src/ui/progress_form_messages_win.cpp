// The progress window's messages, each handed to the member that answers it.
#include "ui/progress_form_win.h"

namespace ui {

namespace {

// WM_GETDPISCALEDSIZE (Windows 10 1703), which the headers for the Windows we target lack.
constexpr UINT kGetDpiScaledSizeMessage = 0x02E4;

}  // namespace

LRESULT CALLBACK ProgressForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE brings the form's pointer from the creation call; storing it in the window lets
  // the later messages find their form.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<ProgressForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that arrive before window_ is set, or after OnDestroyed has cleared it, get the
  // default handling, since the members work on window_.
  if (!form || !form->window_) return ::DefWindowProcW(window, message, wParam, lParam);
  return form->HandleMessage(message, wParam, lParam);
}

LRESULT ProgressForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Input comes first; keys that OnKeyDown declines go on to the default procedure below.
  if (HandleInput(message, wParam, lParam)) return 0;
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the double-buffered paint covers everything
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SETCURSOR:
      // TRUE keeps the hand cursor; otherwise the default procedure picks the cursor.
      if (LOWORD(lParam) == HTCLIENT && OnSetCursor()) return TRUE;
      break;
    case WM_MOVE:
      OnMoved();
      break;
    case WM_SHOWWINDOW:
      if (wParam) OnShown();
      break;
    case WM_CLOSE:
      // wParam tells the worker's closing request, kEndOfWorkClose, from a user's.
      OnClose(wParam);
      return 0;
    case WM_DESTROY:
      OnDestroyed();
      return 0;
    case kProgressMessage:
      OnProgress(wParam, lParam);
      return 0;
    case kDownloadStateMessage:
      OnDownloadState(wParam);
      return 0;
    case kWorkFailedMessage:
      return OnWorkFailed(lParam) ? 1 : 0;
    case kGetDpiScaledSizeMessage:
      // wParam is the new DPI, and the SIZE behind lParam is for the answer.
      return ScaledSize(static_cast<int32_t>(wParam), *reinterpret_cast<SIZE*>(lParam));
    case WM_DPICHANGED:
      OnDpiChanged(static_cast<int32_t>(HIWORD(wParam)), *reinterpret_cast<const RECT*>(lParam));
      return 0;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

// The application window's taskbar button follows the window.
void ProgressForm::OnMoved() {
  RECT r;
  ::GetWindowRect(window_, &r);
  application_.MoveTo(r.left, r.top);
}

void ProgressForm::OnDestroyed() {
  // Cleared first, so that ConfirmCancel, whose question may still be open, sees that the window
  // is gone and leaves it alone.
  window_ = nullptr;
  ::PostQuitMessage(0);
}

}  // namespace ui
