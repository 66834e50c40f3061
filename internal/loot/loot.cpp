// The loot index: which items each room's containers likely hold.
#include "internal/loot/loot.hpp"

#include <utility>

#include "internal/common/lower_case.hpp"
#include "internal/loot/references.hpp"

namespace wardmere::loot {

namespace {

// Collects parsed files and rebuilds the list and room maps from them on demand. Merge only queues
// a file and clears `resolved`, so the maps keep their old content until Resolve runs. Resolve
// replaces references first, then files each table by its name, in merge order, which is why the
// last definition wins.
constexpr std::string_view procedural = "ProceduralDistributions";
constexpr std::string_view singleListPrefix = "ProceduralDistributions.list.";
constexpr int maxRoomDepth = 8;

// True when a field of `q` is a container: a table with items or a procList.
bool isRoomDefinition(const Table& q) {
  for (const auto& [key, value] : q.Fields) {
    const Table* container = table(value);
    if (container == nullptr) continue;
    for (const std::string_view wanted : {"items", "procList"}) {
      const Value* present = field(*container, wanted);
      // A field that holds the empty alternative counts as absent.
      if (present != nullptr && !std::holds_alternative<std::monostate>(*present)) return true;
    }
  }
  return false;
}

}  // namespace

Index New() { return {}; }

void Index::Merge(TableMap tables, std::string source) {
  pending.push_back({std::move(tables), std::move(source)});
  resolved = false;
}

const std::vector<std::string>& Index::Resolve() {
  if (resolved) return warnings;
  // Scoring is derived from the maps, so it is dropped before they are cleared.
  dropScoring();
  Lists.clear();
  Rooms.clear();
  Sources.clear();

  // The resolver gets all pending files before the first table is resolved, so names can be looked
  // up beyond a table's own file.
  resolver references(pending);
  for (const tableSource& source : pending) {
    TableMap resolvedTables;
    for (const auto& [name, t] : source.tables) {
      resolvedTables.emplace_hint(resolvedTables.end(), name, references.resolveTable(t, source.source + ":" + name));
    }
    mergeResolved(resolvedTables, source.source);
  }
  warnings = references.sortedWarnings();
  resolved = true;
  return warnings;
}

void Index::mergeResolved(const TableMap& resolvedTables, const std::string& source) {
  for (const auto& [name, t] : resolvedTables) {
    // Tested first, because these names also begin with the shorter prefix below.
    // "ProceduralDistributions.list.Shelf" defines the list "Shelf".
    if (name.starts_with(singleListPrefix)) {
      const std::string list = name.substr(singleListPrefix.size());
      Lists.insert_or_assign(list, t);
      Sources.insert_or_assign("list:" + list, source);
      continue;
    }
    if (name.starts_with(procedural)) {
      // The exact name holds its lists in a "list" field; a longer one, such as
      // "ProceduralDistributions.list", is itself the table of lists.
      const Table* lists = name == procedural ? fieldTable(*t, "list") : t.get();
      if (lists == nullptr) continue;
      for (const auto& [key, value] : lists->Fields) {
        if (const TablePtr* list = std::get_if<TablePtr>(&value)) {
          Lists.insert_or_assign(key, *list);
          Sources.insert_or_assign("list:" + key, source);
        }
      }
      continue;
    }
    collectRooms(*t, source, 0);
  }
}

void Index::collectRooms(const Table& t, const std::string& source, int depth) {
  // Depths 0 to 8 are searched; anything deeper is left out without a warning.
  if (depth > maxRoomDepth) return;
  for (const auto& [key, value] : t.Fields) {
    const TablePtr* q = std::get_if<TablePtr>(&value);
    if (q == nullptr) continue;
    if (isRoomDefinition(**q)) {
      std::string room = utf8::lowerCase(key);
      // Must come before the next line, which moves `room` away.
      Sources.insert_or_assign("room:" + room, source);
      Rooms.insert_or_assign(std::move(room), *q);
    } else {
      collectRooms(**q, source, depth + 1);
    }
  }
  // Array elements have no key to name a room, so they are only searched for rooms inside.
  for (const Value& element : t.Array) {
    if (const Table* inner = table(element)) collectRooms(*inner, source, depth + 1);
  }
}

}  // namespace wardmere::loot
