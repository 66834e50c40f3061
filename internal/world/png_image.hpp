// PNG encoding of base-map tiles (palette and RGBA) and decoding back to RGBA.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"

namespace wardmere::world {

struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 0;
  bool operator==(const Rgba&) const = default;
};

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;  // row by row
};

// A palette image: `indices` holds width·height positions in `palette`, row
// by row. The file's palette holds only the colours used, at 1, 2, 4 or 8
// bits a pixel, whichever is the fewest that hold them; their alphas go into
// the tRNS chunk.
Result<std::string> encodePalettePng(int width, int height, std::span<const std::uint8_t> indices,
                                     std::span<const Rgba> palette);
// As a palette image when it has at most 256 colours, else as RGBA.
Result<std::string> encodeRgbaPng(const RgbaImage& image);
// Any PNG, as 8-bit RGBA.
Result<RgbaImage> decodePng(std::string_view bytes);

}  // namespace wardmere::world
