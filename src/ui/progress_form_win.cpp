#include "ui/progress_form_win.h"

#include <commctrl.h>

#include "platform/text_win.h"
#include "ui/rect_win.h"
#include "ui/window_dpi_win.h"

namespace ui {

namespace {

constexpr wchar_t kWindowClass[] = L"PdropProgressForm";
constexpr wchar_t kFontFace[] = L"SimSum";

platform::Font MakeFont(int height, bool bold) {
  // The texts are GBK: asking for the Chinese character set lets the platform's font
  // matching pick a face that has their glyphs.
  return platform::Font(::CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                                      kFontFace));
}

// An empty colour text leaves the label its default colour.
void SetColor(LabelStyle& label, const std::string& colorText) {
  if (colorText.empty()) return;
  label.hasColor = true;
  label.color = static_cast<COLORREF>(config::ColorFromText(colorText));
}

ui::Size SizeOf(const SkinBitmap& bitmap) { return {bitmap.width(), bitmap.height()}; }

void Place(HWND window, const ui::Rect& r) {
  const RECT edges = ui::ToRect(r);
  ::SetWindowPos(window, nullptr, edges.left, edges.top, edges.right - edges.left, edges.bottom - edges.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void RegisterWindowClass(HINSTANCE instance, WNDPROC windowProc) {
  WNDCLASSW wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hIcon = ProgramIcon(instance);
  wc.lpszClassName = kWindowClass;
  ::RegisterClassW(&wc);
}

}  // namespace

ProgressForm::ProgressForm(Application& application, std::unique_ptr<config::Configuration>&& config,
                           net::TimeBudget& fetchBudget, const ImageDecoderList& decoders, FirstShowHandler onFirstShow)
    : application_(application),
      config_(std::move(config)),
      display_(config_->progress),
      onFirstShow_(onFirstShow),
      commonControls_(L"comctl32.dll"),
      taskbar_(application.window()) {
  BuildWindow();
  ApplySkin(fetchBudget, decoders);
  ::SetWindowTextW(window_, platform::Widen(config_->caption).c_str());
}

ProgressForm::~ProgressForm() {
  if (window_) ::DestroyWindow(window_);
}

bool ProgressForm::Show() {
  if (!window_) return false;
  ::ShowWindow(window_, SW_SHOWNORMAL);
  if (!::IsWindowVisible(window_)) return false;
  shown_ = true;
  ::UpdateWindow(window_);
  // The show event starts the work; a window shown without one must not wait forever.
  if (!workerStarted_) OnShown();
  return true;
}

void ProgressForm::BuildWindow() {
  RegisterWindowClass(application_.instance(), WindowProc);
  const ui::Size size = ui::kDefaultWindowSize;
  const int left = (::GetSystemMetrics(SM_CXSCREEN) - size.width) >> 1;
  const int top = (::GetSystemMetrics(SM_CYSCREEN) - size.height) >> 1;
  window_ = ::CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, left, top,
                              size.width, size.height, application_.window(), nullptr, application_.instance(), this);
  display_.SendTo(window_);
  application_.SetMainForm(window_);
  // Made at 96-DPI size before its monitor is known; the frame is measured at the real one.
  dpi_ = WindowDpi(window_);
  ::SetWindowPos(window_, nullptr, 0, 0, ui::ScaleToDpi(size.width, dpi_), ui::ScaleToDpi(size.height, dpi_),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CreateProgressBar();
  StyleLabels();
  MakeFonts();
}

void ProgressForm::CreateProgressBar() {
  using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  if (auto init = commonControls_.Get<InitCommonControlsExFn>("InitCommonControlsEx")) {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_PROGRESS_CLASS};
    init(&icc);
  }
  progressBar_ = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 5, 5, 300, 20, window_, nullptr,
                                   application_.instance(), nullptr);
  ::SendMessageW(progressBar_, PBM_SETRANGE32, 0, 10000);
  ::SendMessageW(progressBar_, PBM_SETPOS, 0, 0);
}

