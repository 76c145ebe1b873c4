#include "ui/skin_win.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "net/http_win.h"
#include "platform/run_log_win.h"
#include "platform/sha256.h"

namespace ui {

namespace {

// `bits` receives the bitmap's pixels; none is made when there are none to write.
platform::Bitmap MakeBitmap(int width, int height, void** bits) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows, as decoded
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  platform::Bitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0));
  if (!*bits) bitmap.reset();
  return bitmap;
}

// HALFTONE averages the source pixels each target pixel covers: smooth, not blocky.
void StretchSmoothly(HBITMAP source, SIZE from, HBITMAP target, SIZE to) {
  const platform::MemoryDc sourceDc(::CreateCompatibleDC(nullptr));
  const platform::MemoryDc targetDc(::CreateCompatibleDC(nullptr));
  const platform::SelectedObject readFrom(sourceDc.get(), source);
  const platform::SelectedObject drawInto(targetDc.get(), target);
  ::SetStretchBltMode(targetDc.get(), HALFTONE);
  ::SetBrushOrgEx(targetDc.get(), 0, 0, nullptr);
  ::StretchBlt(targetDc.get(), 0, 0, to.cx, to.cy, sourceDc.get(), 0, 0, from.cx, from.cy, SRCCOPY);
}

}  // namespace

void SkinBitmap::Assign(const PixelBuffer& picture) {
  Reset();
  if (picture.IsEmpty()) return;
  void* bits = nullptr;
  platform::Bitmap bitmap = MakeBitmap(picture.width, picture.height, &bits);
  if (!bitmap) return;
  std::memcpy(bits, picture.pixels.data(), picture.pixels.size() * sizeof(uint32_t));
  picture_ = std::move(bitmap);
  width_ = shownWidth_ = picture.width;
  height_ = shownHeight_ = picture.height;
}

void SkinBitmap::ShowAt(int width, int height) {
  if (IsEmpty() || (width == shownWidth_ && height == shownHeight_)) return;
  shown_.reset();
  shownWidth_ = width_;
  shownHeight_ = height_;
  if (width == width_ && height == height_) return;
  void* bits = nullptr;
  platform::Bitmap shown = MakeBitmap(width, height, &bits);
  if (!shown) return;  // out of memory: the picture stays at its own size
  StretchSmoothly(picture_.get(), {width_, height_}, shown.get(), {width, height});
  shown_ = std::move(shown);
  shownWidth_ = width;
  shownHeight_ = height;
}

void SkinBitmap::Reset() {
  shown_.reset();
  picture_.reset();
  width_ = height_ = shownWidth_ = shownHeight_ = 0;
}

void SkinBitmap::Draw(HDC dc, const RECT& area) const {
  const int width = std::min<LONG>(shownWidth_, area.right - area.left);
  const int height = std::min<LONG>(shownHeight_, area.bottom - area.top);
  if (IsEmpty() || width <= 0 || height <= 0) return;
  const platform::MemoryDc source(::CreateCompatibleDC(dc));
  const platform::SelectedObject selected(source.get(), shown_ ? shown_.get() : picture_.get());
  ::BitBlt(dc, area.left, area.top, width, height, source.get(), 0, 0, SRCCOPY);
}

bool FetchSkinImage(const std::string& address, SkinBitmap& bitmap, net::TimeBudget& budget,
                    const config::VouchedPictures& vouched, const ImageDecoderList& decoders) {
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
  if (DecodeImage(decoders, ImageExtension(address), bytes, body.size(), picture)) bitmap.Assign(picture);
  return true;
}

}  // namespace ui
