// Decoding and encoding UTF-8 code points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wardmere::utf8 {

// One decoded code point. `rune` is -1 for a byte that does not start a valid
// sequence (overlong forms, surrogates and values above U+10FFFF included);
// such a byte always counts as one, so every invalid byte is reported once.
struct Decoded {
  std::int32_t rune;
  std::size_t size;
};

// Decodes the sequence starting at `text[at]`; `at` must be inside `text`.
inline Decoded decode(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const std::size_t left = text.size() - at;
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};
  constexpr Decoded bad{-1, 1};
  const auto continuation = [](unsigned char b) { return b >= 0x80 && b <= 0xBF; };
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left < 2 || !continuation(byte(1))) return bad;
    return {static_cast<std::int32_t>(((b0 & 0x1F) << 6) | (byte(1) & 0x3F)), 2};
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left < 3) return bad;
    const unsigned char b1 = byte(1);
    // E0 needs A0.. to avoid overlong forms; ED stops at 9F to exclude surrogates.
    const unsigned char low = b0 == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = b0 == 0xED ? 0x9F : 0xBF;
    if (b1 < low || b1 > high || !continuation(byte(2))) return bad;
    return {static_cast<std::int32_t>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (byte(2) & 0x3F)), 3};
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left < 4) return bad;
    const unsigned char b1 = byte(1);
    // F0 needs 90.. (no overlong forms); F4 stops at 8F (nothing above U+10FFFF).
    const unsigned char low = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = b0 == 0xF4 ? 0x8F : 0xBF;
    if (b1 < low || b1 > high || !continuation(byte(2)) || !continuation(byte(3))) return bad;
    return {static_cast<std::int32_t>(((b0 & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                                      (byte(3) & 0x3F)),
            4};
  }
  return bad;
}

}  // namespace wardmere::utf8
