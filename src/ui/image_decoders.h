// The picture decoder registry: which decoder reads a skin picture, chosen by the
// extension at the end of the picture's address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ui/pixel_buffer.h"

namespace ui {

// Replaces `picture` and returns true, or returns false and leaves it untouched.
using ImageDecoder = bool (*)(const uint8_t* data, size_t size, PixelBuffer& picture);

struct ImageDecoderEntry {
  std::string extension;  // with its leading dot
  ImageDecoder decoder;
};

// Searched first to last.
using ImageDecoderList = std::vector<ImageDecoderEntry>;

// Appends one entry per extension, in the order given.
void RegisterImageDecoder(ImageDecoderList& list, std::initializer_list<const char*> extensions, ImageDecoder decoder);

// ".jpg" and ".jpeg" for JPEG, then ".png" for PNG.
void RegisterBuiltInImageDecoders(ImageDecoderList& list);

// The first entry whose extension equals `extension` regardless of ASCII letter case,
// or nullptr.
ImageDecoder FindImageDecoder(const ImageDecoderList& list, std::string_view extension);

// Decodes with the extension's decoder. Without a decoder, or when it fails, returns false
// and leaves `picture` as it was.
[[nodiscard]] bool DecodeImage(const ImageDecoderList& list, std::string_view extension, const uint8_t* data,
                               size_t size, PixelBuffer& picture);

// The text from the last "." of the whole address to its end, dot included; empty when
// the address has no dot. "http://host/skin.png?v=2" gives ".png?v=2", which no decoder
// takes.
std::string_view ImageExtension(std::string_view address);

}  // namespace ui
