// The Lua reader's parser: tables, assignments and references.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "internal/common/flags.hpp"
#include "internal/loot/lua.hpp"

namespace wardmere::loot {

namespace {

constexpr std::int64_t maxDepth = 64;

bool isPunctuation(const token& t) {
  return t.kind != identifierKind && t.kind != numberKind && t.kind != stringKind;
}

// True when token `at` exists and is the punctuation `c`. Punctuation tokens
// are their byte, and no punctuation byte is an identifier, number or string
// kind, so the kind alone tells.
bool hasPunctuation(std::span<const token> t, std::size_t at, char c) {
  return at < t.size() && t[at].kind == static_cast<std::uint8_t>(c);
}

bool hasKind(std::span<const token> t, std::size_t at, std::uint8_t kind) {
  return at < t.size() && t[at].kind == kind;
}

// A decimal floating-point literal, rounded to the nearest double. Too small a
// value reads as zero; too large a value fails.
Result<double> number(std::string_view text) {
  double result = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
  if (end != text.data() + text.size() || error == std::errc::invalid_argument) {
    return fail(fmt::format("parsing number {}: invalid syntax", quote(text)));
  }
  if (error == std::errc::result_out_of_range) {
    // from_chars does not say which way the value left the range; strtod does
    // (the text is a complete literal of plain ASCII, so the locale's decimal
    // point does not matter: the program never changes it from "C").
    const std::string copy(text);
    const double rounded = std::strtod(copy.c_str(), nullptr);
    if (rounded == HUGE_VAL || rounded == -HUGE_VAL) {
      return fail(fmt::format("parsing number {}: value out of range", quote(text)));
    }
    return rounded;
  }
  return result;
}

// A value's text form as a table key.
std::string keyText(const Value& value) {
  struct visitor {
    std::string operator()(std::monostate) const { return "<nil>"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(double d) const {
      // The shortest form that reads back to the same double, in %g style.
      std::array<char, 32> buffer{};
      const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), d, std::chars_format::general);
      return std::string(buffer.data(), written.ptr);
    }
    std::string operator()(const Text& s) const { return std::string(s.view()); }
    std::string operator()(const Reference& r) const { return std::string(r.name.view()); }
    std::string operator()(const TablePtr&) const { return "<table>"; }
  };
  return std::visit(visitor{}, value);
}

}  // namespace

bool parser::peek(std::string_view s) const {
  if (i < 0 || static_cast<std::size_t>(i) >= t.size()) return false;
  const token& next = t[static_cast<std::size_t>(i)];
  return isPunctuation(next) && next.text() == s;
}

void parser::discardEntries() {
  elements.clear();
  fields.clear();
}

Text parser::intern(std::string_view bytes) {
  const auto found = texts.find(bytes);
  if (found != texts.end()) return found->second;
  Text text(bytes);
  // The key views the Text's own bytes, which never move.
  texts.emplace(text.view(), text);
  return text;
}

Reference parser::reference(std::string_view first) {
  std::string name(first);
  while (true) {
    const auto at = static_cast<std::size_t>(i);
    if (hasPunctuation(t, at, '.') && hasKind(t, at + 1, identifierKind)) {
      name.push_back('.');
      name.append(t[at + 1].text());
      i += 2;
    } else if (hasPunctuation(t, at, '[') && hasKind(t, at + 1, stringKind) && hasPunctuation(t, at + 2, ']')) {
      name.push_back('.');
      name.append(t[at + 1].text());
      i += 3;
    } else {
      return Reference{intern(name)};
    }
  }
}

Result<Value> parser::value(std::int64_t depth) {
  if (depth > maxDepth || i < 0 || static_cast<std::size_t>(i) >= t.size()) {
    return fail("invalid nesting or truncated value");
  }
  const token& next = t[static_cast<std::size_t>(i)];
  ++i;
  const std::string_view text = next.text();
  switch (next.kind) {
    case identifierKind:
      if (text == "true") return Value(true);
      if (text == "false") return Value(false);
      if (text == "nil") return Value();
      if (text == "NaN" || text == "Infinity" || text == "math") {
        return fail(fmt::format("dynamic expression {}", text));
      }
      return Value(reference(text));
    case numberKind: {
      Result<double> parsed = number(text);
      if (!parsed) return std::unexpected(std::move(parsed.error()));
      return Value(*parsed);
    }
    case stringKind:
      return Value(intern(text));
    case '{':
      return tableConstructor(depth);
    default:
      return fail(fmt::format("unsupported expression {}", text));
  }
}

