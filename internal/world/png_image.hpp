// PNG encoding of base-map tiles (palette and RGBA) and decoding back to RGBA, through libpng.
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

// An 8-bit palette image: `indices` holds width·height palette positions,
// row by row; the palette's alphas go into the tRNS chunk.
Result<std::string> encodePalettePng(int width, int height, std::span<const std::uint8_t> indices,
                                     std::span<const Rgba> palette);
Result<std::string> encodeRgbaPng(const RgbaImage& image);
// Any PNG, as 8-bit RGBA.
Result<RgbaImage> decodePng(std::string_view bytes);

}  // namespace wardmere::world
