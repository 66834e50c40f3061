/*
 * Trims white space from both ends of UTF-8 text by decoding one sequence at a time, first from
 * the front, then from the back. Nothing is copied: the result views the caller's bytes and must
 * not outlive them.
 */
#include "internal/api/queries/text.hpp"

#include <cstdint>

#include "internal/common/utf8.hpp"

namespace wardmere::api::queries {

namespace {

bool isSpace(std::int32_t rune) {
  switch (rune) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return rune >= 0x2000 && rune <= 0x200A;
  }
}

}  // namespace

std::string_view trimSpace(std::string_view text) {
  while (!text.empty()) {
    const utf8::Decoded first = utf8::decode(text, 0);
    if (!isSpace(first.rune)) break;
    text.remove_prefix(first.size);
  }
  // With a trailing U+3000, bytes E3 80 80, `start` steps back two bytes to E3.
  while (!text.empty()) {
    // The start of the last sequence: step back over continuation bytes.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const utf8::Decoded last = utf8::decode(text, start);
    // A sequence that ends before the text does leaves stray bytes behind it, so trimming stops
    // there.
    if (start + last.size != text.size() || !isSpace(last.rune)) break;
    text.remove_suffix(last.size);
  }
  return text;
}

}  // namespace wardmere::api::queries
