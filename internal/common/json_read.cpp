// Parsing JSON and reading record members, with Go-style error texts.
#include "internal/common/json_read.hpp"

#include <optional>
#include <string>

#include "internal/common/utf8.hpp"

namespace wardmere::json {
namespace {

namespace bj = boost::json;

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isBlank(std::string_view text) {
  for (char c : text) {
    if (!isJsonSpace(c)) return false;
  }
  return true;
}

// Invalid UTF-8 in a string value becomes U+FFFD, one per invalid byte, as
// Go's decoder does; the input is accepted rather than refused.
void repairText(bj::string& text) {
  const std::string_view view(text.data(), text.size());
  // This first pass only looks for an invalid byte, so a valid string returns without a copy.
  std::size_t i = 0;
  while (i < view.size()) {
    const utf8::Decoded decoded = utf8::decode(view, i);
    if (decoded.rune < 0) break;
    i += decoded.size;
  }
  if (i == view.size()) return;
  std::string repaired(view.substr(0, i));
  while (i < view.size()) {
    const utf8::Decoded decoded = utf8::decode(view, i);
    if (decoded.rune < 0) {
      repaired.append("\xEF\xBF\xBD");
      // Advancing by one byte gives each invalid byte its own replacement: 'a' followed by the
      // bytes FF FE becomes 'a' and two U+FFFD, seven bytes in all.
      ++i;
    } else {
      repaired.append(view.substr(i, decoded.size));
      i += decoded.size;
    }
  }
  // The view points into the storage of text, so the assignment has to wait until both loops have
  // finished reading.
  text = repaired;
}

// Edits the tree in place. The recursion goes as deep as the document nests, which parseValue
// limits through max_depth.
void repairStrings(bj::value& value) {
  switch (value.kind()) {
    case bj::kind::string: repairText(value.get_string()); break;
    case bj::kind::array:
      for (bj::value& element : value.get_array()) repairStrings(element);
      break;
    case bj::kind::object:
      for (auto& member : value.get_object()) repairStrings(member.value());
      break;
    default: break;
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at `at`, or -1.
int escapedUnit(std::string_view text, std::size_t at) {
  // The length test comes first so that the indexes below stay inside the text, also when the
  // caller probes for a second escape near the end.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hexValue(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool isHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The parser refuses a surrogate escape that is not half of a pair; it reads
// as U+FFFD instead, like invalid UTF-8. "\ufffd" has the escape's length, so
// the text keeps its offsets. Empty when nothing needed repair.
std::optional<std::string> repairSurrogateEscapes(std::string_view text) {
  std::optional<std::string> repaired;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!inString) {
      inString = c == '"';
      continue;
    }
    if (c == '"') {
      inString = false;
      continue;
    }
    if (c != '\\') continue;
    const int unit = escapedUnit(text, i);
    if (unit < 0) {
      ++i;  // the escaped character, whichever it is
      continue;
    }
    if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(text, i + 6))) {
      // Eleven here and one from the loop header pass both six-character escapes.
      i += 11;
      continue;
    }
    if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      // The copy is made at the first repair only. The scan goes on reading the original, whose
      // offsets also fit the copy.
      if (!repaired) repaired.emplace(text);
      repaired->replace(i, 6, "\\ufffd");
    }
    i += 5;
  }
  return repaired;
}

