// The Lua reader's tokens.
#include <array>
#include <limits>
#include <string>

#include "internal/loot/lua.hpp"

namespace wardmere::loot {

namespace {

// Splits a file into tokens in one pass, choosing a branch by the class of the current byte.
// Classes are bit flags, since one byte can have several roles: 'e' is a letter and also continues
// a number. Each branch moves past what it consumed, so the loop always advances. Bytes are taken
// as Latin-1, one at a time, so a UTF-8 character is seen as separate bytes.
enum byteClass : std::uint8_t {
  space = 1,       // skipped
  letter = 2,      // starts an identifier (Latin-1 letters and _)
  digit = 4,       // continues an identifier
  numberByte = 8,  // continues a number: 0-9 . e E + -
};

constexpr std::array<std::uint8_t, 256> byteClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (const unsigned char c : {'\t', '\n', '\v', '\f', '\r', ' '}) classes[c] |= space;
  classes[0x85] |= space;
  classes[0xA0] |= space;
  const auto letters = [&](unsigned first, unsigned last) {
    for (unsigned c = first; c <= last; ++c) classes[c] |= letter;
  };
  letters('A', 'Z');
  letters('a', 'z');
  letters(0xAA, 0xAA);
  letters(0xB5, 0xB5);
  letters(0xBA, 0xBA);
  // The ranges leave out 0xD7 and 0xF7, the multiplication and division signs, which become
  // one-byte tokens.
  letters(0xC0, 0xD6);
  letters(0xD8, 0xF6);
  letters(0xF8, 0xFF);
  classes['_'] |= letter;
  for (unsigned c = '0'; c <= '9'; ++c) classes[c] |= digit | numberByte;
  // The signs let "1e-5" stay one token; in turn "3-2" is also read as a single number token.
  for (const unsigned char c : {'.', 'e', 'E', '+', '-'}) classes[c] |= numberByte;
  return classes;
}();

bool is(unsigned char c, byteClass wanted) { return (byteClasses[c] & wanted) != 0; }

// The text of a one-byte token: the byte itself, or for 0x80 and above the
// UTF-8 form of the Latin-1 character of that number.
constexpr std::array<char, 256 * 2> singleTexts = [] {
  std::array<char, 256 * 2> texts{};
  for (unsigned c = 0; c < 256; ++c) {
    if (c < 0x80) {
      texts[c * 2] = static_cast<char>(c);
    } else {
      // 0xA7 becomes 0xC2 0xA7: its top two bits go into the first byte and its low six into the
      // second.
      texts[c * 2] = static_cast<char>(0xC0 | (c >> 6));
      texts[c * 2 + 1] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return texts;
}();

std::string_view singleText(unsigned char c) { return {&singleTexts[c * 2], c < 0x80 ? 1u : 2u}; }

}  // namespace

Result<tokenList> lex(std::string_view s) {
  // Token texts are measured in 32 bits.
  if (s.size() > std::numeric_limits<std::uint32_t>::max()) return fail("text too large");
  tokenList list;
  // Distribution files hold about one token per five bytes.
  list.tokens.reserve(s.size() / 5 + 16);
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (is(c, space)) {
      ++i;
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      if (s.compare(i, 4, "--[[") == 0) {
        // The first "]]" ends the comment; block comments do not nest.
        const std::size_t close = s.find("]]", i + 4);
        if (close == std::string_view::npos) return fail("unterminated comment");
        i = close + 2;
      } else {
        const std::size_t lineFeed = s.find('\n', i + 2);
        // Stops on the line feed itself, which the next round skips as space.
        i = lineFeed == std::string_view::npos ? n : lineFeed;
      }
    } else if (c == '"' || c == '\'') {
      // Most strings have no escape and are used as they stand in the file.
      const std::size_t start = i + 1;
      std::size_t end = start;
      while (end < n && s[end] != static_cast<char>(c) && s[end] != '\\') ++end;
      if (end < n && s[end] == static_cast<char>(c)) {
        list.tokens.push_back({s.substr(start, end - start), stringKind});
        i = end + 1;
        continue;
      }
      // The slow path keeps the plain part already scanned and goes on from the first backslash,
      // or from the end of the text, where the string is reported as unterminated.
      std::string buffer(s.substr(start, end - start));
      i = end;
      bool closed = false;
      while (i < n) {
        const char b = s[i];
        if (b == static_cast<char>(c)) {
          closed = true;
          ++i;
          break;
        }
        if (b == '\\' && i + 1 < n) {
          const char escaped = s[i + 1];
          // Besides n, r and t, an escaped character stands for itself, so \" adds a quote without
          // closing the string.
          buffer.push_back(escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped);
          i += 2;
        } else {
          buffer.push_back(b);
          ++i;
        }
      }
      if (!closed) return fail("unterminated string");
      list.decoded.push_back(std::move(buffer));
      // The view must point at the stored element and not at `buffer`, which was moved from.
      // Moving the list keeps such views valid; a copy's tokens would still point into the
      // original.
      list.tokens.push_back({list.decoded.back(), stringKind});
    } else if (is(c, letter)) {
      const std::size_t start = i;
      ++i;
      while (i < n && is(static_cast<unsigned char>(s[i]), static_cast<byteClass>(letter | digit))) ++i;
      list.tokens.push_back({s.substr(start, i - start), identifierKind});
    } else if (is(c, digit) || c == '-') {
      const std::size_t start = i;
      ++i;
      while (i < n && is(static_cast<unsigned char>(s[i]), numberByte)) ++i;
      list.tokens.push_back({s.substr(start, i - start), numberKind});
    } else {
      // The kind is the raw byte even where the text is its two-byte UTF-8 form. The text lies in
      // a static table and depends on neither the input nor the list.
      list.tokens.push_back({singleText(c), c});
      ++i;
    }
  }
  return list;
}

}  // namespace wardmere::loot
