// Replaces references to named tables by the tables they name.
#include "internal/loot/references.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace wardmere::loot {

namespace {

// Builds copies of parsed tables in which references give way to copies of their targets, leaving
// the parsed tables unchanged. resolveTable starts the walk, resolve decides what to do with one
// value, and resolveTableValue copies a table and calls resolve again for its entries.
// Definitions, finished copies and warnings last as long as the resolver, so later calls reuse
// earlier copies.
constexpr std::int64_t maxDepth = 64;

void appendPath(std::string& out, const pathNode& path) {
  if (path.parent != nullptr) appendPath(out, *path.parent);
  out.append(path.separator);
  out.append(path.text);
}

}  // namespace

std::string pathText(const pathNode& path) {
  std::string out;
  appendPath(out, path);
  return out;
}

resolver::resolver(std::span<const tableSource> pending) {
  for (const tableSource& source : pending) {
    for (const auto& [name, t] : source.tables) definitions.insert_or_assign(name, t);
  }
}

TablePtr resolver::resolveTable(const TablePtr& t, std::string_view path) {
  const pathNode root{nullptr, {}, path};
  // A top-level table is never being visited and never nested too deep, so
  // its copy is always a table.
  return std::get<TablePtr>(resolveTableValue(t, root, 0));
}

std::vector<std::string> resolver::sortedWarnings() const { return {warnings.begin(), warnings.end()}; }

TablePtr resolver::lookup(std::string_view name) const {
  // The longest prefix that ends before a dot (or at the end) and names a table.
  std::size_t end = name.size();
  // For Foo.bar.baz with only Foo defined, end goes 11, 7, 3; the walk below then takes bar from 4
  // to 7 and baz from 8 to 11.
  auto base = definitions.find(name);
  while (base == definitions.end()) {
    // A name with a leading dot can bring end to 0, where end - 1 would wrap around.
    if (end == 0) return nullptr;
    end = name.rfind('.', end - 1);
    if (end == std::string_view::npos) return nullptr;
    base = definitions.find(name.substr(0, end));
  }
  // The remaining parts are fields, each table inside the one before.
  TablePtr found = base->second;
  while (end < name.size()) {
    const std::size_t start = end + 1;
    end = std::min(name.find('.', start), name.size());
    const Value* step = field(*found, name.substr(start, end - start));
    // A field that is itself a reference is not followed here, so the lookup fails at it.
    const TablePtr* next = step != nullptr ? std::get_if<TablePtr>(step) : nullptr;
    if (next == nullptr) return nullptr;
    found = *next;
  }
  return found;
}

Value resolver::resolve(const Value& value, const pathNode& path, std::int64_t depth) {
  if (depth > maxDepth) {
    warnings.insert(pathText(path) + ": shared table nesting limit exceeded");
    return {};
  }
  if (const Reference* reference = std::get_if<Reference>(&value)) {
    const std::string_view name = reference->name.view();
    const TablePtr target = lookup(name);
    if (target == nullptr) {
      warnings.insert(fmt::format("{}: unresolved static table {}", pathText(path), name));
      return {};
    }
    const pathNode hop{&path, " -> ", name};
    return resolveTableValue(target, hop, depth + 1);
  }
  if (const TablePtr* t = std::get_if<TablePtr>(&value)) return resolveTableValue(*t, path, depth);
  return value;
}

Value resolver::resolveTableValue(const TablePtr& t, const pathNode& path, std::int64_t depth) {
  // A reference at depth 64 passes the check in resolve, but its hop arrives here at 65.
  if (depth > maxDepth) {
    warnings.insert(pathText(path) + ": shared table nesting limit exceeded");
    return {};
  }
  if (visiting.contains(t.get())) {
    warnings.insert(pathText(path) + ": cyclic static table reference");
    return {};
  }
  if (const auto copied = memo.find(t.get()); copied != memo.end()) return copied->second;

  visiting.insert(t.get());
  auto out = std::make_shared<Table>();
  for (const auto& [key, fieldValue] : t->Fields) {
    const pathNode step{&path, ".", key};
    out->Fields.insert_or_assign(key, resolve(fieldValue, step, depth + 1));
  }
  out->Array.reserve(t->Array.size());
  for (const Value& element : t->Array) {
    const pathNode step{&path, "[]", {}};
    // A nil result is still appended, so later elements keep their positions and name and chance
    // pairs stay aligned.
    out->Array.push_back(resolve(element, step, depth + 1));
  }
  // Unmarked once finished, so a second reference from elsewhere takes the memo copy and is not
  // reported as a cycle.
  visiting.erase(t.get());
  memo.emplace(t.get(), out);
  return Value(std::move(out));
}

}  // namespace wardmere::loot
