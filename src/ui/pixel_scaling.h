// Skin pictures are drawn at the monitor's scale: resampled once, smoothly, when the
// scale is known, so that painting stays a plain copy.
#pragma once

#include <cstdint>

#include "ui/pixel_buffer.h"

// `picture` resampled to `width` x `height` by bilinear interpolation between pixel
// centres; the picture itself at its own size. Empty when the picture is empty or the
// size is not one a picture may have (IsAcceptableImageSize).
PixelBuffer ScalePixels(const PixelBuffer& picture, int32_t width, int32_t height);
