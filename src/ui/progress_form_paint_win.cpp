// The progress window's painting and the measuring of its texts.
#include "ui/progress_form_win.h"

#include "platform/gdi_win.h"
#include "platform/text_win.h"
#include "ui/rect_win.h"

namespace ui {

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

void FillWhite(HDC dc, const RECT& area) {
  const platform::Brush white(::CreateSolidBrush(kWhite));
  ::FillRect(dc, &area, white.get());
}

}  // namespace

ui::Size ProgressForm::TextSize(const LabelStyle& label) const {
  const platform::WindowDc dc(window_);
  const platform::SelectedObject font(dc.get(), label.font);
  SIZE size = {};
  const std::wstring text = platform::Widen(label.text);
  ::GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
  return {size.cx, size.cy};
}

void ProgressForm::Paint() {
  const platform::PaintDc screen(window_);
  // Composed off-screen, and only as much as needs repainting: a progress update
  // repaints just its line.
  const RECT& dirty = screen.dirty();
  const int width = dirty.right - dirty.left, height = dirty.bottom - dirty.top;
  const platform::MemoryDc dc(::CreateCompatibleDC(screen.get()));
  const platform::Bitmap buffer(::CreateCompatibleBitmap(screen.get(), width, height));
  const platform::SelectedObject drawInto(dc.get(), buffer.get());
  ::SetViewportOrgEx(dc.get(), -dirty.left, -dirty.top, nullptr);
  PaintContents(dc.get(), dirty);
  ::BitBlt(screen.get(), dirty.left, dirty.top, width, height, dc.get(), dirty.left, dirty.top, SRCCOPY);
}

void ProgressForm::PaintContents(HDC dc, const RECT& dirty) const {
  FillWhite(dc, dirty);
  RECT client;
  ::GetClientRect(window_, &client);
  backgroundBitmap_.Draw(dc, client);
  // The header picture is cut to its area, as a child paint box would cut it.
  if (!layout_.headerHidden) headerBitmap_.Draw(dc, ui::ToRect(layout_.headerArea));
  ::SetBkMode(dc, TRANSPARENT);
  PaintLabel(dc, link1Label_, layout_.link1Label);
  PaintLabel(dc, link2Label_, layout_.link2Label);
  PaintLabel(dc, captionLabel_, layout_.captionLabel);
  PaintLabel(dc, descriptionLabel_, layout_.descriptionLabel);
  PaintLabel(dc, progressLabel_, layout_.progressLabel);
}

void ProgressForm::PaintLabel(HDC dc, const LabelStyle& label, const ui::Rect& bounds) const {
  if (label.text.empty()) return;
  const platform::SelectedObject font(dc, label.font);
  ::SetTextColor(dc, label.hasColor ? label.color : ::GetSysColor(COLOR_WINDOWTEXT));
  RECT r = ui::ToRect(bounds);
  const std::wstring text = platform::Widen(label.text);
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, label.align | DT_SINGLELINE | DT_NOPREFIX | DT_TOP);
}

}  // namespace ui
