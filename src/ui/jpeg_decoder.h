// JPEG (JFIF) pictures from memory, decoded at their full size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/pixel_buffer.h"

namespace ui {

// Replaces `picture` and returns true once the header has been read and the declared
// size is acceptable. A picture damaged or cut off after its header still gives the full
// size: the rows decoded before the damage, the rest white. No readable header, or a
// size above kMaxImagePixels, returns false and leaves `picture` untouched.
[[nodiscard]] bool DecodeJpeg(const uint8_t* data, size_t size, PixelBuffer& picture);

}  // namespace ui
