#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wardmere::loot {

struct Table;
using TablePtr = std::shared_ptr<Table>;

// The dotted name of another table as written in the source (Foo.bar.baz).
// A kind of its own so that it is never taken for a text.
struct Reference {
  std::string name;
  bool operator==(const Reference&) const = default;
};

// What a Lua expression of the distribution files reads as: nil (monostate),
// a boolean, a number, a text, a reference or a table. Tables are shared: after
// resolution one table may be reachable from several places.
using Value = std::variant<std::monostate, bool, double, std::string, Reference, TablePtr>;

// One table constructor: keyed entries in `Fields` (a later equal key
// replaces the earlier one), positional entries in `Array` in source order.
struct Table {
  std::map<std::string, Value, std::less<>> Fields;
  std::vector<Value> Array;
};

// Named tables, in ascending byte order of their names.
using TableMap = std::map<std::string, TablePtr, std::less<>>;

// The table held by `value`, or null for any other kind.
inline const Table* table(const Value& value) {
  const TablePtr* held = std::get_if<TablePtr>(&value);
  return held != nullptr ? held->get() : nullptr;
}

// The number held by `value`, or `fallback` for any other kind.
inline double num(const Value& value, double fallback) {
  const double* held = std::get_if<double>(&value);
  return held != nullptr ? *held : fallback;
}

// The text held by `value`, or the empty text for any other kind.
inline std::string_view str(const Value& value) {
  const std::string* held = std::get_if<std::string>(&value);
  return held != nullptr ? std::string_view(*held) : std::string_view();
}

// The value stored under `key` in `t.Fields`, or null when there is none.
inline const Value* field(const Table& t, std::string_view key) {
  const auto found = t.Fields.find(key);
  return found != t.Fields.end() ? &found->second : nullptr;
}

// The table stored under `key`, or null when the field is absent or not a table.
inline const Table* fieldTable(const Table& t, std::string_view key) {
  const Value* value = field(t, key);
  return value != nullptr ? table(*value) : nullptr;
}

}  // namespace wardmere::loot
