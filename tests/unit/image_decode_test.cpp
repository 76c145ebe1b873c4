#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "ui/image_decoders.h"
#include "ui/jpeg_decoder.h"
#include "ui/png_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A missing fixture marks the test as failed but does not end it; the caller goes on with an empty
// vector.
Bytes ReadFixture(const std::string& name) {
  std::ifstream file(std::string(PDROP_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

ui::ImageDecoderList BuiltIns() {
  ui::ImageDecoderList list;
  ui::RegisterBuiltInImageDecoders(list);
  return list;
}

struct Rgb {
  int red, green, blue;
};

Rgb ColorAt(const ui::PixelBuffer& picture, int x, int y) {
  const uint32_t pixel = picture.At(x, y);
  return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
          static_cast<int>(pixel & 0xFF)};
}

bool AllOpaque(const ui::PixelBuffer& picture) {
  for (uint32_t pixel : picture.pixels) {
    if ((pixel >> 24) != 0xFF) return false;
  }
  return true;
}

// A picture that a failed decode must leave exactly as it was.
ui::PixelBuffer Sentinel() {
  ui::PixelBuffer picture;
  picture.width = 1;
  picture.height = 1;
  picture.pixels = {0x12345678u};
  return picture;
}

// The PNG with the Adler-32 of its one image data chunk broken and the chunk's CRC made
// right again: only the Adler-32 check can refuse it.
Bytes WithBadAdler32(Bytes png) {
  const size_t type = std::string(png.begin(), png.end()).find("IDAT");
  // The four bytes before the chunk type are its data length, highest byte first. The top byte is
  // widened before the shift because 128 or more shifted by 24 does not fit an int.
  const size_t length = size_t{png[type - 4]} << 24 | png[type - 3] << 16 | png[type - 2] << 8 | png[type - 1];
  const size_t crcAt = type + 4 + length;
  png[crcAt - 1] ^= 0x55;  // the last byte of the zlib stream's Adler-32
  // A PNG chunk's CRC covers its type and data but not its length field, hence the start at the
  // type and 4 + length bytes.
  const uLong crc = crc32(0, &png[type], static_cast<uInt>(4 + length));
  for (int i = 0; i < 4; ++i) png[crcAt + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return png;
}

}  // namespace

TEST(ImageDecoders, RegistryKeepsOrderAndIgnoresAsciiCase) {
  ui::ImageDecoderList list = BuiltIns();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].extension, ".jpg");
  EXPECT_EQ(list[1].extension, ".jpeg");
  EXPECT_EQ(list[2].extension, ".png");

  const struct {
    const char* extension;
    ui::ImageDecoder expected;
  } cases[] = {
      {".jpg", ui::DecodeJpeg},
      {".Jpg", ui::DecodeJpeg},
      {".JPEG", ui::DecodeJpeg},
      {".PNG", ui::DecodePng},
      {".png?v=2", nullptr},
      {"png", nullptr},
      {"", nullptr},
      {".gif", nullptr},
      {".jp", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::FindImageDecoder(list, c.extension), c.expected) << c.extension;

  // The first matching entry wins over a later one.
  ui::RegisterImageDecoder(list, {".PNG"}, ui::DecodeJpeg);
  EXPECT_EQ(ui::FindImageDecoder(list, ".png"), ui::DecodePng);
}

TEST(ImageDecoders, ExtensionRunsFromTheLastDotOfTheWholeAddress) {
  const struct {
    const char* address;
    const char* extension;
  } cases[] = {
      {"http://host/pdrop2/varari.png", ".png"},
      {"http://host/skin.png?v=2", ".png?v=2"},
      {"http://www.host.com/skin", ".com/skin"},
      {"http://host/a.b/c.JPG", ".JPG"},
      {"nodot", ""},
      {"", ""},
      {"ends.", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::ImageExtension(c.address), c.extension) << c.address;
}

TEST(ImageDecoders, DecodesEachKindAtFullSizeWithItsColours) {
  struct Probe {
    int x, y;
    Rgb color;
  };
  const struct {
    const char* file;
    const char* extension;
    int width, height;
    int tolerance;  // JPEG is lossy; the PNG decodes are exact but for 16-bit scaling
    std::vector<Probe> probes;
  } cases[] = {
      {"two_colors.jpg", ".jpg", 16, 8, 8, {{2, 4, {255, 0, 0}}, {12, 4, {0, 0, 255}}}},
      {"header_372x80.jpg", ".JPEG", 372, 80, 12, {{10, 0, {255, 255, 255}}, {300, 79, {0, 0, 128}}}},
      {"gray.jpg", ".jpg", 8, 8, 2, {{0, 0, {127, 127, 127}}, {7, 7, {127, 127, 127}}}},
      {"cmyk.jpg", ".jpg", 8, 8, 8, {{3, 3, {255, 0, 0}}}},
      {"progressive.jpg", ".jpg", 32, 16, 24, {{16, 0, {255, 255, 0}}, {16, 15, {0, 0, 128}}}},
      // Opaque red and green, blue at alpha 128 and black at alpha 0, both over white.
      {"palette_trns.png",
       ".png",
       4,
       1,
       0,
       {{0, 0, {255, 0, 0}}, {1, 0, {0, 255, 0}}, {2, 0, {127, 127, 255}}, {3, 0, {255, 255, 255}}}},
      {"gray2.png",
       ".png",
       4,
       1,
       0,
       {{0, 0, {0, 0, 0}}, {1, 0, {85, 85, 85}}, {2, 0, {170, 170, 170}}, {3, 0, {255, 255, 255}}}},
      {"rgba.png", ".Png", 3, 1, 0, {{0, 0, {255, 0, 0}}, {1, 0, {255, 127, 127}}, {2, 0, {255, 255, 255}}}},
      // 16-bit samples x * 0x1F00, y * 0x1F00, 0x8080, interlaced: every pass lands in place.
      {"rgb16_interlaced.png",
       ".png",
       9,
       9,
       1,
       {{0, 0, {0, 0, 128}}, {8, 0, {247, 0, 128}}, {3, 5, {93, 155, 128}}, {8, 8, {247, 247, 128}}}},
  };
  const ui::ImageDecoderList list = BuiltIns();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = ReadFixture(c.file);
    ui::PixelBuffer picture;
    ASSERT_TRUE(ui::DecodeImage(list, c.extension, bytes.data(), bytes.size(), picture));
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    ASSERT_EQ(picture.pixels.size(), static_cast<size_t>(c.width) * c.height);
    EXPECT_TRUE(AllOpaque(picture));
    for (const Probe& probe : c.probes) {
      const Rgb actual = ColorAt(picture, probe.x, probe.y);
      SCOPED_TRACE("at " + std::to_string(probe.x) + "," + std::to_string(probe.y));
      EXPECT_NEAR(actual.red, probe.color.red, c.tolerance);
      EXPECT_NEAR(actual.green, probe.color.green, c.tolerance);
      EXPECT_NEAR(actual.blue, probe.color.blue, c.tolerance);
    }
  }
}

// Checksums included: only the fuzz build lets them pass.
TEST(ImageDecoders, UnreadablePicturesLeaveTheBitmapAsItWas) {
  const Bytes jpeg = ReadFixture("two_colors.jpg");
  const Bytes png = ReadFixture("rgba.png");
  Bytes pngWithBadCrc = png;
  pngWithBadCrc[pngWithBadCrc.size() - 20] ^= 0x55;  // inside the image data chunk
  Bytes pngWithBadHeaderCrc = png;
  pngWithBadHeaderCrc[29] ^= 0x55;  // signature 8, then IHDR: length 4, type 4, data 13, CRC
  const Bytes jpegCutBeforeItsScan(jpeg.begin(), jpeg.begin() + 100);
  const std::string html = "<html><body>404 Not Found</body></html>";

  const struct {
    const char* what;
    const char* extension;
    Bytes bytes;
  } cases[] = {
      {"empty body as JPEG", ".jpg", {}},
      {"empty body as PNG", ".png", {}},
      {"JPEG named .png", ".png", jpeg},
      {"PNG named .jpg", ".jpg", png},
      {"web page named .jpg", ".jpg", Bytes(html.begin(), html.end())},
      {"JPEG cut before its first scan", ".jpg", jpegCutBeforeItsScan},
      {"JPEG claiming 60000 x 60000", ".jpg", ReadFixture("huge_60000.jpg")},
      {"PNG claiming 60000 x 60000", ".png", ReadFixture("huge_60000.png")},
      {"PNG cut in its image data", ".png", ReadFixture("truncated.png")},
      {"PNG with a damaged image data chunk", ".png", pngWithBadCrc},
      {"PNG whose header fails its CRC", ".png", pngWithBadHeaderCrc},
      {"PNG whose image data fails its Adler-32", ".png", WithBadAdler32(png)},
      {"valid PNG under an extension without decoder", ".gif", png},
  };
  const ui::ImageDecoderList list = BuiltIns();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui::PixelBuffer picture = Sentinel();
    EXPECT_FALSE(ui::DecodeImage(list, c.extension, c.bytes.data(), c.bytes.size(), picture));
    EXPECT_EQ(picture.width, 1);
    EXPECT_EQ(picture.height, 1);
    EXPECT_EQ(picture.pixels, std::vector<uint32_t>{0x12345678u});
  }
}

