// Replaces references to named tables by the tables they name.
#pragma once

// Replacing references to named tables by the tables they name, for one
// resolution of the loot index.

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "internal/loot/loot.hpp"
#include "internal/loot/value.hpp"

namespace wardmere::loot {

// Where a value sits, for warnings: the source and table name, then ".key",
// "[]" or " -> Reference" per step. Spelled out only when a warning needs it.
struct pathNode {
  const pathNode* parent = nullptr;
  std::string_view separator;
  std::string_view text;
};

std::string pathText(const pathNode& path);

// One resolution: copies of parsed tables with every reference replaced by a
// copy of its target. Each parsed table is copied at most once, so a table
// referred to from many places stays one shared copy.
class resolver {
 public:
  // Every table of every source by name; a later source's table replaces an
  // earlier one of the same name.
  explicit resolver(std::span<const tableSource> pending);

  // The copy of a top-level table named `path`.
  TablePtr resolveTable(const TablePtr& t, std::string_view path);
  // The warnings so far, sorted, each once.
  std::vector<std::string> sortedWarnings() const;

  // The table a dotted name refers to: the longest prefix that names a table,
  // then fields for the remaining parts; null when there is none.
  TablePtr lookup(std::string_view name) const;
  // The copy of `value` reached along `path` at `depth` (nesting levels and
  // reference hops together); nil, with a warning, past 64, for a reference
  // without target or one that closes a cycle.
  Value resolve(const Value& value, const pathNode& path, std::int64_t depth);

 private:
  Value resolveTableValue(const TablePtr& t, const pathNode& path, std::int64_t depth);

  TableMap definitions;
  std::unordered_set<const Table*> visiting;
  std::unordered_map<const Table*, TablePtr> memo;
  std::set<std::string> warnings;
};

}  // namespace wardmere::loot
