// Request targets: splitting, percent-decoding, query values and path cleaning.
#include "internal/http/url.hpp"

namespace wardmere::http {

namespace {

// Splits and decodes request targets and tidies paths, working on text alone. parseTarget cuts at
// the first '?' before it decodes, so an escaped "%3F" stays part of the path, and it leaves the
// query raw for queryValue to decode pair by pair. Both rely on percentDecode, where the -1 of a
// non-hex digit becomes nullopt. cleanPath is a separate step that parseTarget does not call, so a
// decoded path can still hold ".." segments.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must exist: "%4" has size 2, so at i = 0 the test 2 >= 2 rejects it, while
      // "%41" passes.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%2F" gives 2 * 16 + 15 = 47, the slash. The result can be any byte, zero included.
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<Target> parseTarget(std::string_view target) {
  if (target.empty() || target.front() != '/') return std::nullopt;
  const auto question = target.find('?');
  const std::string_view rawPath = target.substr(0, question);
  auto path = percentDecode(rawPath, false);
  if (!path) return std::nullopt;
  Target result{std::move(*path), {}};
  if (question != std::string_view::npos) result.rawQuery = std::string(target.substr(question + 1));
  return result;
}

std::optional<std::string> queryValue(std::string_view rawQuery, std::string_view name) {
  while (!rawQuery.empty()) {
    const auto amp = rawQuery.find('&');
    const std::string_view pair = rawQuery.substr(0, amp);
    // The rest is advanced before the checks, so that each `continue` below moves on to the next
    // pair.
    rawQuery = amp == std::string_view::npos ? std::string_view{} : rawQuery.substr(amp + 1);
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    const auto equals = pair.find('=');
    // Without '=' the whole pair is the key, and its value is the empty string.
    const auto key = percentDecode(pair.substr(0, equals), true);
    if (!key || *key != name) continue;
    auto value = percentDecode(equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1), true);
    // A value with a bad escape does not end the search: "a=%zz&a=1" gives "1" for a.
    if (value) return value;
  }
  return std::nullopt;
}

std::string cleanPath(std::string_view path) {
  const bool rooted = !path.empty() && path.front() == '/';
  // Segments are written as they come and a ".." cuts the last one off again,
  // so that the clean path takes one allocation.
  std::string out;
  out.reserve(path.size() + 1);
  if (rooted) out.push_back('/');
  const std::size_t base = out.size();
  std::size_t floor = base;  // the end of the ".." that lead a relative path
  std::size_t kept = 0;      // the segments after them
  const auto append = [&](std::string_view segment) {
    if (out.size() > base) out.push_back('/');
    out.append(segment);
  };
  std::size_t start = 0;
  // `<=` admits one last empty segment after a trailing slash, which is then skipped.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment != "..") {
      append(segment);
      ++kept;
    } else if (kept > 0) {
      const auto slash = out.rfind('/');
      // "a/b/../c" cuts "a/b" back to "a" before c is added. In "/a/.." the slash found lies below
      // the floor, so the cut stops at 1 and keeps the root.
      out.resize(slash == std::string::npos || slash < floor ? floor : slash);
      --kept;
    } else if (!rooted) {
      append(segment);
      // Raising the floor keeps a leading ".." from being cut by a later one: "../a/.." ends as
      // "..".
      floor = out.size();
    }
  }
  if (out.empty()) return ".";
  return out;
}

}  // namespace wardmere::http
