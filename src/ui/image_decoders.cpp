#include "ui/image_decoders.h"

#include "platform/ascii.h"
#include "ui/jpeg_decoder.h"
#include "ui/png_decoder.h"

namespace ui {

void RegisterImageDecoder(ImageDecoderList& list, std::initializer_list<const char*> extensions, ImageDecoder decoder) {
  for (const char* extension : extensions) list.push_back({extension, decoder});
}

void RegisterBuiltInImageDecoders(ImageDecoderList& list) {
  RegisterImageDecoder(list, {".jpg", ".jpeg"}, DecodeJpeg);
  RegisterImageDecoder(list, {".png"}, DecodePng);
}

ImageDecoder FindImageDecoder(const ImageDecoderList& list, std::string_view extension) {
  // The platform's locale-aware comparison (CompareStringA with NORM_IGNORECASE) agrees
  // with the ASCII one for the ASCII extensions that are registered; bytes outside ASCII
  // never match one of them either way.
  for (const ImageDecoderEntry& entry : list) {
    if (platform::EqualsIgnoringAsciiCase(entry.extension, extension)) return entry.decoder;
  }
  return nullptr;
}

bool DecodeImage(const ImageDecoderList& list, std::string_view extension, const uint8_t* data, size_t size,
                 PixelBuffer& picture) {
  const ImageDecoder decoder = FindImageDecoder(list, extension);
  return decoder != nullptr && decoder(data, size, picture);
}

std::string_view ImageExtension(std::string_view address) {
  // The search is not confined to the last path segment: "a.b/skin" gives ".b/skin", which equals
  // no built-in extension.
  const size_t dot = address.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : address.substr(dot);
}

}  // namespace ui
