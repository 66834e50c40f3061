// Reading request cookies and writing Set-Cookie headers.
#include "internal/auth/cookie.hpp"

#include <fmt/format.h>

#include <chrono>

namespace wardmere::auth {
namespace {

std::string_view trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Cookie names are HTTP tokens.
bool validName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    // Whether char is signed depends on the platform; the cast makes bytes from 0x80 up compare as
    // large numbers everywhere.
    const auto byte = static_cast<unsigned char>(c);
    // Refuses control characters, the space, DEL and everything outside ASCII.
    if (byte <= 0x20 || byte >= 0x7f) return false;
    if (std::string_view("()<>@,;:\\\"/[]?={}").find(c) != std::string_view::npos) return false;
  }
  return true;
}

// Looser than the check for names: an empty value passes, and so do spaces and commas inside it.
bool validValue(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f || c == '"' || c == ';' || c == '\\') return false;
  }
  return true;
}

}  // namespace

std::string SetCookie::header() const {
  std::string out = Name + "=" + Value;
  if (!Path.empty()) out += "; Path=" + Path;
  if (Expires) out += "; Expires=" + timefmt::formatHttpDate(*Expires);
  // Written even when it is 0, which tells a browser to drop the cookie at once. Browsers that
  // know Max-Age prefer it to Expires.
  out += fmt::format("; Max-Age={}", MaxAge);
  if (HttpOnly) out += "; HttpOnly";
  if (Secure) out += "; Secure";
  if (!SameSite.empty()) out += "; SameSite=" + SameSite;
  return out;
}

// Walks the headers in order and each header's parts from left to right. For the name b, the
// header a=1; b="x=y" is split at the semicolon, the second part is trimmed and cut at its first
// equals sign, and the quotes are removed, which returns x=y.
std::optional<std::string> RequestCookies::first(std::string_view name) const {
  for (const auto& header : Headers) {
    std::string_view rest = header;
    while (!rest.empty()) {
      const auto end = rest.find(';');
      auto part = trim(rest.substr(0, end));
      // Without a further semicolon the part above took all that was left, and an empty rest ends
      // the loop.
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      const auto equals = part.find('=');
      // A part without an equals sign is skipped, not treated as the end of the header.
      if (equals == std::string_view::npos) continue;
      const auto key = part.substr(0, equals);
      auto value = part.substr(equals + 1);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      // A matching name with an invalid value does not end the search; a later cookie of the same
      // name can still be returned.
      if (key == name && validName(key) && validValue(value)) return std::string(value);
    }
  }
  return std::nullopt;
}

}  // namespace wardmere::auth
