// The progress window: one real top-level window and the common progress bar; every
// other control is a rectangle that the window paints (double-buffered) and hit-tests.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "config/configuration.h"
#include "net/transfer_watch.h"
#include "platform/gdi_win.h"
#include "platform/system_library_win.h"
#include "ui/application_win.h"
#include "ui/image_decoders.h"
#include "ui/layout.h"
#include "ui/progress_display_win.h"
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
// the player asks for another round after one failed. The work reports to `display`,
// whose window it closes at the end.
using FirstShowHandler = void (*)(const config::Configuration& config, ProgressDisplay& display);

class ProgressForm {
 public:
  // Builds the window from the configuration, fetches and applies the skin, and sets
  // the title and the header's cursor. The window is not shown yet.
  // The pictures are fetched within what is left of `fetchBudget` and read by `decoders`.
  // `config` is taken over; by reference, so no caller holds an emptied pointer whose
  // destructor the compiler would copy in.
  ProgressForm(Application& application, std::unique_ptr<config::Configuration>&& config, net::TimeBudget& fetchBudget,
               const ImageDecoderList& decoders, FirstShowHandler onFirstShow);
  ~ProgressForm();
  ProgressForm(const ProgressForm&) = delete;
  ProgressForm& operator=(const ProgressForm&) = delete;

  HWND window() const { return window_; }
  const config::Configuration& config() const { return *config_; }
  // Where the work reports to the window.
  ProgressDisplay& display() { return display_; }

  // Shows the window; its first showing starts the installer worker. False when there is
  // no window on the screen (the system refused to create or show it): nothing started.
  [[nodiscard]] bool Show();
  // The work started, by a showing that the system reported although the window is not
  // on the screen; it then ends the program itself.
  [[nodiscard]] bool workStarted() const { return workerStarted_; }

 private:
  // Messages, each handed to the member that answers it.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnMoved();
  void OnDestroyed();

  // Construction, layout and scale.
  void BuildWindow();
  void CreateProgressBar();
  void StyleLabels();
  void MakeFonts();
  void ApplySkin(net::TimeBudget& fetchBudget, const ImageDecoderList& decoders);
  void FetchPictures(net::TimeBudget& fetchBudget, const ImageDecoderList& decoders);
  void LayoutControls();
  void FitProgressLabel();
  void OnDpiChanged(int32_t dpi, const RECT& suggested);
  [[nodiscard]] bool ScaledSize(int32_t dpi, SIZE& size) const;

  // Painting and measuring text.
  ui::Size TextSize(const LabelStyle& label) const;
  void Paint();
  void PaintContents(HDC dc, const RECT& dirty) const;
  void PaintLabel(HDC dc, const LabelStyle& label, const ui::Rect& bounds) const;

  // Mouse and keyboard.
  [[nodiscard]] bool HandleInput(UINT message, WPARAM wParam, LPARAM lParam);
  ui::WindowControl HitTest(POINT client) const;
  ui::WindowControl PressTarget(POINT client) const;
  void OnButtonDown(POINT client, bool leftButton);
  void OnLeftButtonUp(POINT client);
  [[nodiscard]] bool OnSetCursor();
  void Click(ui::WindowControl control);
  void BeginDrag();
  [[nodiscard]] bool OnKeyDown(WPARAM key);

  // Closing: the cancel question, and the closes that need none.
  void OnClose(WPARAM wParam);
  void ConfirmCancel();

  // The work the window shows.
  // The game's own title from its file, else the build's.
  const char* GameTitle() const;
  // The description line while nothing has failed.
  std::string NormalDescription() const;
  void OnShown();
  void OnProgress(WPARAM value, LPARAM line);
  void OnDownloadState(WPARAM state);
  [[nodiscard]] bool OnWorkFailed(LPARAM token);
  void TryAgain();

  Application& application_;
  std::unique_ptr<config::Configuration> config_;
  ProgressDisplay display_;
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
  platform::Font linkFont_, captionFont_, textFont_;
  ui::WindowControl pressed_ = ui::WindowControl::kNone;
  bool workerStarted_ = false;
  bool confirming_ = false;  // the cancel question is open
  bool failed_ = false;      // every attempt failed; nothing runs until the player asks again
  bool shown_ = false;       // the window made it to the screen
};

}  // namespace ui