TEST(ImageDecoders, JpegCutAfterItsHeaderKeepsFullSizeAndTheRowsDecodedSoFar) {
  const Bytes whole = ReadFixture("header_372x80.jpg");
  const Bytes cut = ReadFixture("truncated.jpg");
  ui::PixelBuffer complete, partial;
  ASSERT_TRUE(ui::DecodeJpeg(whole.data(), whole.size(), complete));
  ASSERT_TRUE(ui::DecodeJpeg(cut.data(), cut.size(), partial));

  EXPECT_EQ(partial.width, 372);
  EXPECT_EQ(partial.height, 80);
  ASSERT_EQ(partial.pixels.size(), complete.pixels.size());
  const auto row = [](const ui::PixelBuffer& p, int y) {
    return std::vector<uint32_t>(p.pixels.begin() + y * p.width, p.pixels.begin() + (y + 1) * p.width);
  };
  EXPECT_EQ(row(partial, 0), row(complete, 0));
  EXPECT_EQ(row(partial, 8), row(complete, 8));
  EXPECT_NE(row(partial, 79), row(complete, 79));
}

namespace {

// Offsets of the start-of-scan markers of a JPEG file.
std::vector<size_t> ScanOffsets(const Bytes& jpeg) {
  std::vector<size_t> offsets;
  // Compressed JPEG data never holds FF followed by DA, since a data byte FF is followed by 00, so
  // a plain byte search does not stop inside a scan. Writing the bound as i + 1 keeps an empty
  // file from wrapping the unsigned size.
  for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) offsets.push_back(i);
  }
  return offsets;
}

