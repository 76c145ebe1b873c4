#include "ui/progress_form_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include "build_settings.h"
#include "config/template_format.h"
#include "install/browser/browser_win.h"
#include "platform/text_win.h"
#include "ui/progress_display_win.h"
#include "ui/progress_math.h"
#include "ui/window_dpi_win.h"

namespace ui {

namespace {

constexpr wchar_t kWindowClass[] = L"PdropProgressForm";
constexpr char kCancelQuestion[] = "真的要取消下载%s吗？";
constexpr wchar_t kFontFace[] = L"SimSum";
constexpr COLORREF kWhite = RGB(255, 255, 255);
// WM_GETDPISCALEDSIZE (Windows 10 1703), which the headers for the Windows we target lack.
constexpr UINT kGetDpiScaledSizeMessage = 0x02E4;

HFONT MakeFont(int height, bool bold) {
  // The texts are GBK: asking for the Chinese character set lets the platform's font
  // matching pick a face that has their glyphs.
  return ::CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, kFontFace);
}

// An empty colour text leaves the label its default colour.
void SetColor(LabelStyle& label, const std::string& colorText) {
  if (colorText.empty()) return;
  label.hasColor = true;
  label.color = static_cast<COLORREF>(config::ColorFromText(colorText));
}

// The game's own title where its configuration file names one, else the build's.
const char* GameTitleOf(const config::Configuration& config) {
  return config.gameTitle.empty() ? build::kGameTitle : config.gameTitle.c_str();
}

std::string NormalDescription(const config::Configuration& config) {
  return config::FormatTemplate(config.description, {GameTitleOf(config)});
}

ui::Size SizeOf(const SkinBitmap& bitmap) { return {bitmap.width(), bitmap.height()}; }

// Positions from the configuration may lie anywhere in 32 bits: every rectangle is built
// from the layout's clamped edges, never by adding a width to a left in `int`.
RECT ToRect(const ui::Rect& r) {
  const ui::Edges edges = ui::EdgesOf(r);
  return {edges.left, edges.top, edges.right, edges.bottom};
}

void Place(HWND window, const ui::Rect& r) {
  const RECT edges = ToRect(r);
  ::SetWindowPos(window, nullptr, edges.left, edges.top, edges.right - edges.left, edges.bottom - edges.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

ProgressForm::ProgressForm(Application& application, std::unique_ptr<config::Configuration> config,
                           net::TimeBudget& fetchBudget, FirstShowHandler onFirstShow)
    : application_(application),
      config_(std::move(config)),
      onFirstShow_(onFirstShow),
      commonControls_(L"comctl32.dll"),
      taskbar_(application.window()) {
  BuildWindow();
  ApplySkin(fetchBudget);
  ::SetWindowTextW(window_, platform::Widen(config_->caption).c_str());
}

ProgressForm::~ProgressForm() {
  if (window_) ::DestroyWindow(window_);
  for (HFONT font : {linkFont_, captionFont_, textFont_}) {
    if (font) ::DeleteObject(font);
  }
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

// ---- construction ------------------------------------------------------------------

void ProgressForm::BuildWindow() {
  WNDCLASSW wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = application_.instance();
  wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hIcon = ProgramIcon(application_.instance());
  wc.lpszClassName = kWindowClass;
  ::RegisterClassW(&wc);

  const ui::Size size = ui::kDefaultWindowSize;
  const int left = (::GetSystemMetrics(SM_CXSCREEN) - size.width) >> 1;
  const int top = (::GetSystemMetrics(SM_CYSCREEN) - size.height) >> 1;
  window_ = ::CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                              left, top, size.width, size.height, application_.window(), nullptr,
                              application_.instance(), this);
  PublishProgressWindow(window_, &config_->progress);
  application_.SetMainForm(window_);
  // Made at 96-DPI size before its monitor is known; the frame is measured at the real one.
  dpi_ = WindowDpi(window_);
  ::SetWindowPos(window_, nullptr, 0, 0, ui::ScaleToDpi(size.width, dpi_), ui::ScaleToDpi(size.height, dpi_),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  if (auto init = commonControls_.Get<InitCommonControlsExFn>("InitCommonControlsEx")) {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_PROGRESS_CLASS};
    init(&icc);
  }
  progressBar_ = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 5, 5, 300, 20, window_,
                                   nullptr, application_.instance(), nullptr);
  ::SendMessageW(progressBar_, PBM_SETRANGE32, 0, 10000);
  ::SendMessageW(progressBar_, PBM_SETPOS, 0, 0);

  link1Label_.text = config_->webLink1Text;
  link2Label_.text = config_->webLink2Text;
  for (LabelStyle* link : {&link1Label_, &link2Label_}) link->align = DT_RIGHT;
  SetColor(link1Label_, config_->webLink1Color);
  SetColor(link2Label_, config_->webLink2Color);

  captionLabel_.text = config_->caption;
  SetColor(captionLabel_, config_->CaptionColor);

  descriptionLabel_.text = NormalDescription(*config_);
  SetColor(descriptionLabel_, config_->descriptionColor);

  SetColor(progressLabel_, config_->ProgressColor);
  MakeFonts();
}

// The fonts at the window's scale, so that text is drawn at the display's resolution.
void ProgressForm::MakeFonts() {
  for (HFONT font : {linkFont_, captionFont_, textFont_}) {
    if (font) ::DeleteObject(font);
  }
  linkFont_ = MakeFont(ui::ScaleToDpi(12, dpi_), false);
  captionFont_ = MakeFont(ui::ScaleToDpi(12, dpi_), true);
  textFont_ = MakeFont(ui::ScaleToDpi(13, dpi_), true);
  link1Label_.font = link2Label_.font = linkFont_;
  captionLabel_.font = captionFont_;
  descriptionLabel_.font = progressLabel_.font = textFont_;
}

ui::Size ProgressForm::TextSize(const LabelStyle& label) const {
  HDC dc = ::GetDC(window_);
  HGDIOBJ old = ::SelectObject(dc, label.font);
  SIZE size = {};
  const std::wstring text = platform::Widen(label.text);
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(window_, dc);
  return {size.cx, size.cy};
}

void ProgressForm::ApplySkin(net::TimeBudget& fetchBudget) {
  const config::VouchedPictures& vouched = config_->vouchedPictures;
  pictures_.headerFetched = FetchSkinImage(config_->headerImg, headerBitmap_, fetchBudget, vouched);
  pictures_.header = SizeOf(headerBitmap_);
  pictures_.closeFetched = FetchSkinImage(config_->closeImg, closeBitmap_, fetchBudget, vouched);
  pictures_.close = SizeOf(closeBitmap_);
  FetchSkinImage(config_->backgroundImg, backgroundBitmap_, fetchBudget, vouched);
  pictures_.background = SizeOf(backgroundBitmap_);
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

// ---- messages ----------------------------------------------------------------------

LRESULT CALLBACK ProgressForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<ProgressForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form || !form->window_) return ::DefWindowProcW(window, message, wParam, lParam);
  return form->HandleMessage(message, wParam, lParam);
}

LRESULT ProgressForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the double-buffered paint covers everything
    case WM_PAINT:
      Paint();
      return 0;
    // The class asks for double clicks, so a quick second press arrives as one: it is a
    // press like any other.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      OnButtonDown(at, message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK);
      return 0;
    case WM_LBUTTONUP:
      OnLeftButtonUp(at);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && OnSetCursor()) return TRUE;
      break;
    case WM_MOVE: {
      RECT r;
      ::GetWindowRect(window_, &r);
      application_.MoveTo(r.left, r.top);
      break;
    }
    case WM_SHOWWINDOW:
      if (wParam) OnShown();
      break;
    case WM_CLOSE:
      OnClose(wParam);
      return 0;
    case WM_DESTROY:
      window_ = nullptr;
      ::PostQuitMessage(0);
      return 0;
    case kProgressMessage:
      OnProgress(wParam, lParam);
      return 0;
    case kDownloadStateMessage:
      OnDownloadState(wParam);
      return 0;
    case kWorkFailedMessage:
      return OnWorkFailed(lParam) ? 1 : 0;
    case WM_KEYDOWN:
      if (OnKeyDown(wParam)) return 0;
      break;
    case kGetDpiScaledSizeMessage:
      return ScaledSize(static_cast<int32_t>(wParam), *reinterpret_cast<SIZE*>(lParam));
    case WM_DPICHANGED:
      OnDpiChanged(static_cast<int32_t>(HIWORD(wParam)), *reinterpret_cast<const RECT*>(lParam));
      return 0;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

