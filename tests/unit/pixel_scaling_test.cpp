#include "ui/pixel_scaling.h"

#include <gtest/gtest.h>

namespace {

PixelBuffer Picture(int32_t width, int32_t height, std::vector<uint32_t> pixels) {
  return {width, height, std::move(pixels)};
}

uint32_t Grey(uint32_t level) { return PackPixel(level, level, level); }

std::vector<uint32_t> Row(const PixelBuffer& picture, int32_t y) {
  std::vector<uint32_t> row;
  for (int32_t x = 0; x < picture.width; ++x) row.push_back(picture.At(x, y));
  return row;
}

TEST(ScalePixels, AnEdgeIsBlendedNotRepeated) {
  // Black | white, twice as wide: the pixels next to the edge lie between the two.
  const PixelBuffer scaled = ScalePixels(Picture(2, 1, {Grey(0), Grey(255)}), 4, 2);
  ASSERT_EQ(scaled.width, 4);
  ASSERT_EQ(scaled.height, 2);
  const std::vector<uint32_t> expected = {Grey(0), Grey(64), Grey(191), Grey(255)};
  EXPECT_EQ(Row(scaled, 0), expected);
  EXPECT_EQ(Row(scaled, 1), expected);
}

TEST(ScalePixels, KeepsEachChannelAndAFlatColourFlat) {
  const uint32_t orange = PackPixel(220, 120, 30);
  const PixelBuffer flat = ScalePixels(Picture(3, 2, std::vector<uint32_t>(6, orange)), 5, 3);  // 150 %, rounded
  ASSERT_EQ(flat.pixels.size(), 15u);
  for (uint32_t pixel : flat.pixels) EXPECT_EQ(pixel, orange);

  // Red above blue: the middle row of three is their even mix, channel by channel.
  const PixelBuffer mixed = ScalePixels(Picture(1, 2, {PackPixel(255, 0, 0), PackPixel(0, 0, 255)}), 1, 4);
  EXPECT_EQ(mixed.At(0, 0), PackPixel(255, 0, 0));
  EXPECT_EQ(mixed.At(0, 1), PackPixel(191, 0, 64));
  EXPECT_EQ(mixed.At(0, 3), PackPixel(0, 0, 255));
}

TEST(ScalePixels, OwnSizeIsTheSamePictureAndImpossibleSizesGiveNothing) {
  const PixelBuffer picture = Picture(2, 1, {Grey(10), Grey(20)});
  EXPECT_EQ(ScalePixels(picture, 2, 1).pixels, picture.pixels);
  EXPECT_TRUE(ScalePixels(picture, 0, 5).IsEmpty());
  EXPECT_TRUE(ScalePixels(picture, 3, -1).IsEmpty());
  EXPECT_TRUE(ScalePixels(PixelBuffer(), 4, 4).IsEmpty());
  EXPECT_TRUE(ScalePixels(picture, 65536, 65536).IsEmpty()) << "refused before anything is allocated";
}

}  // namespace
