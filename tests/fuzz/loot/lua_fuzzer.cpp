// ParseTables over untrusted bytes.
// Besides the sanitizers, every table that is read must come back unchanged when written
// out as Lua and read again, and its nesting must stay within the limit.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "internal/loot/lua.hpp"
#include "tests/fuzz/require.hpp"

using wardmere::fuzzing::require;

namespace {

using namespace wardmere::loot;

// Only quotes and backslashes are escaped, so a"b becomes "a\"b"; every other byte, control bytes
// included, goes out raw and must be read back as itself.
void writeString(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

void writeValue(std::string& out, const Value& value, int depth);

void writeTable(std::string& out, const Table& t, int depth) {
  // The outermost table has depth 0, so a table at depth 64 still passes and one at 65 aborts.
  // This also bounds the mutual recursion with writeValue.
  require(depth <= 64);
  out.push_back('{');
  for (const auto& [key, value] : t.Fields) {
    require(!key.empty());
    out.push_back('[');
    writeString(out, key);
    out.append("]=");
    writeValue(out, value, depth + 1);
    out.push_back(',');
  }
  // Positional values carry no index, so their order alone places them; a nil is written out too,
  // or later values would move up.
  for (const Value& value : t.Array) {
    writeValue(out, value, depth + 1);
    out.push_back(';');
  }
  out.push_back('}');
}

void writeValue(std::string& out, const Value& value, int depth) {
  if (std::holds_alternative<std::monostate>(value)) {
    out.append("nil");
  } else if (const bool* b = std::get_if<bool>(&value)) {
    out.append(*b ? "true" : "false");
  } else if (const double* d = std::get_if<double>(&value)) {
    char buffer[32];
    // Without a precision, to_chars gives the shortest text that reads back as exactly the same
    // double, and 32 bytes hold the longest such text.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, *d);
    out.append(buffer, written.ptr);
    out.push_back(' ');  // keeps a following "--" from joining the number
  } else if (const Text* s = std::get_if<Text>(&value)) {
    writeString(out, s->view());
  } else if (const Reference* r = std::get_if<Reference>(&value)) {
    // The first part is an identifier; every further part is written as a
    // string index, which joins back to the same dotted name.
    const std::string_view name = r->name.view();
    // For a.b.c this writes a["b"]["c"]. Without a dot, substr takes the whole name and the loop
    // never runs.
    const std::size_t dot = name.find('.');
    out.append(name.substr(0, dot));
    for (std::size_t at = dot; at != std::string_view::npos;) {
      const std::size_t next = name.find('.', at + 1);
      out.push_back('[');
      writeString(out, name.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1));
      out.push_back(']');
      at = next;
    }
  } else {
    // The depth is passed on unchanged because writeTable already added one for its children.
    writeTable(out, *std::get<TablePtr>(value), depth);
  }
}

bool same(const Value& a, const Value& b);

bool sameTable(const Table& a, const Table& b) {
  // Equal sizes must be settled first: the loops below test only a's end while stepping through b
  // as well.
  if (a.Fields.size() != b.Fields.size() || a.Array.size() != b.Array.size()) return false;
  for (auto x = a.Fields.begin(), y = b.Fields.begin(); x != a.Fields.end(); ++x, ++y) {
    if (x->first != y->first || !same(x->second, y->second)) return false;
  }
  for (std::size_t index = 0; index < a.Array.size(); ++index) {
    if (!same(a.Array[index], b.Array[index])) return false;
  }
  return true;
}

bool same(const Value& a, const Value& b) {
  // Once the alternatives match, the std::get calls on b below cannot throw.
  if (a.index() != b.index()) return false;
  // Tables are compared by content, as the two parses build separate objects.
  if (const TablePtr* t = std::get_if<TablePtr>(&a)) return sameTable(**t, *std::get<TablePtr>(b));
  if (const double* d = std::get_if<double>(&a)) {
    const double other = std::get<double>(b);
    // Since 0.0 == -0.0, the sign is compared separately so that a lost minus is noticed. A NaN
    // would count as different even from itself.
    return *d == other && std::signbit(*d) == std::signbit(other);
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto parsed = ParseTables(bytes);
  if (!parsed) return 0;
  for (const std::string& warning : parsed->warnings) require(warning.find(": ") != std::string::npos);
  for (const auto& [name, t] : parsed->tables) {
    require(!name.empty() && t != nullptr);
    // Each table is written alone under the fixed name x, so its own name never needs to be valid
    // Lua here.
    std::string lua = "x = ";
    writeTable(lua, *t, 0);
    const auto again = ParseTables(lua);
    // The text was generated from an accepted table, so even a warning on the second reading is a
    // failure.
    require(again.has_value() && again->warnings.empty() && again->tables.size() == 1);
    require(sameTable(*t, *again->tables.at("x")));
  }
  return 0;
}
