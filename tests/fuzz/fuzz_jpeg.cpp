// Any bytes given to the JPEG decoder.
#include "decoder_check.h"
#include "ui/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return CheckDecoder(ui::DecodeJpeg, data, size);
}
