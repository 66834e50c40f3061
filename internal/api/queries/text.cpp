#include "internal/api/queries/text.hpp"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

#include "internal/common/utf8.hpp"

namespace wardmere::api::queries {

namespace {

// The C library's Unicode tables, independent of the process's own locale.
locale_t unicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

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

void appendLowerCase(std::string& out, std::string_view text) {
  const locale_t locale = unicodeLocale();
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : static_cast<char>(byte));
      ++at;
      continue;
    }
    const utf8::Decoded decoded = utf8::decode(text, at);
    at += decoded.size;
    if (decoded.rune < 0) {
      appendRune(out, 0xFFFD);
    } else {
      appendRune(out, static_cast<std::uint32_t>(towlower_l(static_cast<wint_t>(decoded.rune), locale)));
    }
  }
}

std::string lowerCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendLowerCase(out, text);
  return out;
}

std::string_view trimSpace(std::string_view text) {
  while (!text.empty()) {
    const utf8::Decoded first = utf8::decode(text, 0);
    if (!isSpace(first.rune)) break;
    text.remove_prefix(first.size);
  }
  while (!text.empty()) {
    // The start of the last sequence: step back over continuation bytes.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const utf8::Decoded last = utf8::decode(text, start);
    if (start + last.size != text.size() || !isSpace(last.rune)) break;
    text.remove_suffix(last.size);
  }
  return text;
}

}  // namespace wardmere::api::queries
