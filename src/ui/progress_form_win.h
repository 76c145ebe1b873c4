// The progress window: one real top-level window and the common progress bar; every
// other control is a rectangle that the window paints (double-buffered) and hit-tests.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "config/configuration.h"
#include "net/transfer_watch.h"
#include "platform/system_library_win.h"
#include "ui/application_win.h"
#include "ui/layout.h"
#include "ui/skin_win.h"
#include "ui/taskbar_progress_win.h"

namespace ui {

// How the window draws one of its labels; where is the layout's business.
struct LabelStyle {
  std::string text;
  HFONT font = nullptr;
  bool hasColor = false;
  COLORREF color = 0;
  UINT align = DT_LEFT;
};

// wParam of a close request that ends the work rather than cancelling it: the window
// closes without asking.
inline constexpr WPARAM kEndOfWorkClose = 0x454E44;

// Starts the work the window shows: at the window's first showing, and again each time
// the player asks for another round after one failed.
using FirstShowHandler = void (*)(const config::Configuration& config, HWND window);

class ProgressForm {
 public:
  // Builds the window from the configuration, fetches and applies the skin, and sets
  // the title and the header's cursor. The window is not shown yet.
  // The pictures are fetched within what is left of `fetchBudget`.
  ProgressForm(Application& application, std::unique_ptr<config::Configuration> config, net::TimeBudget& fetchBudget,
               FirstShowHandler onFirstShow);
  ~ProgressForm();
  ProgressForm(const ProgressForm&) = delete;
  ProgressForm& operator=(const ProgressForm&) = delete;

  HWND window() const { return window_; }
  const config::Configuration& config() const { return *config_; }

  // Shows the window; its first showing starts the installer worker. False when there is
  // no window on the screen (the system refused to create or show it): nothing started.
  bool Show();
  // The work started, by a showing that the system reported although the window is not
  // on the screen; it then ends the program itself.
  bool workStarted() const { return workerStarted_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void BuildWindow();
  void MakeFonts();
  void ApplySkin(net::TimeBudget& fetchBudget);
  void LayoutControls();
  void FitProgressLabel();
  ui::Size TextSize(const LabelStyle& label) const;
  void OnDpiChanged(int32_t dpi, const RECT& suggested);
  bool ScaledSize(int32_t dpi, SIZE& size) const;

  void Paint();
  void PaintLabel(HDC dc, const LabelStyle& label, const ui::Rect& bounds) const;

  ui::WindowControl HitTest(POINT client) const;
  ui::WindowControl PressTarget(POINT client) const;
  void OnButtonDown(POINT client, bool leftButton);
  void OnLeftButtonUp(POINT client);
  bool OnSetCursor();
  void Click(ui::WindowControl control);
  void BeginDrag();

  void OnClose(WPARAM wParam);
  void ConfirmCancel();
  // The game's own title from its file, else the build's.
  const char* GameTitle() const;
  void OnShown();
  void OnProgress(WPARAM value, LPARAM line);
  void OnDownloadState(WPARAM state);
  bool OnWorkFailed(LPARAM token);
  void TryAgain();
  bool OnKeyDown(WPARAM key);

  Application& application_;
  std::unique_ptr<config::Configuration> config_;
  FirstShowHandler onFirstShow_;
  platform::SystemLibrary commonControls_;
  TaskbarProgress taskbar_;

  HWND window_ = nullptr;
  HWND progressBar_ = nullptr;
  int32_t dpi_ = ui::kBaseDpi;  // of the window's monitor
  ui::SkinPictures pictures_;   // what the fetches gave, for laying out again at a new scale
  ui::WindowLayout layout_;
  LabelStyle captionLabel_, descriptionLabel_, progressLabel_, link1Label_, link2Label_;
  SkinBitmap headerBitmap_, backgroundBitmap_, closeBitmap_;
  HFONT linkFont_ = nullptr, captionFont_ = nullptr, textFont_ = nullptr;
  ui::WindowControl pressed_ = ui::WindowControl::kNone;
  bool workerStarted_ = false;
  bool confirming_ = false;  // the cancel question is open
  bool failed_ = false;      // every attempt failed; nothing runs until the player asks again
  bool shown_ = false;       // the window made it to the screen
};

}  // namespace ui
