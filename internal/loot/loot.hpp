// The loot index: which items each room's containers likely hold.
#pragma once

// The loot index: the named tables of every distribution file, references
// replaced by the tables they name, sorted into procedural lists and room
// definitions; and the likely loot of a set of rooms, scored from 0 to 100.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internal/loot/value.hpp"
#include "internal/catalog/records.hpp"

namespace wardmere::loot {

// One parsed file as handed to the index: its named tables and its source
// text (the -source value, a slash, the file's base name).
struct tableSource {
  TableMap tables;
  std::string source;
};

// One item of a room set's loot before its record is made: the item's number
// in the index (until the next resolution) and its score.
struct ScoredItem {
  std::uint32_t item = 0;
  double score = 0;
};

class Index {
 public:
  Index();
  ~Index();
  Index(Index&&) noexcept;
  Index& operator=(Index&&) noexcept;

  // Procedural lists by name.
  TableMap Lists;
  // Room definitions by lower-cased room name; their table fields are containers.
  TableMap Rooms;
  // "list:<name>" and "room:<name>" to the source text of the file that last
  // defined it.
  std::map<std::string, std::string> Sources;

  // Adds one parsed file; later files replace earlier tables of the same name.
  void Merge(TableMap tables, std::string source);
  // Rebuilds Lists, Rooms and Sources from every merged file unless nothing
  // was merged since the last time; returns the resolution's warnings, sorted.
  const std::vector<std::string>& Resolve();
  // The likely loot of a building with these rooms (any case, repeats
  // allowed): every item with its score, highest first, equal scores by name.
  std::vector<catalog::Loot> ForRooms(std::span<const std::string> rooms);
  // ForRooms before the records are made, in the same order: lets a caller
  // that meets the same entries again and again make each record once.
  std::vector<ScoredItem> scoredItems(std::span<const std::string> rooms);
  // The record of one scored item: its name, category, score and level.
  catalog::Loot lootOf(const ScoredItem& scored) const;

 private:
  class scorer;
  void dropScoring();

  void mergeResolved(const TableMap& resolvedTables, const std::string& source);
  void collectRooms(const Table& t, const std::string& source, int depth);

  std::vector<tableSource> pending;
  bool resolved = false;
  std::vector<std::string> warnings;
  // What scoring has worked out about the resolved tables; dropped by the
  // next resolution.
  std::unique_ptr<scorer> scoring;
};

// A fresh, empty index.
Index New();

// 100 × (1 − e^−exposure), rounded to two decimals; 0 for no exposure.
double Score(double exposure);
// "Very High", "High", "Medium", "Low" or "Very Low".
std::string_view Level(double score);

// 64 lower-case hexadecimal digits naming the set of room names, whatever
// their case, order and repetition: the SHA-256 of the lower-cased, unique,
// sorted names joined by zero bytes.
std::string RoomKey(std::span<const std::string> rooms);

}  // namespace wardmere::loot
