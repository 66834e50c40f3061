// ASCII case folding, the one place for it: protocol tokens, file names and keys, never user text (see lower_case.hpp).
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace wardmere::ascii {

// 'A'…'Z' lowered; every other byte kept, whatever the locale.
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline void lowerInPlace(std::string& text) {
  for (char& c : text) c = lower(c);
}

inline std::string lowered(std::string_view text) {
  std::string out(text);
  lowerInPlace(out);
  return out;
}

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace wardmere::ascii
