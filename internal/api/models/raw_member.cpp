// Finds the raw bytes of one top-level member of a JSON text.
#include "internal/api/models/raw_member.hpp"

#include <boost/json.hpp>

namespace wardmere::api {
namespace {

// A scanner over text that has been parsed successfully, so it only needs to
// find where things end, never to reject anything.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool atEnd() const { return at_ >= text_.size(); }
  char peek() const { return text_[at_]; }
  std::size_t position() const { return at_; }
  void advance() { ++at_; }

  void skipSpace() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) advance();
  }

  // At an opening quote; moves past the closing one.
  void skipString() {
    advance();
    // A backslash takes the next character with it, so an escaped quote does not end the string.
    while (!atEnd() && peek() != '"') {
      if (peek() == '\\') advance();
      advance();
    }
    advance();
  }

  void skipValue() {
    if (peek() == '"') {
      skipString();
      return;
    }
    if (peek() == '{' || peek() == '[') {
      // One counter serves both bracket kinds, because valid text closes them in order. For
      // {"a":[1]} it goes 1, 2, 1, 0. Strings are skipped whole, so a brace inside one is not
      // counted.
      int depth = 0;
      do {
        if (peek() == '"') {
          skipString();
          continue;
        }
        if (peek() == '{' || peek() == '[') ++depth;
        if (peek() == '}' || peek() == ']') --depth;
        advance();
      } while (depth > 0 && !atEnd());
      return;
    }
    // Numbers, true, false and null have no closing mark and end at a delimiter, white space or
    // the end of text.
    while (!atEnd() && peek() != ',' && peek() != '}' && peek() != ']' && peek() != ' ' && peek() != '\t' &&
           peek() != '\n' && peek() != '\r') {
      advance();
    }
  }

  std::string_view slice(std::size_t from) const { return text_.substr(from, at_ - from); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// A key as written, quotes included, compared after decoding its escapes.
bool keyEquals(std::string_view quoted, std::string_view name) {
  const auto inner = quoted.substr(1, quoted.size() - 2);
  if (inner.find('\\') == std::string_view::npos) return inner == name;
  boost::system::error_code error;
  const auto decoded = boost::json::parse(quoted, error);
  return !error && decoded.is_string() && std::string_view(decoded.get_string()) == name;
}

}  // namespace

std::string_view rawMember(std::string_view text, std::string_view name) {
  Scanner scanner(text);
  scanner.skipSpace();
  if (scanner.atEnd() || scanner.peek() != '{') return {};
  scanner.advance();
  std::string_view found;
  for (;;) {
    scanner.skipSpace();
    if (scanner.atEnd() || scanner.peek() != '"') return found;
    const auto keyStart = scanner.position();
    scanner.skipString();
    const auto key = scanner.slice(keyStart);
    scanner.skipSpace();
    scanner.advance();  // ':'
    scanner.skipSpace();
    const auto valueStart = scanner.position();
    scanner.skipValue();
    // The scan goes on after a match so that a later duplicate replaces it. The slice is a view
    // into text and lives only as long as that buffer.
    if (keyEquals(key, name)) found = scanner.slice(valueStart);
    scanner.skipSpace();
    if (scanner.atEnd() || scanner.peek() != ',') return found;
    scanner.advance();
  }
}

}  // namespace wardmere::api
