// libpng behind three functions. Tiles are written for speed (zlib level 1,
// the Up filter, which turns the repeated rows of enlarged squares into zeros).
#include "internal/world/png_image.hpp"

#include <csetjmp>

#include <png.h>

namespace wardmere::world {

namespace {

void appendToString(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

struct Encoding {
  int width;
  int height;
  int colourType;
  const std::uint8_t* rows;  // width · channels bytes per row
  int rowBytes;
  std::span<const Rgba> palette;
};

// No object with a destructor may live in this frame: libpng leaves it by
// longjmp on an error.
bool encode(const Encoding& image, std::string* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, appendToString, flushNothing);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               image.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (image.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_color colours[256];
    png_byte alphas[256];
    const int entries = static_cast<int>(image.palette.size());
    for (int index = 0; index < entries; ++index) {
      const Rgba& entry = image.palette[static_cast<std::size_t>(index)];
      colours[index] = {entry.red, entry.green, entry.blue};
      alphas[index] = entry.alpha;
    }
    png_set_PLTE(png, info, colours, entries);
    png_set_tRNS(png, info, alphas, entries, nullptr);
  }
  png_write_info(png, info);
  for (int row = 0; row < image.height; ++row) {
    png_write_row(png, image.rows + static_cast<std::size_t>(row) * static_cast<std::size_t>(image.rowBytes));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

Result<std::string> encoded(const Encoding& image) {
  std::string out;
  out.reserve(4096);
  if (!encode(image, &out)) return fail("png: cannot encode the image");
  return out;
}

}  // namespace

Result<std::string> encodePalettePng(int width, int height, std::span<const std::uint8_t> indices,
                                     std::span<const Rgba> palette) {
  if (width <= 0 || height <= 0 || indices.size() != static_cast<std::size_t>(width) * height ||
      palette.empty() || palette.size() > 256) {
    return fail("png: invalid palette image");
  }
  return encoded({width, height, PNG_COLOR_TYPE_PALETTE, indices.data(), width, palette});
}

Result<std::string> encodeRgbaPng(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    return fail("png: invalid image");
  }
  static_assert(sizeof(Rgba) == 4);
  return encoded({image.width, image.height, PNG_COLOR_TYPE_RGB_ALPHA,
                  reinterpret_cast<const std::uint8_t*>(image.pixels.data()), image.width * 4, {}});
}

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
