// The application object: an invisible top-level window that carries the program's
// caption in the taskbar and owns the progress window, so that minimising it hides the
// progress window, restoring it brings the progress window back and closing it asks the
// progress window's cancel question.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

// The program's own icon, or the system's application icon where it has none.
HICON ProgramIcon(HINSTANCE instance);

class Application {
 public:
  Application(HINSTANCE instance, const char* caption);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  HINSTANCE instance() const { return instance_; }
  // The native window is made when first needed: the quiet path ends before that and
  // so never pays for a window.
  HWND window();
  const std::string& caption() const { return caption_; }

  // The window that is hidden while the application is minimised and shown again
  // when it is restored.
  void SetMainForm(HWND form);

  // Shows the zero-sized application window (its taskbar button) at `left`, `top`.
  void ShowAt(int left, int top);
  void MoveTo(int left, int top);
  void Minimize();
  // Brings a minimised application back, and the main form with it.
  void Restore();

  // Runs the message loop until a quit message arrives.
  void Run();

  // Brings the window of another run of this program in the session to the front, its
  // taskbar button restored. False when that run shows none (its quiet path runs).
  [[nodiscard]] static bool BringOtherRunToFront();

 private:
  void CreateNativeWindow();

  HINSTANCE instance_;
  std::string caption_;
  HWND window_ = nullptr;
};

}  // namespace ui
