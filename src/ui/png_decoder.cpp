#include "ui/png_decoder.h"

#include <cstring>

#include <png.h>

namespace ui {

namespace {

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t offset;
};

// libpng reports errors by calling these, and an error must not return: png_longjmp goes
// back into DecodeInto. The functions that the jump passes over hold no objects to destroy.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void DiscardWarning(png_structp, png_const_charp) {}

void ReadFromSource(png_structp png, png_bytep out, size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->size - source->offset) png_error(png, "cut short");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

// Everything that must survive a jump lives here, outside DecodeInto's own frame.
struct PngJob {
  png_structp png;
  png_infop info;
  PngSource source;
  PixelBuffer* picture;
  bool complete;
};

// Every output pixel as 8-bit B, G, R, A. Returns the number of passes over the rows:
// interlaced pictures arrive in several.
int RequestBgraRows(png_structp png, png_infop info) {
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha already
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return passes;
}

uint32_t OverWhite(uint32_t channel, uint32_t alpha) { return (channel * alpha + 255u * (255u - alpha) + 127u) / 255u; }

void CompositeOverWhite(PixelBuffer& picture) {
  for (uint32_t& pixel : picture.pixels) {
    const uint32_t alpha = pixel >> 24;
    if (alpha == 0xFF) continue;
    pixel = PackPixel(OverWhite((pixel >> 16) & 0xFF, alpha), OverWhite((pixel >> 8) & 0xFF, alpha),
                      OverWhite(pixel & 0xFF, alpha));
  }
}

// Each pass over the rows, top-down, into the picture's pixels.
void ReadRows(png_structp png, int passes, png_uint_32 width, png_uint_32 height, PixelBuffer& picture) {
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<png_bytep>(&picture.pixels[static_cast<size_t>(y) * width]);
      png_read_row(png, row, nullptr);
    }
  }
}

// Runs libpng over the whole input. Leaves by return or, on an error, by the jump.
void DecodeInto(PngJob& job) {
  if (setjmp(png_jmpbuf(job.png))) return;

  png_set_read_fn(job.png, &job.source, ReadFromSource);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // Mutated bytes never carry matching checksums: checked, they would stop every input at
  // its first chunk and the fuzzer would never reach the image data.
  png_set_crc_action(job.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  png_set_option(job.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_read_info(job.png, job.info);
  const png_uint_32 width = png_get_image_width(job.png, job.info);
  const png_uint_32 height = png_get_image_height(job.png, job.info);
  if (!IsAcceptableImageSize(width, height)) return;

  const int passes = RequestBgraRows(job.png, job.info);
  if (png_get_rowbytes(job.png, job.info) != static_cast<size_t>(width) * 4) return;

  PixelBuffer& picture = *job.picture;
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  picture.pixels.assign(static_cast<size_t>(width) * height, kOpaqueWhite);

  ReadRows(job.png, passes, width, height, picture);
  // The chunks after the image data are not read: the picture is complete without them.
  CompositeOverWhite(picture);
  job.complete = true;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, PixelBuffer& picture) {
  constexpr size_t kSignatureSize = 8;
  if (data == nullptr || size < kSignatureSize || png_sig_cmp(data, 0, kSignatureSize) != 0) {
    return false;
  }

  PixelBuffer decoded;
  PngJob job{};
  job.source = PngSource{data, size, 0};
  job.picture = &decoded;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, DiscardWarning);
  if (job.png == nullptr) return false;
  job.info = png_create_info_struct(job.png);
  if (job.info != nullptr) DecodeInto(job);
  png_destroy_read_struct(&job.png, &job.info, nullptr);

  if (!job.complete) return false;
  picture = std::move(decoded);
  return true;
}

}  // namespace ui
