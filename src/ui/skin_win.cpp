#include "ui/skin_win.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "install/run_log_win.h"
#include "net/http_win.h"
#include "platform/sha256.h"
#include "ui/image_decoders.h"
#include "ui/pixel_scaling.h"

void SkinBitmap::Assign(PixelBuffer picture) {
  Reset();
  if (picture.IsEmpty()) return;
  MakeBitmap(picture);
  if (handle_) picture_ = std::move(picture);
}

void SkinBitmap::ShowAt(int width, int height) {
  if (IsEmpty() || (width == shownWidth_ && height == shownHeight_)) return;
  const PixelBuffer shown = ScalePixels(picture_, width, height);
  if (shown.IsEmpty()) return;  // a size no picture may have: it stays as it was
  MakeBitmap(shown);
}

void SkinBitmap::MakeBitmap(const PixelBuffer& shown) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = shown.width;
  info.bmiHeader.biHeight = -shown.height;  // top-down rows, as decoded
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) ::DeleteObject(bitmap);
    return;
  }
  std::memcpy(bits, shown.pixels.data(), shown.pixels.size() * sizeof(uint32_t));
  if (handle_) ::DeleteObject(handle_);
  handle_ = bitmap;
  shownWidth_ = shown.width;
  shownHeight_ = shown.height;
}

void SkinBitmap::Reset() {
  if (handle_) ::DeleteObject(handle_);
  handle_ = nullptr;
  picture_ = PixelBuffer();
  shownWidth_ = shownHeight_ = 0;
}

void SkinBitmap::Draw(HDC dc, const RECT& area) const {
  const int width = std::min<LONG>(shownWidth_, area.right - area.left);
  const int height = std::min<LONG>(shownHeight_, area.bottom - area.top);
  if (IsEmpty() || width <= 0 || height <= 0) return;
  HDC source = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(source, handle_);
  ::BitBlt(dc, area.left, area.top, width, height, source, 0, 0, SRCCOPY);
  ::SelectObject(source, old);
  ::DeleteDC(source);
}

bool FetchSkinImage(const std::string& address, SkinBitmap& bitmap, net::TimeBudget& budget,
                    const VouchedPictures& vouched) {
  if (address.empty()) return false;
  std::string refusal = vouched.FetchRefusal(address);
  std::string body;
  if (refusal.empty()) {
    if (net::HttpGet(address, body, {kMaxSkinFileBytes, &budget}) != 200) return false;
    if (vouched.required()) refusal = vouched.BytesRefusal(address, platform::Sha256(body));
  }
  if (!refusal.empty()) {
    WriteLog(kLogFileName, PictureRefusalLine(address, refusal));
    return false;
  }
  PixelBuffer picture;
  const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
  if (DecodeImage(imageDecoders, ImageExtension(address), bytes, body.size(), picture)) bitmap.Assign(std::move(picture));
  return true;
}
