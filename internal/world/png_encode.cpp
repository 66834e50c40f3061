// PNG writing: the chunks around one zlib deflate call per image, with the deflate state kept per thread.
#include <array>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "internal/world/png_image.hpp"

namespace wardmere::world {

namespace {

constexpr std::uint8_t filterNone = 0;
constexpr std::uint8_t filterUp = 2;
constexpr int colourPalette = 3;
constexpr int colourRgba = 6;

void putBigEndian(std::string& out, std::uint32_t value) {
  const std::array<char, 4> bytes{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                                  static_cast<char>(value >> 8), static_cast<char>(value)};
  out.append(bytes.data(), bytes.size());
}

// Tiles are written for speed: level 1 with run-length matches only, which
// is what enlarged squares and rows repeated from the row above need. Raw
// deflate, in a zlib wrapper of our own: its checksum over rows of zeros
// costs nothing when worked out instead of summed byte by byte.
class Deflater {
 public:
  Deflater() { ready_ = deflateInit2(&stream_, 1, Z_DEFLATED, -15, 8, Z_RLE) == Z_OK; }
  ~Deflater() {
    if (ready_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Appends the zlib stream of `input`, whose Adler-32 is `checksum`, to `out`.
  bool compress(std::span<const std::uint8_t> input, std::uint32_t checksum, std::string& out) {
    if (!ready_ || deflateReset(&stream_) != Z_OK) return false;
    out.append("\x78\x01", 2);  // deflate, 32 KiB window, fastest
    const std::size_t start = out.size();
    const uLong bound = deflateBound(&stream_, static_cast<uLong>(input.size()));
    int status = Z_STREAM_ERROR;
    out.resize_and_overwrite(start + bound, [&](char* data, std::size_t) {
      stream_.next_in = const_cast<Bytef*>(input.data());
      stream_.avail_in = static_cast<uInt>(input.size());
      stream_.next_out = reinterpret_cast<Bytef*>(data + start);
      stream_.avail_out = static_cast<uInt>(bound);
      status = deflate(&stream_, Z_FINISH);
      return start + (bound - stream_.avail_out);
    });
    putBigEndian(out, checksum);
    return status == Z_STREAM_END;
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

// What one thread keeps between images: the deflate state (about 300 KiB,
// which costs a third of an encoding to set up) and the filtered rows.
struct Scratch {
  Deflater deflater;
  std::vector<std::uint8_t> filtered;
};

Scratch& scratch() {
  thread_local Scratch kept;
  return kept;
}


// Fills in the length of the chunk opened at `lengthAt`, whose data is all
// that follows, and appends its CRC.
void closeChunk(std::string& out, std::size_t lengthAt) {
  const std::size_t length = out.size() - lengthAt - 8;
  for (int index = 0; index < 4; ++index) out[lengthAt + static_cast<std::size_t>(index)] = static_cast<char>(length >> (24 - 8 * index));
  const auto* typed = reinterpret_cast<const Bytef*>(out.data() + lengthAt + 4);
  putBigEndian(out, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), typed, static_cast<uInt>(length + 4))));
}

std::size_t openChunk(std::string& out, std::string_view type) {
  const std::size_t at = out.size();
  out.append(4, '\0');
  out.append(type);
  return at;
}

void putHeader(std::string& out, int width, int height, int bitDepth, int colourType) {
  out.append("\x89PNG\r\n\x1a\n", 8);
  const std::size_t at = openChunk(out, "IHDR");
  putBigEndian(out, static_cast<std::uint32_t>(width));
  putBigEndian(out, static_cast<std::uint32_t>(height));
  out.push_back(static_cast<char>(bitDepth));
  out.push_back(static_cast<char>(colourType));
  out.append(3, '\0');  // deflate, adaptive filtering, no interlace
  closeChunk(out, at);
}

// Filtered rows and their Adler-32.
struct Filtered {
  std::span<const std::uint8_t> bytes;
  std::uint32_t checksum;
};

bool putPixels(std::string& out, const Filtered& filtered) {
  const std::size_t at = openChunk(out, "IDAT");
  if (!scratch().deflater.compress(filtered.bytes, filtered.checksum, out)) return false;
  closeChunk(out, at);
  closeChunk(out, openChunk(out, "IEND"));
  return true;
}

// Adler-32 of `checksum`'s bytes followed by `first` and `zeros` zero bytes.
std::uint32_t adlerOfZeros(std::uint32_t checksum, std::uint8_t first, std::size_t zeros) {
  constexpr std::uint64_t modulus = 65521;
  const std::uint64_t sum = ((checksum & 0xffff) + first) % modulus;
  const std::uint64_t sums = ((checksum >> 16) + sum + zeros % modulus * sum) % modulus;
  return static_cast<std::uint32_t>(sums << 16 | sum);
}

// A row equal to the one above goes as Up, all zeros, which deflate takes in
// a few long matches; any other row as it is.
template <typename FillRow>
Filtered filterRows(const std::uint8_t* rows, int height, std::size_t rowBytes,
                                         std::size_t packedBytes, FillRow fill) {
  std::vector<std::uint8_t>& filtered = scratch().filtered;
  filtered.resize(static_cast<std::size_t>(height) * (packedBytes + 1));
  std::uint8_t* out = filtered.data();
  std::uint32_t checksum = adler32(0, nullptr, 0);
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* source = rows + static_cast<std::size_t>(row) * rowBytes;
    if (row > 0 && std::memcmp(source, source - rowBytes, rowBytes) == 0) {
      *out = filterUp;
      std::memset(out + 1, 0, packedBytes);
      checksum = adlerOfZeros(checksum, filterUp, packedBytes);
    } else {
      *out = filterNone;
      fill(source, out + 1);
      checksum = static_cast<std::uint32_t>(adler32(checksum, out, static_cast<uInt>(packedBytes + 1)));
    }
    out += packedBytes + 1;
  }
  return {filtered, checksum};
}

int bitDepthFor(std::size_t colours) {
  if (colours <= 2) return 1;
  if (colours <= 4) return 2;
  if (colours <= 16) return 4;
  return 8;
}

// Packs a row of image-palette indices at `depth` bits, the first pixel in
// the high bits.
template <int depth>
void packRow(const std::uint8_t* source, std::size_t width, const std::array<std::uint8_t, 256>& local, std::uint8_t* out) {
  constexpr std::size_t perByte = 8 / depth;
  std::size_t column = 0;
  for (; column + perByte <= width; column += perByte) {
    std::uint8_t packed = 0;
    for (std::size_t sub = 0; sub < perByte; ++sub) packed = static_cast<std::uint8_t>(packed << depth | local[source[column + sub]]);
    *out++ = packed;
  }
  if (column < width) {
    std::uint8_t packed = 0;
    for (std::size_t sub = 0; sub < perByte; ++sub) {
      packed = static_cast<std::uint8_t>(packed << depth | (column + sub < width ? local[source[column + sub]] : 0));
    }
    *out = packed;
  }
}

using PackRow = void (*)(const std::uint8_t*, std::size_t, const std::array<std::uint8_t, 256>&, std::uint8_t*);

PackRow packerFor(int depth) {
  switch (depth) {
    case 1: return packRow<1>;
    case 2: return packRow<2>;
    case 4: return packRow<4>;
    default: return packRow<8>;
  }
}

Result<std::string> encodeIndexed(int width, int height, const std::uint8_t* indices, std::span<const Rgba> palette) {
  // The image's own palette holds only the colours it uses, so that few
  // colours pack several pixels into a byte.
  std::array<bool, 256> used{};
  const auto rowBytes = static_cast<std::size_t>(width);
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* source = indices + static_cast<std::size_t>(row) * rowBytes;
    if (row > 0 && std::memcmp(source, source - rowBytes, rowBytes) == 0) continue;
    for (std::size_t column = 0; column < rowBytes; ++column) used[source[column]] = true;
  }
  std::array<std::uint8_t, 256> local{};
  std::vector<Rgba> colours;
  for (std::size_t index = 0; index < used.size(); ++index) {
    if (!used[index]) continue;
    if (index >= palette.size()) return fail("png: palette index past the palette");
    local[index] = static_cast<std::uint8_t>(colours.size());
    colours.push_back(palette[index]);
  }
  const int depth = bitDepthFor(colours.size());
  const PackRow pack = packerFor(depth);
  const std::size_t packedBytes = (rowBytes * static_cast<std::size_t>(depth) + 7) / 8;
  const Filtered filtered = filterRows(
      indices, height, rowBytes, packedBytes, [&](const std::uint8_t* source, std::uint8_t* out) { pack(source, rowBytes, local, out); });

