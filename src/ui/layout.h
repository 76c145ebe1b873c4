// Where the progress window and its controls stand, computed once from the configuration,
// the skin pictures and a few platform metrics. The same steps, in the same order, as the
// window's construction: create the controls, size them from the pictures, then place them
// from the configuration's position keys.
#pragma once

#include <cstdint>

namespace config {
class Configuration;
}  // namespace config

namespace ui {

struct Size {
  int32_t width = 0;
  int32_t height = 0;
};

// Sizes are never negative: like the platform's windows, a negative size becomes 0.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;

  int64_t Right() const { return static_cast<int64_t>(left) + width; }
  int64_t Bottom() const { return static_cast<int64_t>(top) + height; }
  [[nodiscard]] bool Contains(int32_t x, int32_t y) const {
    return x >= left && x < Right() && y >= top && y < Bottom();
  }
};

// A rectangle by its four edges, as the platform's drawing calls take it. The far edges
// are clamped to the 32-bit range: a control that the configuration places near 2^31
// must not wrap around to the far left.
struct Edges {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

Edges EdgesOf(const Rect& rect);

inline constexpr Size kDefaultWindowSize{400, 200};

// The configuration's places, sizes and fonts are in pixels of a 96-DPI display; the
// window multiplies them by its monitor's scale.
inline constexpr int32_t kBaseDpi = 96;

// A 96-DPI length or coordinate in pixels at `dpi`, rounded to the nearest (halves away
// from 0, as MulDiv rounds) and clamped to 32 bits.
int32_t ScaleToDpi(int64_t value, int32_t dpi);

// What the three picture fetches gave. A size is the decoded picture's, 0 x 0 when the
// body could not be decoded or nothing was fetched.
struct SkinPictures {
  bool headerFetched = false;
  Size header;
  bool closeFetched = false;
  Size close;
  Size background;  // only its size counts, fetched or not
};

// Measured by the platform, in pixels at `dpi`.
struct PlatformMetrics {
  int32_t dpi = kBaseDpi;  // the window's monitor
  Size framedClientSize;   // the client area of the default framed window at that scale
  Size screenSize;
  Size link1TextSize;  // each link's text extent in the link font at that scale
  Size link2TextSize;
};

// Control positions are client coordinates; `window` is the outer bounds on the screen.
// All of it is in pixels at the metrics' DPI: each control's edges are its 96-DPI edges
// times the scale, so controls that meet at 96 DPI still meet.
struct WindowLayout {
  Rect window;
  bool frameless = false;  // the background picture replaced the frame
  Size clientSize;
  Rect headerArea;
  bool headerHidden = false;  // no header picture: hidden, but its bounds still anchor the text
  Rect closeButton;
  Rect minimizeButton;
  Rect captionLabel;
  Rect progressBar;
  Rect descriptionLabel;
  Rect progressLabel;
  Rect link1Label;
  Rect link2Label;
};

WindowLayout ComputeWindowLayout(const config::Configuration& config, const SkinPictures& pictures,
                                 const PlatformMetrics& metrics);

// The painted controls that take the mouse, in the platform's stacking order (the first
// created is on top). The progress bar is a real control of its own and takes its own
// mouse input; it is listed so that a point on it never counts as the free area.
enum class WindowControl {
  kNone,  // the window's free client area
  kHeaderArea,
  kCloseButton,
  kMinimizeButton,
  kLink1,
  kLink2,
  kCaption,
  kProgressBar,
  kDescription,
  kProgressLabel,
};

// The control under a client point; a hidden header area is not there.
WindowControl HitTestControls(const WindowLayout& layout, int32_t x, int32_t y);

// Whether the control shows the hand cursor: the hot spots and both links always (a link
// without an address too), the header area only when it has an address to open.
[[nodiscard]] bool ShowsHandCursor(WindowControl control, const config::Configuration& config);

// The close area of the configuration, all four bounds inclusive: closeX <= x <=
// closeX + closeW and closeY <= y <= closeY + closeH, each bound times the scale.
[[nodiscard]] bool IsInCloseArea(const config::Configuration& config, int32_t x, int32_t y, int32_t dpi = kBaseDpi);

}  // namespace ui
