// Tests of tile PNGs read back pixel by pixel.
// Tile PNGs read back pixel by pixel: palette images at each bit depth, row
// widths that end inside a byte, repeated rows, transparency, and RGBA images
// with few and with too many colours for a palette.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "internal/world/png_image.hpp"

namespace wardmere::world {
namespace {

// IHDR's bit depth and colour type.
std::pair<int, int> depthAndType(const std::string& png) {
  return {static_cast<unsigned char>(png.at(24)), static_cast<unsigned char>(png.at(25))};
}

std::vector<Rgba> paletteOf(std::size_t size) {
  std::vector<Rgba> palette;
  for (std::size_t index = 0; index < size; ++index) {
    const auto value = static_cast<std::uint8_t>(index);
    palette.push_back({value, static_cast<std::uint8_t>(255 - value), static_cast<std::uint8_t>(value * 7),
                       static_cast<std::uint8_t>(index % 3 == 0 ? 255 : index % 3 == 1 ? 96 : 0)});
  }
  return palette;
}

struct PaletteCase {
  const char* name;
  int width;
  std::size_t coloursUsed;  // the image uses indices 0, step, 2·step, … of a 40-colour palette
  int depth;
};

class PalettePngTest : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PalettePngTest, ReadsBackPixelByPixel) {
  const PaletteCase& param = GetParam();
  const std::vector<Rgba> palette = paletteOf(40);
  const int height = 16;
  const std::size_t step = palette.size() / param.coloursUsed;
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(param.width) * height);
  for (int y = 0; y < height; ++y) {
    // Rows 3 and 4 repeat row 2, as enlarged squares do.
    const int source = y == 3 || y == 4 ? 2 : y;
    for (int x = 0; x < param.width; ++x) {
      const std::size_t colour = static_cast<std::size_t>(x + source * param.width) % param.coloursUsed;
      indices[static_cast<std::size_t>(x + y * param.width)] = static_cast<std::uint8_t>(colour * step);
    }
  }
  const Result<std::string> png = encodePalettePng(param.width, height, indices, palette);
  ASSERT_TRUE(png) << png.error().text();
  EXPECT_EQ(depthAndType(*png), std::pair(param.depth, 3));
  const Result<RgbaImage> image = decodePng(*png);
  ASSERT_TRUE(image) << image.error().text();
  ASSERT_EQ(image->width, param.width);
  ASSERT_EQ(image->height, height);
  for (std::size_t pixel = 0; pixel < indices.size(); ++pixel) {
    const Rgba expected = palette[indices[pixel]];
    // A fully transparent pixel's colour is not kept.
    const Rgba got = image->pixels[pixel];
    if (expected.alpha == 0) {
      EXPECT_EQ(got.alpha, 0) << pixel;
    } else {
      EXPECT_EQ(got, expected) << pixel;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, PalettePngTest,
                         ::testing::Values(PaletteCase{"OneColour", 256, 1, 1}, PaletteCase{"TwoColours", 13, 2, 1},
                                           PaletteCase{"FourColours", 7, 4, 2}, PaletteCase{"FiveColours", 256, 5, 4},
                                           PaletteCase{"SixteenColours", 3, 16, 4},
                                           PaletteCase{"SeventeenColours", 256, 17, 8},
                                           PaletteCase{"AllForty", 41, 40, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PalettePng, RefusesIndicesPastThePaletteAndBadSizes) {
  const std::vector<Rgba> palette = paletteOf(4);
  const std::vector<std::uint8_t> indices = {0, 1, 2, 4};
  const Result<std::string> past = encodePalettePng(2, 2, indices, palette);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().text(), "png: palette index past the palette");
  const Result<std::string> short_ = encodePalettePng(3, 2, indices, palette);
  ASSERT_FALSE(short_);
  EXPECT_EQ(short_.error().text(), "png: invalid palette image");
  EXPECT_FALSE(encodePalettePng(2, 2, indices, {}));
}

// `colours` distinct colours over a 256 × 256 image, averaged-looking alphas.
RgbaImage imageOf(std::size_t colours) {
  RgbaImage image{256, 256, std::vector<Rgba>(256 * 256)};
  for (std::size_t pixel = 0; pixel < image.pixels.size(); ++pixel) {
    const std::size_t colour = (pixel / 3) % colours;
    image.pixels[pixel] = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                           static_cast<std::uint8_t>(colour * 31), static_cast<std::uint8_t>(colour % 4 == 0 ? 128 : 255)};
  }
  return image;
}

TEST(RgbaPng, FewColoursGoAsAPaletteAndManyAsRgbaBothExact) {
  for (const auto& [colours, type] : {std::pair<std::size_t, int>{256, 3}, {257, 6}, {5000, 6}}) {
    const RgbaImage image = imageOf(colours);
    const Result<std::string> png = encodeRgbaPng(image);
    ASSERT_TRUE(png) << png.error().text();
    EXPECT_EQ(depthAndType(*png), std::pair(8, type)) << colours;
    const Result<RgbaImage> back = decodePng(*png);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(back->pixels, image.pixels) << colours;
  }
  EXPECT_FALSE(encodeRgbaPng(RgbaImage{2, 2, std::vector<Rgba>(3)}));
}

TEST(Png, DamagedBytesAreAnError) {
  const Result<std::string> png = encodeRgbaPng(imageOf(3));
  ASSERT_TRUE(png);
  std::string damaged = *png;
  damaged.resize(damaged.size() - 20);  // the end of the pixel data and IEND cut off
  EXPECT_FALSE(decodePng(damaged));
  EXPECT_FALSE(decodePng("not a png"));
}

}  // namespace
}  // namespace wardmere::world
