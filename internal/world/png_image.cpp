// PNG reading through libpng's simplified interface, any kind of PNG to 8-bit RGBA.
#include "internal/world/png_image.hpp"

#include <png.h>

namespace wardmere::world {

Result<RgbaImage> decodePng(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return fail(std::string("png: ") + image.message);
  }
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  out.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return fail(std::string("png: ") + image.message);
  }
  return out;
}

}  // namespace wardmere::world
