// Removes leading and trailing white space.
#include "internal/common/trim_space.hpp"

#include <cstdint>

#include "internal/common/utf8.hpp"

namespace wardmere::utf8 {

namespace {

bool isSpaceRune(std::int32_t rune) {
  switch (rune) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return rune >= 0x2000 && rune <= 0x200A;
  }
}

// Byte length of the white-space character that ends `text`, or 0. Every
// white-space character starts with a lead byte, so the decode starts at the
// last byte that is not a continuation byte.
std::size_t spaceBefore(std::string_view text) {
  std::size_t start = text.size();
  for (std::size_t back = 0; back < 4 && start > 0; ++back) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
  }
  const Decoded decoded = decode(text, start);
  if (start + decoded.size != text.size() || !isSpaceRune(decoded.rune)) return 0;
  return decoded.size;
}

}  // namespace

std::string_view trimSpace(std::string_view text) {
  while (!text.empty()) {
    const Decoded decoded = decode(text, 0);
    if (!isSpaceRune(decoded.rune)) break;
    text.remove_prefix(decoded.size);
  }
  while (!text.empty()) {
    const std::size_t size = spaceBefore(text);
    if (size == 0) break;
    text.remove_suffix(size);
  }
  return text;
}

}  // namespace wardmere::utf8
