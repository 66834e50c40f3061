// Unicode lower-casing of UTF-8 text, whatever the locale.
#include "internal/common/lower_case.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <locale.h>
#include <wctype.h>
#endif

#include <cstdint>

#include "internal/common/utf8.hpp"
#include "internal/common/ascii.hpp"

namespace wardmere::utf8 {

namespace {

// The C library's Unicode tables, whatever the process's own locale. Without
// them (never on the supported systems) a character beyond ASCII stays as it
// is.
#ifdef _WIN32
// The system's own tables, locale-independent: the C runtime the programs
// link (msvcrt) has no UTF-8 locale, and with it no case beyond ASCII.
// Windows' wide characters end at U+FFFF; the rare capitals beyond stay.
std::uint32_t lowerRune(std::uint32_t rune) {
  if (rune > 0xFFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return rune;
  wchar_t unit = static_cast<wchar_t>(rune);
  wchar_t lowered = unit;
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, &unit, 1, &lowered, 1, nullptr, nullptr, 0) != 1) {
    return rune;
  }
  return static_cast<std::uint32_t>(lowered);
}
#else
std::uint32_t lowerRune(std::uint32_t rune) {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale == static_cast<locale_t>(0) ? rune
                                            : static_cast<std::uint32_t>(towlower_l(static_cast<wint_t>(rune), locale));
}
#endif

// Picks the length by range and puts six bits in each continuation byte: U+00E9 becomes C3 A9,
// from 0xC0 | 3 and 0x80 | 0x29.
void appendRune(std::string& out, std::uint32_t rune) {
  if (rune < 0x80) {
    out.push_back(static_cast<char>(rune));
  } else if (rune < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (rune >> 6)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  } else if (rune < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (rune >> 12)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (rune >> 18)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  }
}

}  // namespace

void appendLowerCase(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      out.push_back(ascii::lower(static_cast<char>(byte)));
      ++at;
      continue;
    }
    const Decoded decoded = decode(text, at);
    at += decoded.size;
    appendRune(out, decoded.rune < 0 ? 0xFFFD : lowerRune(static_cast<std::uint32_t>(decoded.rune)));
  }
}

std::string lowerCase(std::string_view text) {
  std::string out;
  // Only an estimate: an invalid byte, for example, grows to the three bytes of U+FFFD.
  out.reserve(text.size());
  appendLowerCase(out, text);
  return out;
}

}  // namespace wardmere::utf8