bool AllWhite(const ui::PixelBuffer& picture) {
  for (uint32_t pixel : picture.pixels) {
    if (pixel != 0xFFFFFFFFu) return false;
  }
  return true;
}

}  // namespace

TEST(ImageDecoders, JpegFailingAfterItsHeaderGivesFullSizeWhiteWhereNothingWasDecoded) {
  const Bytes progressive = ReadFixture("progressive.jpg");
  const std::vector<size_t> scans = ScanOffsets(progressive);
  ASSERT_GE(scans.size(), 3u);

  // The second scan's spectral range made invalid (start after end): a fatal error while
  // the scans are gathered, before any row has come out.
  Bytes badScan = progressive;
  const size_t components = badScan[scans[1] + 4];
  badScan[scans[1] + 5 + 2 * components] = 63;
  badScan[scans[1] + 6 + 2 * components] = 1;

  // The last scan repeated 300 times: far beyond any real picture's scan count.
  Bytes manyScans(progressive.begin(), progressive.begin() + scans.back());
  const Bytes lastScan(progressive.begin() + scans.back(), progressive.end() - 2);  // without EOI
  for (int i = 0; i < 300; ++i) manyScans.insert(manyScans.end(), lastScan.begin(), lastScan.end());
  manyScans.insert(manyScans.end(), {0xFF, 0xD9});

  for (const Bytes* bytes : {&badScan, &manyScans}) {
    ui::PixelBuffer picture;
    ASSERT_TRUE(ui::DecodeJpeg(bytes->data(), bytes->size(), picture));
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.height, 16);
    EXPECT_TRUE(AllWhite(picture));
  }
}