  std::string out;
  out.reserve(1024);
  putHeader(out, width, height, depth, colourPalette);
  std::size_t at = openChunk(out, "PLTE");
  for (const Rgba& colour : colours) {
    out.push_back(static_cast<char>(colour.red));
    out.push_back(static_cast<char>(colour.green));
    out.push_back(static_cast<char>(colour.blue));
  }
  closeChunk(out, at);
  // Alphas up to the last colour that is not opaque; the rest are.
  std::size_t alphas = colours.size();
  while (alphas > 0 && colours[alphas - 1].alpha == 255) --alphas;
  if (alphas > 0) {
    at = openChunk(out, "tRNS");
    for (std::size_t colour = 0; colour < alphas; ++colour) out.push_back(static_cast<char>(colours[colour].alpha));
    closeChunk(out, at);
  }
  if (!putPixels(out, filtered)) return fail("png: cannot encode the image");
  return out;
}

// The image as palette positions when it has at most 256 colours.
bool toIndexed(const RgbaImage& image, std::vector<std::uint8_t>& indices, std::vector<Rgba>& palette) {
  // Open addressing over the 32-bit colour; twice 256 slots keeps probes short.
  constexpr std::size_t slots = 512;
  std::array<std::uint32_t, slots> keys{};
  std::array<std::int16_t, slots> positions;
  positions.fill(-1);
  indices.resize(image.pixels.size());
  palette.clear();
  std::uint32_t lastKey = 0;
  std::uint8_t lastIndex = 0;
  bool hasLast = false;
  for (std::size_t pixel = 0; pixel < image.pixels.size(); ++pixel) {
    std::uint32_t key = 0;
    std::memcpy(&key, &image.pixels[pixel], sizeof key);
    if (hasLast && key == lastKey) {
      indices[pixel] = lastIndex;
      continue;
    }
    std::size_t slot = (key * 0x9E3779B1u) >> 23;
    while (positions[slot] >= 0 && keys[slot] != key) slot = (slot + 1) % slots;
    if (positions[slot] < 0) {
      if (palette.size() == 256) return false;
      keys[slot] = key;
      positions[slot] = static_cast<std::int16_t>(palette.size());
      palette.push_back(image.pixels[pixel]);
    }
    lastKey = key;
    lastIndex = static_cast<std::uint8_t>(positions[slot]);
    hasLast = true;
    indices[pixel] = lastIndex;
  }
  return true;
}

}  // namespace

