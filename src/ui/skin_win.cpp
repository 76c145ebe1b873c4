#include "ui/skin_win.h"

#include <algorithm>
#include <cstring>

#include "net/http_win.h"
#include "platform/run_log_win.h"
#include "platform/sha256.h"
#include "ui/image_decoders.h"

namespace ui {

namespace {

HBITMAP MakeBitmap(int width, int height, void** bits) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows, as decoded
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace

void SkinBitmap::Assign(const PixelBuffer& picture) {
  Reset();
  if (picture.IsEmpty()) return;
  void* bits = nullptr;
  HBITMAP bitmap = MakeBitmap(picture.width, picture.height, &bits);
  if (!bitmap || !bits) {
    if (bitmap) ::DeleteObject(bitmap);
    return;
  }
  std::memcpy(bits, picture.pixels.data(), picture.pixels.size() * sizeof(uint32_t));
  handle_ = bitmap;
  width_ = shownWidth_ = picture.width;
  height_ = shownHeight_ = picture.height;
}

void SkinBitmap::ShowAt(int width, int height) {
  if (IsEmpty() || (width == shownWidth_ && height == shownHeight_)) return;
  DropShown();
  shownWidth_ = width_;
  shownHeight_ = height_;
  if (width == width_ && height == height_) return;
  void* bits = nullptr;
  HBITMAP shown = MakeBitmap(width, height, &bits);
  if (!shown || !bits) {  // out of memory: the picture stays at its own size
    if (shown) ::DeleteObject(shown);
    return;
  }
  HDC source = ::CreateCompatibleDC(nullptr);
  HDC target = ::CreateCompatibleDC(nullptr);
  HGDIOBJ oldSource = ::SelectObject(source, handle_);
  HGDIOBJ oldTarget = ::SelectObject(target, shown);
  // HALFTONE averages the source pixels each target pixel covers: smooth, not blocky.
  ::SetStretchBltMode(target, HALFTONE);
  ::SetBrushOrgEx(target, 0, 0, nullptr);
  ::StretchBlt(target, 0, 0, width, height, source, 0, 0, width_, height_, SRCCOPY);
  ::SelectObject(target, oldTarget);
  ::SelectObject(source, oldSource);
  ::DeleteDC(target);
  ::DeleteDC(source);
  shown_ = shown;
  shownWidth_ = width;
  shownHeight_ = height;
}

void SkinBitmap::DropShown() {
  if (shown_) ::DeleteObject(shown_);
  shown_ = nullptr;
}

void SkinBitmap::Reset() {
  DropShown();
  if (handle_) ::DeleteObject(handle_);
  handle_ = nullptr;
  width_ = height_ = shownWidth_ = shownHeight_ = 0;
}

void SkinBitmap::Draw(HDC dc, const RECT& area) const {
  const int width = std::min<LONG>(shownWidth_, area.right - area.left);
  const int height = std::min<LONG>(shownHeight_, area.bottom - area.top);
  if (IsEmpty() || width <= 0 || height <= 0) return;
  HDC source = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(source, shown_ ? shown_ : handle_);
  ::BitBlt(dc, area.left, area.top, width, height, source, 0, 0, SRCCOPY);
  ::SelectObject(source, old);
  ::DeleteDC(source);
}

bool FetchSkinImage(const std::string& address, SkinBitmap& bitmap, net::TimeBudget& budget,
                    const config::VouchedPictures& vouched) {
  if (address.empty()) return false;
  std::string refusal = vouched.FetchRefusal(address);
  std::string body;
  if (refusal.empty()) {
    if (net::HttpGet(address, body, {kMaxSkinFileBytes, &budget}) != 200) return false;
    if (vouched.required()) refusal = vouched.BytesRefusal(address, platform::Sha256(body));
  }
  if (!refusal.empty()) {
    platform::WriteLog(platform::kLogFileName, config::PictureRefusalLine(address, refusal));
    return false;
  }
  PixelBuffer picture;
  const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
  if (DecodeImage(imageDecoders, ImageExtension(address), bytes, body.size(), picture)) bitmap.Assign(picture);
  return true;
}

}  // namespace ui