// The labels' texts, alignments and colours; their fonts follow the scale.
void ProgressForm::StyleLabels() {
  link1Label_.text = config_->webLink1Text;
  link2Label_.text = config_->webLink2Text;
  for (LabelStyle* link : {&link1Label_, &link2Label_}) link->align = DT_RIGHT;
  SetColor(link1Label_, config_->webLink1Color);
  SetColor(link2Label_, config_->webLink2Color);

  captionLabel_.text = config_->caption;
  SetColor(captionLabel_, config_->CaptionColor);

  descriptionLabel_.text = NormalDescription();
  SetColor(descriptionLabel_, config_->descriptionColor);

  SetColor(progressLabel_, config_->ProgressColor);
}

// The fonts at the window's scale, so that text is drawn at the display's resolution.
void ProgressForm::MakeFonts() {
  linkFont_ = MakeFont(ui::ScaleToDpi(12, dpi_), false);
  captionFont_ = MakeFont(ui::ScaleToDpi(12, dpi_), true);
  textFont_ = MakeFont(ui::ScaleToDpi(13, dpi_), true);
  link1Label_.font = link2Label_.font = linkFont_.get();
  captionLabel_.font = captionFont_.get();
  descriptionLabel_.font = progressLabel_.font = textFont_.get();
}

void ProgressForm::ApplySkin(net::TimeBudget& fetchBudget, const ImageDecoderList& decoders) {
  FetchPictures(fetchBudget, decoders);
  LayoutControls();

  if (layout_.frameless) {
    // No caption bar, no border: the client area is exactly the background picture.
    // Children stay clipped so that painting the skin never flickers over the bar.
    ::SetWindowLongW(window_, GWL_STYLE, WS_CLIPCHILDREN);
    ::SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Place(window_, layout_.window);
}

void ProgressForm::FetchPictures(net::TimeBudget& fetchBudget, const ImageDecoderList& decoders) {
  const config::VouchedPictures& vouched = config_->vouchedPictures;
  pictures_.headerFetched = FetchSkinImage(config_->headerImg, headerBitmap_, fetchBudget, vouched, decoders);
  pictures_.header = SizeOf(headerBitmap_);
  pictures_.closeFetched = FetchSkinImage(config_->closeImg, closeBitmap_, fetchBudget, vouched, decoders);
  pictures_.close = SizeOf(closeBitmap_);
  FetchSkinImage(config_->backgroundImg, backgroundBitmap_, fetchBudget, vouched, decoders);
  pictures_.background = SizeOf(backgroundBitmap_);
}

// Places what the window does not paint itself and readies the pictures at the scale:
// once built, and again on each move to a monitor of another scale.
void ProgressForm::LayoutControls() {
  RECT client;
  ::GetClientRect(window_, &client);
  ui::PlatformMetrics metrics;
  metrics.dpi = dpi_;
  metrics.framedClientSize = {client.right, client.bottom};
  metrics.screenSize = {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  metrics.link1TextSize = TextSize(link1Label_);
  metrics.link2TextSize = TextSize(link2Label_);
  layout_ = ui::ComputeWindowLayout(*config_, pictures_, metrics);
  FitProgressLabel();

  Place(progressBar_, layout_.progressBar);
  headerBitmap_.ShowAt(layout_.headerArea.width, layout_.headerArea.height);
  if (layout_.frameless) backgroundBitmap_.ShowAt(layout_.clientSize.width, layout_.clientSize.height);
}

// The progress line fits itself to each new text; an empty one keeps the size it has.
void ProgressForm::FitProgressLabel() {
  if (progressLabel_.text.empty()) return;
  const ui::Size size = TextSize(progressLabel_);
  layout_.progressLabel.width = size.width;
  layout_.progressLabel.height = size.height;
}

void ProgressForm::OnDpiChanged(int32_t dpi, const RECT& suggested) {
  dpi_ = dpi;
  MakeFonts();
  ::SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  LayoutControls();
  ::InvalidateRect(window_, nullptr, FALSE);
}

// The size the window takes at another scale, asked before a move there: the background
// picture's, scaled as the layout scales it, so that the picture fills the window exactly.
// A framed window leaves it to the system, which scales client and frame.
bool ProgressForm::ScaledSize(int32_t dpi, SIZE& size) const {
  if (!layout_.frameless) return false;
  size.cx = ui::ScaleToDpi(pictures_.background.width, dpi);
  size.cy = ui::ScaleToDpi(pictures_.background.height, dpi);
  return true;
}

}  // namespace ui