Result<std::string> encodePalettePng(int width, int height, std::span<const std::uint8_t> indices,
                                     std::span<const Rgba> palette) {
  if (width <= 0 || height <= 0 || indices.size() != static_cast<std::size_t>(width) * height ||
      palette.empty() || palette.size() > 256) {
    return fail("png: invalid palette image");
  }
  return encodeIndexed(width, height, indices.data(), palette);
}

Result<std::string> encodeRgbaPng(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    return fail("png: invalid image");
  }
  thread_local std::vector<std::uint8_t> indices;
  thread_local std::vector<Rgba> palette;
  if (toIndexed(image, indices, palette)) return encodeIndexed(image.width, image.height, indices.data(), palette);
  static_assert(sizeof(Rgba) == 4);
  // Up throughout: averaged pixels rarely repeat a row whole, but mostly
  // repeat the pixel above, byte for byte.
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
  const auto* rows = reinterpret_cast<const std::uint8_t*>(image.pixels.data());
  std::vector<std::uint8_t>& filtered = scratch().filtered;
  filtered.resize(static_cast<std::size_t>(image.height) * (rowBytes + 1));
  for (int row = 0; row < image.height; ++row) {
    const std::uint8_t* source = rows + static_cast<std::size_t>(row) * rowBytes;
    std::uint8_t* out = filtered.data() + static_cast<std::size_t>(row) * (rowBytes + 1);
    out[0] = row == 0 ? filterNone : filterUp;
    for (std::size_t column = 0; column < rowBytes; ++column) {
      out[1 + column] = static_cast<std::uint8_t>(source[column] - (row == 0 ? 0 : source[column - rowBytes]));
    }
  }
  std::string out;
  out.reserve(4096);
  putHeader(out, image.width, image.height, 8, colourRgba);
  const auto checksum = static_cast<std::uint32_t>(
      adler32(adler32(0, nullptr, 0), filtered.data(), static_cast<uInt>(filtered.size())));
  if (!putPixels(out, {filtered, checksum})) return fail("png: cannot encode the image");
  return out;
}

}  // namespace wardmere::world
