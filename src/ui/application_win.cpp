#include "ui/application_win.h"

#include "platform/text_win.h"

namespace ui {

namespace {

constexpr wchar_t kWindowClass[] = L"PdropApplication";

LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND form = reinterpret_cast<HWND>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_SIZE:
      // The main form goes and comes with the application window. The system hides owned
      // pop-ups of a minimised owner by itself, but not every owned window on every
      // platform, so the application does it explicitly.
      if (form && wParam == SIZE_MINIMIZED) ::ShowWindow(form, SW_HIDE);
      if (form && wParam == SIZE_RESTORED && !::IsWindowVisible(form)) ::ShowWindow(form, SW_SHOW);
      break;
    case WM_CLOSE:
      // Closing the taskbar button is a close request like any other: the form asks
      // first. Left to the default, it would destroy the form with its owner at once.
      if (!form) break;
      ::PostMessageW(form, WM_CLOSE, 0, 0);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;  // the session's end is never held up by a question
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

Application::Application(HINSTANCE instance, const char* caption) : instance_(instance), caption_(caption) {}

HWND Application::window() {
  if (!window_) CreateNativeWindow();
  return window_;
}

HICON ProgramIcon(HINSTANCE instance) {
  // The publisher's icon (resource 1) on the taskbar button and in the frame, as in Explorer.
  HICON icon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  return icon ? icon : ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
}

void Application::CreateNativeWindow() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ApplicationProc;
  wc.hInstance = instance_;
  wc.lpszClassName = kWindowClass;
  wc.hIcon = ProgramIcon(instance_);
  ::RegisterClassW(&wc);
  window_ = ::CreateWindowExW(0, kWindowClass, platform::Widen(caption_).c_str(),
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr, nullptr,
                              instance_, nullptr);
}

Application::~Application() {
  if (window_) ::DestroyWindow(window_);
}

void Application::SetMainForm(HWND form) {
  ::SetWindowLongPtrW(window(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
}

void Application::ShowAt(int left, int top) {
  MoveTo(left, top);
  ::ShowWindow(window(), SW_SHOWNOACTIVATE);
}

void Application::MoveTo(int left, int top) {
  ::SetWindowPos(window(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Application::Minimize() { ::ShowWindow(window(), SW_SHOWMINNOACTIVE); }

void Application::Restore() {
  if (::IsIconic(window())) ::ShowWindow(window(), SW_SHOWNOACTIVATE);
}

bool Application::BringOtherRunToFront() {
  HWND other = ::FindWindowW(kWindowClass, nullptr);
  if (!other) return false;
  if (::IsIconic(other)) ::ShowWindow(other, SW_RESTORE);  // its form comes back with it
  // The form, or the cancel question when that is open.
  ::SetForegroundWindow(::GetLastActivePopup(other));
  return true;
}

void Application::Run() {
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace ui