// Parses the first value of `text`; `consumed` receives the bytes it used.
Result<bj::value> parseValue(std::string_view original, std::size_t& consumed) {
  if (isBlank(original)) return fail("EOF");
  // This must live as long as the view below, which may point into it. Because the repair keeps
  // the length, consumed is valid for the caller's original text as well.
  const std::optional<std::string> repaired = repairSurrogateEscapes(original);
  const std::string_view text = repaired ? std::string_view(*repaired) : original;
  bj::parse_options options;
  // Boost's default limit is 32 levels, too few for deeply nested input.
  options.max_depth = 10000;
  // Lets invalid bytes through the parser so that repairStrings can replace them afterwards.
  options.allow_invalid_utf8 = true;
  bj::stream_parser parser({}, options);
  boost::system::error_code code;
  // write_some stops after one complete value and leaves the judgement of the remaining bytes to
  // the caller.
  consumed = parser.write_some(text.data(), text.size(), code);
  if (code) return fail("invalid JSON: " + code.message());
  // For "12" the parser still waits for more digits, and finish completes the number; for "[1,"
  // finish reports an error.
  if (!parser.done()) {
    // Everything was read and the value is still open (or a bare number that
    // only the end of input completes).
    parser.finish(code);
    if (code) return fail("unexpected EOF");
  }
  bj::value value = parser.release();
  repairStrings(value);
  return value;
}

// The pointer refers into the object, so it holds only while the object is left unchanged.
const bj::value* member(const bj::object& object, std::string_view name) {
  const auto found = object.find(name);
  if (found == object.end() || found->value().is_null()) return nullptr;
  return &found->value();
}

Status mismatch(const bj::value& value, std::string_view name, std::string_view type) {
  return std::unexpected(fieldTypeError(value, name, type));
}

}  // namespace

Result<bj::value> parseOne(std::string_view text) {
  std::size_t consumed = 0;
  Result<bj::value> value = parseValue(text, consumed);
  // The remainder is looked at only after a successful parse. With "{} x" the x is left over and
  // the call fails, while trailing line feeds pass.
  if (value && !isBlank(text.substr(consumed))) return fail("unexpected EOF");
  return value;
}

Result<bj::value> parseFirst(std::string_view text) {
  std::size_t consumed = 0;
  return parseValue(text, consumed);
}

Status readString(const bj::object& object, std::string_view name, std::string& target) {
  const bj::value* value = member(object, name);
  if (value == nullptr) return {};
  if (!value->is_string()) return mismatch(*value, name, "string");
  target.assign(value->get_string().data(), value->get_string().size());
  return {};
}

Status readInt(const bj::object& object, std::string_view name, std::int64_t& target) {
  const bj::value* value = member(object, name);
  if (value == nullptr) return {};
  // Only integral literals within int64 fit: 1.0, 1e3 and 2^63 do not.
  if (!value->is_int64()) return mismatch(*value, name, "int64");
  target = value->get_int64();
  return {};
}

// Accepts all three number kinds of the parser: 5 arrives as int64, 2^63 as uint64 and 5.5 as
// double. Integers beyond 2^53 may be rounded by the conversion.
Status readNumber(const bj::object& object, std::string_view name, double& target) {
  const bj::value* value = member(object, name);
  if (value == nullptr) return {};
  switch (value->kind()) {
    case bj::kind::int64: target = static_cast<double>(value->get_int64()); return {};
    case bj::kind::uint64: target = static_cast<double>(value->get_uint64()); return {};
    case bj::kind::double_: target = value->get_double(); return {};
    default: return mismatch(*value, name, "float64");
  }
}

Status readBool(const bj::object& object, std::string_view name, bool& target) {
  const bj::value* value = member(object, name);
  if (value == nullptr) return {};
  if (!value->is_bool()) return mismatch(*value, name, "bool");
  target = value->get_bool();
  return {};
}

std::string_view typeName(const bj::value& value) {
  switch (value.kind()) {
    case bj::kind::string: return "string";
    case bj::kind::int64:
    case bj::kind::uint64:
    case bj::kind::double_: return "number";
    case bj::kind::bool_: return "bool";
    case bj::kind::array: return "array";
    case bj::kind::object: return "object";
    case bj::kind::null: return "null";
  }
  return "null";
}

// Reading the text "7" with readInt from a member named port gives "json: cannot unmarshal string
// into field port of type int64".
Error fieldTypeError(const bj::value& value, std::string_view field, std::string_view type) {
  return Error("json: cannot unmarshal " + std::string(typeName(value)) + " into field " + std::string(field) +
               " of type " + std::string(type));
}

}  // namespace wardmere::json
