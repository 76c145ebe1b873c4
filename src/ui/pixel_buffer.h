// A decoded picture, laid out so that the window can copy it into a top-down 32-bit
// DIB section unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ui {

// Pictures larger than this are refused before anything is allocated for them: a skin
// picture is a few hundred pixels wide, and 16 megapixels already take 64 MiB.
inline constexpr uint64_t kMaxImagePixels = 16u * 1024u * 1024u;

// A skin picture file larger than this is not a skin: the transfer stops and nothing
// is decoded, so a lying or hostile server cannot make the program hold gigabytes.
inline constexpr int64_t kMaxSkinFileBytes = 16 * 1024 * 1024;

// Each pixel is 0xFFRRGGBB: in memory (little-endian, as on every target) the bytes
// B, G, R, 0xFF. Rows run top to bottom, each exactly `width` pixels long.
struct PixelBuffer {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;

  [[nodiscard]] bool IsEmpty() const { return width <= 0 || height <= 0; }
  uint32_t At(int32_t x, int32_t y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

inline constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

inline constexpr uint32_t PackPixel(uint32_t red, uint32_t green, uint32_t blue) {
  return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

// Whether a picture of the declared size may be decoded at all.
[[nodiscard]] inline bool IsAcceptableImageSize(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxImagePixels && height <= kMaxImagePixels &&
         width * height <= kMaxImagePixels;
}

}  // namespace ui
