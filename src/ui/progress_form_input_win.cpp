// The progress window's mouse and keyboard: hot spots, links, dragging and keys.
#include "ui/progress_form_win.h"

#include <windowsx.h>

#include "install/browser/browser_win.h"

namespace ui {

// The mouse's presses and the keyboard's keys; true when handled, which is answered with 0.
bool ProgressForm::HandleInput(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    // The class asks for double clicks, so a quick second press arrives as one: it is a
    // press like any other.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      OnButtonDown(at, message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK);
      return true;
    case WM_LBUTTONUP:
      OnLeftButtonUp(at);
      return true;
    case WM_KEYDOWN:
      return OnKeyDown(wParam);
  }
  return false;
}

ui::WindowControl ProgressForm::HitTest(POINT p) const { return ui::HitTestControls(layout_, p.x, p.y); }

// After a failed round the whole free area is the description line's "try again": one
// click anywhere but a hot spot or a link, not a hunt for the line.
ui::WindowControl ProgressForm::PressTarget(POINT p) const {
  const ui::WindowControl hit = HitTest(p);
  const bool free = hit == ui::WindowControl::kNone || hit == ui::WindowControl::kCaption;
  if (failed_ && free && !ui::IsInCloseArea(*config_, p.x, p.y)) return ui::WindowControl::kDescription;
  return hit;
}

void ProgressForm::OnButtonDown(POINT client, bool leftButton) {
  const ui::WindowControl hit = PressTarget(client);
  if (hit == ui::WindowControl::kNone || hit == ui::WindowControl::kCaption) {
    BeginDrag();
    return;
  }
  if (leftButton) {
    pressed_ = hit;
    ::SetCapture(window_);
  }
}

void ProgressForm::BeginDrag() {
  // The system then moves the window as if its caption bar had been grabbed.
  ::ReleaseCapture();
  ::SendMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void ProgressForm::OnLeftButtonUp(POINT client) {
  const ui::WindowControl hit = PressTarget(client);
  if (pressed_ != ui::WindowControl::kNone) {
    const ui::WindowControl pressed = pressed_;
    pressed_ = ui::WindowControl::kNone;
    ::ReleaseCapture();
    if (hit == pressed) Click(hit);
    return;
  }
  if (hit == ui::WindowControl::kNone && ui::IsInCloseArea(*config_, client.x, client.y, dpi_)) {
    ::PostMessageW(window_, WM_CLOSE, 0, 0);
  }
}

bool ProgressForm::OnSetCursor() {
  POINT p;
  ::GetCursorPos(&p);
  ::ScreenToClient(window_, &p);
  if (!ui::ShowsHandCursor(HitTest(p), *config_)) return false;
  ::SetCursor(::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
  return true;
}

void ProgressForm::Click(ui::WindowControl control) {
  switch (control) {
    case ui::WindowControl::kCloseButton:
      ::PostMessageW(window_, WM_CLOSE, 0, 0);
      break;
    case ui::WindowControl::kMinimizeButton:
      application_.Minimize();
      break;
    case ui::WindowControl::kHeaderArea:
      if (!config_->headerurl.empty()) install::OpenUrl(config_->headerurl);
      break;
    case ui::WindowControl::kLink1:
      if (!config_->webLink1URL.empty()) install::OpenUrl(config_->webLink1URL);
      break;
    case ui::WindowControl::kLink2:
      if (!config_->webLink2URL.empty()) install::OpenUrl(config_->webLink2URL);
      break;
    case ui::WindowControl::kDescription:
      TryAgain();
      break;
    default:
      break;
  }
}

// Esc is the keyboard's close button. While a download runs Enter has no action: a
// player typing into a game it covered must not set anything off. After a failed round
// it is the keyboard's "try again".
bool ProgressForm::OnKeyDown(WPARAM key) {
  if (key == VK_ESCAPE) {
    ::PostMessageW(window_, WM_CLOSE, 0, 0);
    return true;
  }
  if (key != VK_RETURN) return false;
  TryAgain();
  return true;
}

}  // namespace ui
