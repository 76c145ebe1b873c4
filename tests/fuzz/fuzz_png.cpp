// Any bytes given to the PNG decoder: no crash, no leak, and a result that is either
// untouched or a picture whose pixel count matches its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ui/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PixelBuffer picture;
  if (DecodePng(data, size, picture)) {
    if (picture.IsEmpty() ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) ||
        picture.pixels.size() > kMaxImagePixels) {
      std::abort();
    }
  } else if (!picture.IsEmpty() || !picture.pixels.empty()) {
    std::abort();
  }
  return 0;
}
