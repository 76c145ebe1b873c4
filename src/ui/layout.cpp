#include "ui/layout.h"

#include <algorithm>
#include <limits>

#include "config/configuration.h"
#include "platform/wide_division.h"

namespace ui {
namespace {

constexpr int32_t kControlMargin = 5;
// The sizes that the platform's controls have when they are created.
constexpr Size kLabelCreated{64, 22};
constexpr Size kPaintBoxCreated{64, 64};
constexpr Size kProgressBarCreated{300, 20};

int32_t Saturated(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// `value` pixels at 96 DPI in pixels at `dpi`, halves away from 0; not yet clamped, so
// that a far edge keeps its distance to the near one. Kept out of line, as the next one:
// inlined at every use, the 64-bit steps cost the 32-bit exe half a kilobyte.
[[gnu::noinline]] int64_t Scaled(int64_t value, int32_t dpi) {
  const int64_t product = value * dpi;
  return platform::DivideWideSigned(product >= 0 ? product + kBaseDpi / 2 : product - kBaseDpi / 2, kBaseDpi);
}

// Measured pixels at `dpi` back in 96-DPI pixels: to the nearest, or up, so that what a
// text needs is never cut on the way back.
[[gnu::noinline]] int32_t Unscaled(int32_t value, int32_t dpi, bool up) {
  return static_cast<int32_t>(
      platform::DivideWideSigned(static_cast<int64_t>(value) * kBaseDpi + (up ? dpi - 1 : dpi / 2), dpi));
}

// The parameter is 64-bit so that callers can pass an unchecked difference: a header 4 wide less
// 10 arrives as -6 and becomes 0.
void SetWidth(Rect& rect, int64_t width) { rect.width = Saturated(std::max<int64_t>(width, 0)); }
void SetHeight(Rect& rect, int64_t height) { rect.height = Saturated(std::max<int64_t>(height, 0)); }

Rect Created(Size size) { return {kControlMargin, kControlMargin, size.width, size.height}; }

// Top := the previous control's bottom plus the margin; the left is not changed.
void PlaceBelow(Rect& control, const Rect& previous) { control.top = Saturated(previous.Bottom() + kControlMargin); }

// Keys that count only when greater than 0.
void ApplyPositiveLeft(Rect& control, int32_t key) {
  if (key > 0) control.left = key;
}
void ApplyPositiveTop(Rect& control, int32_t key) {
  if (key > 0) control.top = key;
}

// Position always; a size of 0 keeps the current width or height.
void ApplyBounds(Rect& control, int32_t x, int32_t y, int32_t width, int32_t height) {
  control.left = x;
  control.top = y;
  // Only 0 means keep; a negative size passes the test and SetWidth makes it 0, which leaves the
  // control empty.
  if (width != 0) SetWidth(control, width);
  if (height != 0) SetHeight(control, height);
}

// (screen - window) / 2 rounded toward minus infinity, as an arithmetic right shift does.
int32_t CenteredStart(int32_t screen, int32_t window) {
  const int64_t space = static_cast<int64_t>(screen) - window;
  // Plain division would round a negative half toward zero. For screen 300 and window 401, space
  // is -101 and -((101 + 1) / 2) gives -51, where -101 / 2 would give -50.
  return Saturated(space >= 0 ? space / 2 : -((-space + 1) / 2));
}

// A web link: placed below `previous`, sized to its text.
Rect LinkBelow(const Rect& previous, Size text) {
  Rect link = Created(kLabelCreated);
  PlaceBelow(link, previous);
  SetWidth(link, text.width);
  SetHeight(link, text.height);
  return link;
}

// The description and the progress line: placed below `previous`, left 5, 286 x 20.
Rect TextLineBelow(const Rect& previous) {
  Rect line = Created(kLabelCreated);
  PlaceBelow(line, previous);
  line.left = 5;
  SetWidth(line, 286);
  SetHeight(line, 20);
  return line;
}

void BuildControls(WindowLayout& layout, const PlatformMetrics& metrics) {
  layout.window = {CenteredStart(metrics.screenSize.width, kDefaultWindowSize.width),
                   CenteredStart(metrics.screenSize.height, kDefaultWindowSize.height), kDefaultWindowSize.width,
                   kDefaultWindowSize.height};
  layout.clientSize = metrics.framedClientSize;

  layout.headerArea = Created(kPaintBoxCreated);
  layout.headerArea.left = 0;
  layout.headerArea.top = 25;
  SetHeight(layout.headerArea, 80);
  layout.closeButton = Created(kPaintBoxCreated);
  layout.minimizeButton = Created(kPaintBoxCreated);

  layout.link1Label = LinkBelow(layout.minimizeButton, metrics.link1TextSize);
  layout.link2Label = LinkBelow(layout.link1Label, metrics.link2TextSize);

  layout.captionLabel = Created(kLabelCreated);
  layout.captionLabel.left = 5;
  layout.captionLabel.top = 5;
  SetHeight(layout.captionLabel, 20);

  layout.progressBar = Created(kProgressBarCreated);
  PlaceBelow(layout.progressBar, layout.captionLabel);
  layout.progressBar.left = 5;

  layout.descriptionLabel = TextLineBelow(layout.progressBar);
  layout.progressLabel = TextLineBelow(layout.descriptionLabel);
}

void ApplyPictures(WindowLayout& layout, const SkinPictures& pictures) {
  // A picture that was fetched but not decoded has width 0 and also hides the header; the area
  // then keeps its 64 x 80 size.
  if (pictures.headerFetched && pictures.header.width != 0) {
    SetHeight(layout.headerArea, pictures.header.height);
    SetWidth(layout.headerArea, pictures.header.width);
  } else {
    layout.headerHidden = true;
  }
  if (pictures.closeFetched) {  // even when undecodable, and so 0 x 0
    SetHeight(layout.closeButton, pictures.close.height);
    SetWidth(layout.closeButton, pictures.close.width);
  }
  if (pictures.background.width > 0) {  // the frame goes; the corner stays where it was centred
    SetWidth(layout.window, pictures.background.width);
    SetHeight(layout.window, pictures.background.height);
    layout.frameless = true;
    // Without a frame the client area is the whole window; LayoutControls sizes the caption from
    // this.
    layout.clientSize = {layout.window.width, layout.window.height};
  }
}

// The header area, the close button, the caption and the links where the configuration's
// position keys put them.
void ApplyPositionKeys(WindowLayout& layout, const config::Configuration& config) {
  Rect& header = layout.headerArea;
  header.top = 28;
  ApplyPositiveLeft(header, config.imgHeaderX);
  ApplyPositiveTop(header, config.imgHeaderY);
  ApplyPositiveLeft(layout.closeButton, config.imgCloseX);
  ApplyPositiveTop(layout.closeButton, config.imgCloseY);

  SetWidth(layout.captionLabel, static_cast<int64_t>(layout.clientSize.width) - 10);
  ApplyPositiveLeft(layout.captionLabel, config.captionX);
  ApplyPositiveTop(layout.captionLabel, config.captionY);
  ApplyPositiveLeft(layout.link1Label, config.webLink1X);
  ApplyPositiveTop(layout.link1Label, config.webLink1Y);
  ApplyPositiveLeft(layout.link2Label, config.webLink2X);
  ApplyPositiveTop(layout.link2Label, config.webLink2Y);
}

// The text block hangs under the header area, indented 5, as wide as it less 10.
void HangTextBlockUnderHeader(WindowLayout& layout) {
  const Rect& header = layout.headerArea;
  Rect& description = layout.descriptionLabel;
  Rect& bar = layout.progressBar;
  description.left = Saturated(static_cast<int64_t>(header.left) + 5);
  description.top = Saturated(header.Bottom() + 5);
  bar.left = Saturated(static_cast<int64_t>(header.left) + 5);
  SetWidth(bar, static_cast<int64_t>(header.width) - 10);
  bar.top = Saturated(description.Bottom() + 5);
  SetWidth(description, bar.width);
  SetWidth(layout.progressLabel, bar.width);
  layout.progressLabel.left = bar.left;
  layout.progressLabel.top = Saturated(bar.Bottom() + 5);
}

void LayoutControls(WindowLayout& layout, const config::Configuration& config) {
  ApplyPositionKeys(layout, config);
  HangTextBlockUnderHeader(layout);
  ApplyBounds(layout.closeButton, config.closeX, config.closeY, config.closeW, config.closeH);
  ApplyBounds(layout.minimizeButton, config.minimizeX, config.minimizeY, config.minimizeW, config.minimizeH);
}

// By its edges, so that neighbours at 96 DPI stay neighbours.
Rect ScaledRect(const Rect& rect, int32_t dpi) {
  Rect scaled{Saturated(Scaled(rect.left, dpi)), Saturated(Scaled(rect.top, dpi)), 0, 0};
  SetWidth(scaled, Scaled(rect.Right(), dpi) - Scaled(rect.left, dpi));
  SetHeight(scaled, Scaled(rect.Bottom(), dpi) - Scaled(rect.top, dpi));
  return scaled;
}

// The 96-DPI layout at the metrics' scale. The window is centred as the 400 x 200 window
// of that scale is; the links keep the size their text measured, not a size rounded
// through 96 DPI and back.
WindowLayout ScaledLayout(const WindowLayout& base, const PlatformMetrics& metrics) {
  const int32_t dpi = metrics.dpi;
  WindowLayout layout = base;
  layout.window.width = ScaleToDpi(base.window.width, dpi);
  layout.window.height = ScaleToDpi(base.window.height, dpi);
  layout.window.left = CenteredStart(metrics.screenSize.width, ScaleToDpi(kDefaultWindowSize.width, dpi));
  layout.window.top = CenteredStart(metrics.screenSize.height, ScaleToDpi(kDefaultWindowSize.height, dpi));
  layout.clientSize = base.frameless ? Size{layout.window.width, layout.window.height} : metrics.framedClientSize;
  for (Rect WindowLayout::*control :
       {&WindowLayout::headerArea, &WindowLayout::closeButton, &WindowLayout::minimizeButton,
        &WindowLayout::captionLabel, &WindowLayout::progressBar, &WindowLayout::descriptionLabel,
        &WindowLayout::progressLabel, &WindowLayout::link1Label, &WindowLayout::link2Label}) {
    layout.*control = ScaledRect(base.*control, dpi);
  }
  SetWidth(layout.link1Label, metrics.link1TextSize.width);
  SetHeight(layout.link1Label, metrics.link1TextSize.height);
  SetWidth(layout.link2Label, metrics.link2TextSize.width);
  SetHeight(layout.link2Label, metrics.link2TextSize.height);
  return layout;
}

}  // namespace

int32_t ScaleToDpi(int64_t value, int32_t dpi) { return Saturated(Scaled(value, dpi)); }

Edges EdgesOf(const Rect& rect) { return {rect.left, rect.top, Saturated(rect.Right()), Saturated(rect.Bottom())}; }

WindowLayout ComputeWindowLayout(const config::Configuration& config, const SkinPictures& pictures,
                                 const PlatformMetrics& measured) {
  PlatformMetrics metrics = measured;
  if (metrics.dpi <= 0) metrics.dpi = kBaseDpi;
  // Laid out at 96 DPI, where the configuration's numbers are meant, then scaled. Of
  // what was measured, that layout uses only the client's width (the caption's) and the
  // links' heights (the second stands below the first); the rest is taken as measured.
  PlatformMetrics base = metrics;
  base.framedClientSize.width = Unscaled(metrics.framedClientSize.width, metrics.dpi, false);
  base.link1TextSize.height = Unscaled(metrics.link1TextSize.height, metrics.dpi, true);
  base.link2TextSize.height = Unscaled(metrics.link2TextSize.height, metrics.dpi, true);
  WindowLayout layout;
  BuildControls(layout, base);
  ApplyPictures(layout, pictures);
  LayoutControls(layout, config);
  return ScaledLayout(layout, metrics);
}

WindowControl HitTestControls(const WindowLayout& layout, int32_t x, int32_t y) {
  const struct {
    WindowControl control;
    const Rect& bounds;
  } stacking[] = {
      {WindowControl::kHeaderArea, layout.headerArea},
      {WindowControl::kCloseButton, layout.closeButton},
      {WindowControl::kMinimizeButton, layout.minimizeButton},
      {WindowControl::kLink1, layout.link1Label},
      {WindowControl::kLink2, layout.link2Label},
      {WindowControl::kCaption, layout.captionLabel},
      {WindowControl::kProgressBar, layout.progressBar},
      {WindowControl::kDescription, layout.descriptionLabel},
      {WindowControl::kProgressLabel, layout.progressLabel},
  };
  // The first match wins, so where controls overlap the earlier entry takes the point; a hidden
  // header is skipped and the point falls through to whatever lies beneath it.
  for (const auto& entry : stacking) {
    if (entry.control == WindowControl::kHeaderArea && layout.headerHidden) continue;
    if (entry.bounds.Contains(x, y)) return entry.control;
  }
  return WindowControl::kNone;
}

bool ShowsHandCursor(WindowControl control, const config::Configuration& config) {
  switch (control) {
    case WindowControl::kHeaderArea:
      return !config.headerurl.empty();
    case WindowControl::kCloseButton:
    case WindowControl::kMinimizeButton:
    case WindowControl::kLink1:
    case WindowControl::kLink2:
      return true;
    default:
      return false;
  }
}

bool IsInCloseArea(const config::Configuration& config, int32_t x, int32_t y, int32_t dpi) {
  const int64_t left = Scaled(config.closeX, dpi);
  const int64_t top = Scaled(config.closeY, dpi);
  const int64_t right = Scaled(static_cast<int64_t>(config.closeX) + config.closeW, dpi);
  const int64_t bottom = Scaled(static_cast<int64_t>(config.closeY) + config.closeH, dpi);
  return left <= x && x <= right && top <= y && y <= bottom;
}

}  // namespace ui
