/*
 * Resamples a picture with integer arithmetic in units of 1/256 pixel. For each target pixel,
 * SourcePosition gives a row and a column position; the whole part picks two neighbouring source
 * pixels and the remainder weights them. ScalePixels blends the four pixels channel by channel and
 * writes the result in row order.
 */
#include "ui/pixel_scaling.h"

#include <algorithm>

namespace {

constexpr uint32_t kOne = 256;  // positions and weights are in 1/256 of a pixel

// Where the centre of target pixel `i` falls in the source, clamped to the outermost
// source pixels' centres (the edges repeat them).
uint32_t SourcePosition(int32_t i, int32_t source, int32_t target) {
  // The 64-bit start keeps the product from overflowing. From 2 source pixels to 4, the positions
  // are -64, 64, 192 and 320, clamped to 0, 64, 192 and 256.
  const int64_t centre = (int64_t{2} * i + 1) * source * kOne / (int64_t{2} * target) - kOne / 2;
  return static_cast<uint32_t>(std::clamp<int64_t>(centre, 0, (source - int64_t{1}) * kOne));
}

}  // namespace

PixelBuffer ScalePixels(const PixelBuffer& picture, int32_t width, int32_t height) {
  if (picture.IsEmpty() || width <= 0 || height <= 0 ||
      !IsAcceptableImageSize(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) {
    return {};
  }
  if (width == picture.width && height == picture.height) return picture;
  PixelBuffer scaled{width, height, {}};
  scaled.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  uint32_t* out = scaled.pixels.data();
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t down = SourcePosition(y, picture.height, height);
    const int32_t top = static_cast<int32_t>(down / kOne);
    // On the last row the position has no remainder, so the repeated row gets weight 0.
    const int32_t bottom = std::min(top + 1, picture.height - 1);
    const uint32_t downWeight = down % kOne;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t across = SourcePosition(x, picture.width, width);
      const int32_t left = static_cast<int32_t>(across / kOne);
      const int32_t right = std::min(left + 1, picture.width - 1);
      const uint32_t acrossWeight = across % kOne;
      uint32_t pixel = 0xFF000000u;  // skin pictures are opaque
      for (int shift = 0; shift < 24; shift += 8) {
        const auto channel = [&](int32_t px, int32_t py) { return (picture.At(px, py) >> shift) & 0xFF; };
        const uint32_t upper = channel(left, top) * (kOne - acrossWeight) + channel(right, top) * acrossWeight;
        const uint32_t lower = channel(left, bottom) * (kOne - acrossWeight) + channel(right, bottom) * acrossWeight;
        // The four weights sum to 65536; adding half of that rounds to nearest, and 255 * 65536
        // still fits in 32 bits.
        pixel |= ((upper * (kOne - downWeight) + lower * downWeight + kOne * kOne / 2) / (kOne * kOne)) << shift;
      }
      *out++ = pixel;
    }
  }
  return scaled;
}