// ---- painting ----------------------------------------------------------------------

void ProgressForm::Paint() {
  PAINTSTRUCT ps;
  HDC screen = ::BeginPaint(window_, &ps);
  // Composed off-screen, and only as much as needs repainting: a progress update
  // repaints just its line.
  const RECT& dirty = ps.rcPaint;
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP buffer = ::CreateCompatibleBitmap(screen, dirty.right - dirty.left, dirty.bottom - dirty.top);
  HGDIOBJ oldBuffer = ::SelectObject(dc, buffer);
  ::SetViewportOrgEx(dc, -dirty.left, -dirty.top, nullptr);

  HBRUSH white = ::CreateSolidBrush(kWhite);
  ::FillRect(dc, &dirty, white);
  ::DeleteObject(white);
  RECT client;
  ::GetClientRect(window_, &client);
  backgroundBitmap_.Draw(dc, client);
  // The header picture is cut to its area, as a child paint box would cut it.
  if (!layout_.headerHidden) headerBitmap_.Draw(dc, ToRect(layout_.headerArea));
  ::SetBkMode(dc, TRANSPARENT);
  PaintLabel(dc, link1Label_, layout_.link1Label);
  PaintLabel(dc, link2Label_, layout_.link2Label);
  PaintLabel(dc, captionLabel_, layout_.captionLabel);
  PaintLabel(dc, descriptionLabel_, layout_.descriptionLabel);
  PaintLabel(dc, progressLabel_, layout_.progressLabel);

  ::BitBlt(screen, dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top, dc, dirty.left,
           dirty.top, SRCCOPY);
  ::SelectObject(dc, oldBuffer);
  ::DeleteObject(buffer);
  ::DeleteDC(dc);
  ::EndPaint(window_, &ps);
}

