// The Lua reader's values: shared texts, numbers and tables.
#pragma once

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace wardmere::loot {

struct Table;
using TablePtr = std::shared_ptr<Table>;

// An immutable byte string shared by every value that holds it: the files
// name the same items over and over, and a value stays small.
class Text {
 public:
  Text() = default;
  explicit Text(std::string_view text) : text_(std::make_shared<const std::string>(text)) {}

  std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
  bool operator==(const Text& other) const { return view() == other.view(); }

 private:
  std::shared_ptr<const std::string> text_;
};

// The dotted name of another table as written in the source (Foo.bar.baz).
// A kind of its own so that it is never taken for a text.
struct Reference {
  Text name;
  bool operator==(const Reference&) const = default;
};

// What a Lua expression of the distribution files reads as: nil (monostate),
// a boolean, a number, a text, a reference or a table. Tables are shared: after
// resolution one table may be reachable from several places.
using Value = std::variant<std::monostate, bool, double, Text, Reference, TablePtr>;

// The keyed entries of a table in ascending byte order of their keys, held
// in one sorted list: tables have few fields, and thousands of tables are read.
class FieldMap {
 public:
  using value_type = std::pair<std::string, Value>;
  using const_iterator = std::vector<value_type>::const_iterator;

  FieldMap() = default;
  // Takes entries in any order; of entries with equal keys the last one stays.
  explicit FieldMap(std::vector<value_type> entries);

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != end(); }

  // Sets `key` to `value`, replacing an entry of an equal key. Keys given in
  // ascending order are appended without a search.
  void insert_or_assign(std::string key, Value value);

 private:
  std::vector<value_type> entries_;
};

// One table constructor: keyed entries in `Fields` (a later equal key
// replaces the earlier one), positional entries in `Array` in source order.
struct Table {
  FieldMap Fields;
  std::vector<Value> Array;
};

inline FieldMap::FieldMap(std::vector<value_type> entries) : entries_(std::move(entries)) {
  std::ranges::stable_sort(entries_, {}, &value_type::first);
  // Keep the last of each run of equal keys.
  auto kept = entries_.begin();
  for (auto at = entries_.begin(); at != entries_.end(); ++at) {
    if (std::next(at) != entries_.end() && std::next(at)->first == at->first) continue;
    if (kept != at) *kept = std::move(*at);
    ++kept;
  }
  entries_.erase(kept, entries_.end());
}

inline FieldMap::const_iterator FieldMap::find(std::string_view key) const {
  const auto at = std::ranges::lower_bound(entries_, key, std::less<>(), &value_type::first);
  return at != entries_.end() && at->first == key ? at : entries_.end();
}

inline void FieldMap::insert_or_assign(std::string key, Value value) {
  if (entries_.empty() || entries_.back().first < key) {
    entries_.emplace_back(std::move(key), std::move(value));
    return;
  }
  const auto at = std::ranges::lower_bound(entries_, key, std::less<>(), &value_type::first);
  if (at->first == key) {
    at->second = std::move(value);
  } else {
    entries_.emplace(at, std::move(key), std::move(value));
  }
}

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
  const Text* held = std::get_if<Text>(&value);
  return held != nullptr ? held->view() : std::string_view();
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
