#include "ui/pixel_scaling.h"

#include <vector>

namespace {

constexpr uint32_t kOne = 256;  // weights are in 1/256

// Where one target pixel's centre falls in the source: between `first` and `second`,
// `weight` of the way to the second.
struct Tap {
  int32_t first;
  int32_t second;
  uint32_t weight;
};

std::vector<Tap> Taps(int32_t sourceLength, int32_t targetLength) {
  std::vector<Tap> taps(static_cast<size_t>(targetLength));
  for (int32_t i = 0; i < targetLength; ++i) {
    int64_t centre = (static_cast<int64_t>(2 * i + 1) * sourceLength * kOne) / (2 * int64_t{targetLength}) -
                     kOne / 2;
    if (centre < 0) centre = 0;  // the edges repeat their outermost pixel
    Tap tap{static_cast<int32_t>(centre / kOne), 0, static_cast<uint32_t>(centre % kOne)};
    if (tap.first >= sourceLength - 1) {
      tap.first = sourceLength - 1;
      tap.weight = 0;
    }
    tap.second = tap.weight ? tap.first + 1 : tap.first;
    taps[static_cast<size_t>(i)] = tap;
  }
  return taps;
}

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

uint32_t Blend(uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight, uint32_t across,
               uint32_t down) {
  uint32_t result = 0xFF000000u;  // skin pictures are opaque
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t top = Channel(topLeft, shift) * (kOne - across) + Channel(topRight, shift) * across;
    const uint32_t bottom = Channel(bottomLeft, shift) * (kOne - across) + Channel(bottomRight, shift) * across;
    const uint32_t value = (top * (kOne - down) + bottom * down + kOne * kOne / 2) / (kOne * kOne);
    result |= value << shift;
  }
  return result;
}

}  // namespace

PixelBuffer ScalePixels(const PixelBuffer& picture, int32_t width, int32_t height) {
  if (picture.IsEmpty() || width <= 0 || height <= 0 ||
      !IsAcceptableImageSize(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) {
    return {};
  }
  if (width == picture.width && height == picture.height) return picture;
  PixelBuffer scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const std::vector<Tap> columns = Taps(picture.width, width);
  const std::vector<Tap> rows = Taps(picture.height, height);
  uint32_t* out = scaled.pixels.data();
  for (const Tap& row : rows) {
    for (const Tap& column : columns) {
      *out++ = Blend(picture.At(column.first, row.first), picture.At(column.second, row.first),
                     picture.At(column.first, row.second), picture.At(column.second, row.second), column.weight,
                     row.weight);
    }
  }
  return scaled;
}
