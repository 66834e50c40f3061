// A reader for the subset of Lua that the game's loot distribution files use.
#pragma once

// A reader for the subset of Lua that the game's loot distribution files use:
// table constructors assigned to names, holding literals, nested tables and
// references to other named tables. Nothing is ever run.

#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "internal/common/error.hpp"
#include "internal/loot/value.hpp"

namespace wardmere::loot {

// Token kinds that are not the token's own byte.
inline constexpr std::uint8_t identifierKind = 'i';
inline constexpr std::uint8_t numberKind = 'n';
inline constexpr std::uint8_t stringKind = 's';

// One lexical token. `text` is the identifier or number as written, a string's
// decoded content without quotes, or the one character of any other token
// (whose `kind` is then its byte).
struct token {
  token(std::string_view text, std::uint8_t kind)
      : data(text.data()), size(static_cast<std::uint32_t>(text.size())), kind(kind) {}
  std::string_view text() const { return {data, size}; }

  // Kept to 16 bytes: a file holds a token per few bytes.
  const char* data;
  std::uint32_t size;
  std::uint8_t kind;
};

// The tokens of one file. Texts point into the file's bytes, which must outlive
// the list, or into `decoded` (strings with escapes; deque elements never move).
struct tokenList {
  std::vector<token> tokens;
  std::deque<std::string> decoded;
};

// Splits a whole file into tokens; fails only on an unterminated block comment
// or string (and on a text of 4 GiB or more, far above any file read).
Result<tokenList> lex(std::string_view s);

// Reads values from a token list, starting at token `i`.
class parser {
 public:
  parser(std::span<const token> t, std::int64_t i) : t(t), i(i) {}

  // One value starting at token `i`; leaves `i` on the first token after it.
  // `depth` is the nesting level of the value (at most 64).
  Result<Value> value(std::int64_t depth);
  // True when a punctuation token remains at `i` and its text is `s`. A string
  // whose content looks like punctuation is never punctuation.
  bool peek(std::string_view s) const;
  // Drops the entries of tables left unfinished by a failure.
  void discardEntries();

  std::span<const token> t;
  std::int64_t i;

 private:
  Result<Value> tableConstructor(std::int64_t depth);
  Reference reference(std::string_view first);
  // The one Text of these bytes in this parser's file.
  Text intern(std::string_view bytes);

  // The entries of the tables being read, innermost last; each table takes
  // its own when it is complete, so that it is allocated once at its size.
  std::vector<Value> elements;
  std::vector<FieldMap::value_type> fields;
  std::unordered_map<std::string_view, Text> texts;
};

// The named tables of one file and the warnings of the tables that failed.
struct ParsedTables {
  TableMap tables;
  std::vector<std::string> warnings;
};

// Finds every `name = {...}` in a whole file (dotted names and one string index
// included) and reads its table. A table that fails becomes a warning
// "name: message" and the scan goes on inside it. Fails only when lexing fails.
Result<ParsedTables> ParseTables(std::string_view s);

}  // namespace wardmere::loot
