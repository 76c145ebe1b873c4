#include "ui/jpeg_decoder.h"

#include <climits>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

namespace ui {

namespace {

// A legitimate progressive picture has about ten scans; thousands of tiny ones would each
// walk the whole coefficient buffer and stall the window for minutes.
constexpr int kMaxJpegScans = 256;

// Working memory for libjpeg's whole-picture buffers (progressive pictures): enough for a
// kMaxImagePixels picture without chroma subsampling.
constexpr long kMaxJpegWorkingMemory = 160L * 1024 * 1024;

// libjpeg reports fatal errors by calling error_exit, which must not return: it jumps
// back into DecodeInto. Everything that the jump passes over is C code or a function
// without objects to destroy.
struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

void DiscardMessage(j_common_ptr) {}  // warnings about damaged data are not shown anywhere

void CountWarning(j_common_ptr cinfo, int level) {
  if (level < 0) ++cinfo->err->num_warnings;
}

void NoMessageText(j_common_ptr, char* buffer) { buffer[0] = '\0'; }

void ResetErrors(j_common_ptr cinfo) {
  cinfo->err->num_warnings = 0;
  cinfo->err->msg_code = 0;
}

// The error manager libjpeg's own jpeg_std_error would make, less its table of message
// texts (nearly 6 KB of the download) that nothing here ever shows.
void InitErrorManager(JpegErrorManager& error) {
  error.base = jpeg_error_mgr{};
  error.base.error_exit = JumpOnError;
  error.base.emit_message = CountWarning;
  error.base.output_message = DiscardMessage;
  error.base.format_message = NoMessageText;
  error.base.reset_error_mgr = ResetErrors;
}

void LimitScans(j_common_ptr cinfo) {
  auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (dinfo->input_scan_number > kMaxJpegScans) cinfo->err->error_exit(cinfo);
}

// Everything that must survive a jump lives here, outside DecodeInto's own frame.
struct JpegJob {
  jpeg_decompress_struct cinfo;
  JpegErrorManager error;
  jpeg_progress_mgr progress;
  PixelBuffer* picture;
  bool headerAccepted;
};

void ConvertRow(const jpeg_decompress_struct& cinfo, const JSAMPLE* in, uint32_t* out) {
  const JDIMENSION width = cinfo.output_width;
  if (cinfo.out_color_space == JCS_GRAYSCALE) {
    for (JDIMENSION x = 0; x < width; ++x) out[x] = PackPixel(in[x], in[x], in[x]);
  } else if (cinfo.out_color_space == JCS_CMYK) {
    // Each channel as the share of light its ink lets through: Adobe's writers store
    // exactly that (inverted CMYK), others store the amount of ink.
    const bool inverted = cinfo.saw_Adobe_marker;
    const auto light = [inverted](JSAMPLE v) { return inverted ? uint32_t{v} : 255u - v; };
    for (JDIMENSION x = 0; x < width; ++x, in += 4) {
      const uint32_t k = light(in[3]);
      out[x] = PackPixel(light(in[0]) * k / 255u, light(in[1]) * k / 255u, light(in[2]) * k / 255u);
    }
  } else {
    for (JDIMENSION x = 0; x < width; ++x, in += 3) out[x] = PackPixel(in[0], in[1], in[2]);
  }
}

void ChooseOutputColorSpace(jpeg_decompress_struct& cinfo) {
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo.out_color_space = JCS_GRAYSCALE;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo.out_color_space = JCS_CMYK;
      break;
    default:
      cinfo.out_color_space = JCS_RGB;
      break;
  }
}

// The rows top-down into the picture's pixels, up to the first that does not come.
void ReadScanlines(jpeg_decompress_struct& cinfo, PixelBuffer& picture) {
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              cinfo.output_width * cinfo.output_components, 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION y = cinfo.output_scanline;
    if (jpeg_read_scanlines(&cinfo, row, 1) != 1) return;
    ConvertRow(cinfo, row[0], &picture.pixels[static_cast<size_t>(y) * cinfo.output_width]);
  }
}

// Runs libjpeg over the whole input. Leaves by return or, on a fatal error, by the jump.
void DecodeInto(JpegJob& job, const uint8_t* data, size_t size) {
  jpeg_decompress_struct& cinfo = job.cinfo;
  if (setjmp(job.error.jump)) return;

  jpeg_create_decompress(&cinfo);
  cinfo.progress = &job.progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return;
  if (!IsAcceptableImageSize(cinfo.image_width, cinfo.image_height)) return;

  PixelBuffer& picture = *job.picture;
  picture.width = static_cast<int32_t>(cinfo.image_width);
  picture.height = static_cast<int32_t>(cinfo.image_height);
  picture.pixels.assign(static_cast<size_t>(cinfo.image_width) * cinfo.image_height, kOpaqueWhite);
  job.headerAccepted = true;

  ChooseOutputColorSpace(cinfo);
  cinfo.mem->max_memory_to_use = kMaxJpegWorkingMemory;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height) return;

  ReadScanlines(cinfo, picture);
  // The trailer after the last row is not read: the picture is complete without it.
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, PixelBuffer& picture) {
  if (data == nullptr || size == 0 || size > ULONG_MAX) return false;

  PixelBuffer decoded;
  JpegJob job{};
  job.picture = &decoded;
  InitErrorManager(job.error);
  job.cinfo.err = &job.error.base;
  job.progress.progress_monitor = LimitScans;

  DecodeInto(job, data, size);
  jpeg_destroy_decompress(&job.cinfo);  // also after a failed create: it checks what exists

  if (!job.headerAccepted) return false;
  picture = std::move(decoded);
  return true;
}

}  // namespace ui
