// Any bytes given to the PNG decoder.
#include "decoder_check.h"
#include "ui/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return CheckDecoder(ui::DecodePng, data, size);
}