void ProgressForm::PaintLabel(HDC dc, const LabelStyle& label, const ui::Rect& bounds) const {
  if (label.text.empty()) return;
  HGDIOBJ oldFont = ::SelectObject(dc, label.font);
  ::SetTextColor(dc, label.hasColor ? label.color : ::GetSysColor(COLOR_WINDOWTEXT));
  RECT r = ToRect(bounds);
  const std::wstring text = platform::Widen(label.text);
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              label.align | DT_SINGLELINE | DT_NOPREFIX | DT_TOP);
  ::SelectObject(dc, oldFont);
}

// ---- mouse -------------------------------------------------------------------------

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

// ---- keyboard -----------------------------------------------------------------------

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

// ---- closing, showing, progress ----------------------------------------------------

void ProgressForm::OnClose(WPARAM wParam) {
  // The worker's own close request at the end of its work is not a cancellation.
  if (wParam == kEndOfWorkClose) {
    ::DestroyWindow(window_);
    return;
  }
  // Nothing runs after a failed round, so there is nothing to cancel.
  if (failed_ && !confirming_) {
    ::DestroyWindow(window_);
    return;
  }
  // A second request while the question is open (the taskbar button closed again) is
  // answered by the open question.
  if (!confirming_) ConfirmCancel();
}

const char* ProgressForm::GameTitle() const { return GameTitleOf(*config_); }

void ProgressForm::ConfirmCancel() {
  confirming_ = true;
  ::ShowWindow(window_, SW_HIDE);
  const std::string question = config::FormatTemplate(kCancelQuestion, {GameTitle()});
  const int answer = ::MessageBoxW(nullptr, platform::Widen(question).c_str(),
                                   platform::Widen(application_.caption()).c_str(), MB_YESNO | MB_ICONQUESTION);
  confirming_ = false;
  if (!window_) return;  // the work ended while the question was open
  if (answer == IDYES) {
    ::DestroyWindow(window_);
    return;
  }
  application_.Restore();  // the question may have come from the minimised taskbar button
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
}

void ProgressForm::OnShown() {
  RECT r;
  ::GetWindowRect(window_, &r);
  application_.ShowAt(r.left, r.top);
  if (workerStarted_) return;
  workerStarted_ = true;
  onFirstShow_(*config_, window_);
}

void ProgressForm::OnProgress(WPARAM value, LPARAM line) {
  const char* text = AcceptProgressLine(line);
  if (!text) return;  // not our worker's message
  ::SendMessageW(progressBar_, PBM_SETPOS, value, 0);
  taskbar_.ShowValue(static_cast<int32_t>(value), kProgressRange);
  ui::Rect& bounds = layout_.progressLabel;
  RECT dirty = ToRect(bounds);
  progressLabel_.text = text;
  FitProgressLabel();
  const RECT now = ToRect(bounds);
  ::UnionRect(&dirty, &dirty, &now);
  ::InvalidateRect(window_, &dirty, FALSE);
}

void ProgressForm::OnDownloadState(WPARAM state) {
  if (state > static_cast<WPARAM>(DownloadState::kInstalling)) return;  // not from our worker
  taskbar_.ShowState(static_cast<DownloadState>(state));
}

bool ProgressForm::OnWorkFailed(LPARAM token) {
  if (!AcceptWorkFailed(token)) return false;  // not from our worker
  if (!window_ || !shown_) return false;       // nobody could ask for another round
  failed_ = true;
  descriptionLabel_.text = config_->failureText;
  const RECT line = ToRect(layout_.descriptionLabel);
  ::InvalidateRect(window_, &line, FALSE);
  return true;
}

void ProgressForm::TryAgain() {
  if (!failed_) return;
  failed_ = false;
  descriptionLabel_.text = NormalDescription(*config_);
  const RECT line = ToRect(layout_.descriptionLabel);
  ::InvalidateRect(window_, &line, FALSE);
  onFirstShow_(*config_, window_);
}

}  // namespace ui
