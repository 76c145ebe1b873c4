// What every picture decoder must do with any bytes: no crash, no leak, and a result
// that is either untouched or a picture whose pixel count matches its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ui/image_decoders.h"

inline int CheckDecoder(ui::ImageDecoder decode, const uint8_t* data, size_t size) {
  ui::PixelBuffer picture;
  if (decode(data, size, picture)) {
    if (picture.IsEmpty() ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) ||
        picture.pixels.size() > ui::kMaxImagePixels) {
      std::abort();
    }
  } else if (!picture.IsEmpty() || !picture.pixels.empty()) {
    std::abort();
  }
  return 0;
}
