#include "ui/progress_form_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include "config/template_format.h"
#include "install/browser_win.h"
#include "ui/progress_display_win.h"
#include "ui/progress_math.h"

namespace {

constexpr char kWindowClass[] = "PdropProgressForm";
constexpr char kGameTitle[] = "星砂传说";
constexpr char kCancelQuestion[] = "真的要取消下载%s吗？";
constexpr char kFontFace[] = "SimSum";
constexpr COLORREF kWhite = RGB(255, 255, 255);

HFONT MakeFont(int height, bool bold) {
  // The texts are GBK: asking for the Chinese character set lets the platform's font
  // matching pick a face that has their glyphs.
  return ::CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, kFontFace);
}

// An empty colour text leaves the label its default colour.
void SetColor(LabelStyle& label, const std::string& colorText) {
  if (colorText.empty()) return;
  label.hasColor = true;
  label.color = static_cast<COLORREF>(ColorFromText(colorText));
}

std::string NormalDescription(const Configuration& config) { return FormatTemplate(config.description, {kGameTitle}); }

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

ProgressForm::ProgressForm(Application& application, std::unique_ptr<Configuration> config,
                           net::TimeBudget& fetchBudget, FirstShowHandler onFirstShow)
    : application_(application),
      config_(std::move(config)),
      onFirstShow_(onFirstShow),
      commonControls_(L"comctl32.dll"),
      taskbar_(application.window()) {
  BuildWindow();
  ApplySkin(fetchBudget);
  ::SetWindowTextA(window_, config_->caption.c_str());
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
  WNDCLASSA wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = application_.instance();
  wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = kWindowClass;
  ::RegisterClassA(&wc);

  const ui::Size size = ui::kDefaultWindowSize;
  const int left = (::GetSystemMetrics(SM_CXSCREEN) - size.width) >> 1;
  const int top = (::GetSystemMetrics(SM_CYSCREEN) - size.height) >> 1;
  window_ = ::CreateWindowExA(0, kWindowClass, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                              left, top, size.width, size.height, application_.window(), nullptr,
                              application_.instance(), this);
  PublishProgressWindow(window_, &config_->progress);
  application_.SetMainForm(window_);

  using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  if (auto init = commonControls_.Get<InitCommonControlsExFn>("InitCommonControlsEx")) {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_PROGRESS_CLASS};
    init(&icc);
  }
  progressBar_ = ::CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 5, 5, 300, 20, window_,
                                   nullptr, application_.instance(), nullptr);
  ::SendMessageA(progressBar_, PBM_SETRANGE32, 0, 10000);
  ::SendMessageA(progressBar_, PBM_SETPOS, 0, 0);

  linkFont_ = MakeFont(12, false);
  captionFont_ = MakeFont(12, true);
  textFont_ = MakeFont(13, true);

  link1Label_.text = config_->webLink1Text;
  link2Label_.text = config_->webLink2Text;
  for (LabelStyle* link : {&link1Label_, &link2Label_}) {
    link->font = linkFont_;
    link->align = DT_RIGHT;
  }
  SetColor(link1Label_, config_->webLink1Color);
  SetColor(link2Label_, config_->webLink2Color);

  captionLabel_.text = config_->caption;
  captionLabel_.font = captionFont_;
  SetColor(captionLabel_, config_->CaptionColor);

  descriptionLabel_.text = NormalDescription(*config_);
  descriptionLabel_.font = textFont_;
  SetColor(descriptionLabel_, config_->descriptionColor);

  progressLabel_.font = textFont_;
  SetColor(progressLabel_, config_->ProgressColor);
}

ui::Size ProgressForm::TextSize(const LabelStyle& label) const {
  HDC dc = ::GetDC(window_);
  HGDIOBJ old = ::SelectObject(dc, label.font);
  SIZE size = {};
  ::GetTextExtentPoint32A(dc, label.text.c_str(), static_cast<int>(label.text.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(window_, dc);
  return {size.cx, size.cy};
}

void ProgressForm::ApplySkin(net::TimeBudget& fetchBudget) {
  ui::SkinPictures pictures;
  const VouchedPictures& vouched = config_->vouchedPictures;
  pictures.headerFetched = FetchSkinImage(config_->headerImg, headerBitmap_, fetchBudget, vouched);
  pictures.header = SizeOf(headerBitmap_);
  pictures.closeFetched = FetchSkinImage(config_->closeImg, closeBitmap_, fetchBudget, vouched);
  pictures.close = SizeOf(closeBitmap_);
  FetchSkinImage(config_->backgroundImg, backgroundBitmap_, fetchBudget, vouched);
  pictures.background = SizeOf(backgroundBitmap_);
  LayoutControls(pictures);
}

void ProgressForm::LayoutControls(const ui::SkinPictures& pictures) {
  RECT client;
  ::GetClientRect(window_, &client);
  ui::PlatformMetrics metrics;
  metrics.framedClientSize = {client.right, client.bottom};
  metrics.screenSize = {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  metrics.link1TextSize = TextSize(link1Label_);
  metrics.link2TextSize = TextSize(link2Label_);
  layout_ = ui::ComputeWindowLayout(*config_, pictures, metrics);

  if (layout_.frameless) {
    // No caption bar, no border: the client area is exactly the background picture.
    // Children stay clipped so that painting the skin never flickers over the bar.
    ::SetWindowLongA(window_, GWL_STYLE, WS_CLIPCHILDREN);
    ::SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Place(window_, layout_.window);
  Place(progressBar_, layout_.progressBar);
}

// ---- messages ----------------------------------------------------------------------

LRESULT CALLBACK ProgressForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<ProgressForm*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!form || !form->window_) return ::DefWindowProcA(window, message, wParam, lParam);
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
  }
  return ::DefWindowProcA(window_, message, wParam, lParam);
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
  ::DrawTextA(dc, label.text.c_str(), static_cast<int>(label.text.size()), &r,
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
  ::SendMessageA(window_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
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
  if (hit == ui::WindowControl::kNone && ui::IsInCloseArea(*config_, client.x, client.y)) {
    ::PostMessageA(window_, WM_CLOSE, 0, 0);
  }
}

bool ProgressForm::OnSetCursor() {
  POINT p;
  ::GetCursorPos(&p);
  ::ScreenToClient(window_, &p);
  if (!ui::ShowsHandCursor(HitTest(p), *config_)) return false;
  ::SetCursor(::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
  return true;
}

void ProgressForm::Click(ui::WindowControl control) {
  switch (control) {
    case ui::WindowControl::kCloseButton:
      ::PostMessageA(window_, WM_CLOSE, 0, 0);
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
    ::PostMessageA(window_, WM_CLOSE, 0, 0);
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

void ProgressForm::ConfirmCancel() {
  confirming_ = true;
  ::ShowWindow(window_, SW_HIDE);
  const std::string question = FormatTemplate(kCancelQuestion, {kGameTitle});
  const int answer = ::MessageBoxA(nullptr, question.c_str(), application_.caption().c_str(),
                                   MB_YESNO | MB_ICONQUESTION);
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
  ::SendMessageA(progressBar_, PBM_SETPOS, value, 0);
  taskbar_.ShowValue(static_cast<int32_t>(value), kProgressRange);
  ui::Rect& bounds = layout_.progressLabel;
  RECT dirty = ToRect(bounds);
  progressLabel_.text = text;
  if (!progressLabel_.text.empty()) {  // the label fits itself to each new text
    const ui::Size size = TextSize(progressLabel_);
    bounds.width = size.width;
    bounds.height = size.height;
  }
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