// Entered just after the opening brace.
Result<Value> parser::tableConstructor(std::int64_t depth) {
  const std::size_t firstElement = elements.size();
  const std::size_t firstField = fields.size();
  while (true) {
    if (peek("}")) {
      ++i;
      auto out = std::make_shared<Table>();
      out->Array.assign(std::make_move_iterator(elements.begin() + static_cast<std::ptrdiff_t>(firstElement)),
                        std::make_move_iterator(elements.end()));
      elements.resize(firstElement);
      if (fields.size() > firstField) {
        out->Fields = FieldMap(std::vector<FieldMap::value_type>(
            std::make_move_iterator(fields.begin() + static_cast<std::ptrdiff_t>(firstField)),
            std::make_move_iterator(fields.end())));
        fields.resize(firstField);
      }
      return Value(std::move(out));
    }

    std::string key;
    const auto at = static_cast<std::size_t>(i);
    if (hasKind(t, at, identifierKind) && hasPunctuation(t, at + 1, '=')) {
      key = t[at].text();
      i += 2;
    } else if (peek("[")) {
      ++i;
      Result<Value> bracketed = value(depth + 1);
      if (!bracketed) return bracketed;
      key = keyText(*bracketed);
      if (!peek("]")) return fail("expected ]");
      ++i;
      if (!peek("=")) return fail("expected =");
      ++i;
    }

    Result<Value> entry = value(depth + 1);
    if (!entry) return entry;
    if (key.empty()) {
      elements.push_back(std::move(*entry));
    } else {
      fields.emplace_back(std::move(key), std::move(*entry));
    }

    if (peek(",") || peek(";")) {
      ++i;
    } else if (!peek("}")) {
      return fail("expected table separator");
    }
  }
}

Result<ParsedTables> ParseTables(std::string_view s) {
  Result<tokenList> lexed = lex(s);
  if (!lexed) return std::unexpected(std::move(lexed.error()));
  const std::span<const token> t = lexed->tokens;
  const std::size_t n = t.size();

  ParsedTables out;
  // One reader for the whole file, so that its scratch lists are reused.
  parser reader(t, 0);
  std::size_t k = 0;
  while (k < n) {
    if (t[k].kind != identifierKind) {
      ++k;
      continue;
    }
    std::string name(t[k].text());
    std::size_t j = k + 1;
    while (j + 1 < n && hasPunctuation(t, j, '.') && t[j + 1].kind == identifierKind) {
      name.push_back('.');
      name.append(t[j + 1].text());
      j += 2;
    }
    // One string index may follow, and something must come after its bracket.
    if (j + 3 < n && hasPunctuation(t, j, '[') && t[j + 1].kind == stringKind && hasPunctuation(t, j + 2, ']')) {
      name.push_back('.');
      name.append(t[j + 1].text());
      j += 3;
    }
    if (!(j + 1 < n && hasPunctuation(t, j, '=') && hasPunctuation(t, j + 1, '{'))) {
      ++k;
      continue;
    }
    reader.i = static_cast<std::int64_t>(j + 1);
    Result<Value> read = reader.value(0);
    if (read) {
      // Nothing inside a table that was read is scanned again.
      out.tables.insert_or_assign(std::move(name), std::get<TablePtr>(std::move(*read)));
      k = static_cast<std::size_t>(reader.i);
    } else {
      // The scan goes on inside the failed table, whose inner named tables are
      // then found on their own.
      out.warnings.push_back(fmt::format("{}: {}", name, read.error().text()));
      reader.discardEntries();
      k = j + 2;
    }
  }
  return out;
}

}  // namespace wardmere::loot
