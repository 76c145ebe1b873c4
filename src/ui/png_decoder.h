// PNG pictures from memory, drawn opaque.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/pixel_buffer.h"

namespace ui {

// Replaces `picture` and returns true when the whole picture decodes. Palette, grey and
// 16-bit pictures are expanded to 8-bit colour; transparency (an alpha channel or a tRNS
// chunk) is composited over white, the window's own background, since the window draws
// pictures opaque. Anything unreadable (not a PNG, a size above kMaxImagePixels, damage
// or a cut anywhere before the last row) returns false and leaves `picture` untouched:
// a half-decoded skin picture would look broken, while none leaves the plain window.
[[nodiscard]] bool DecodePng(const uint8_t* data, size_t size, PixelBuffer& picture);

}  // namespace ui
