// Which cell files a run reads: the map folders below the input roots, taken in the game's load order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"

namespace wardmere::world {

// The map folder names of a server's `Map=` line ("MyTown;Muldraugh, KY"), in
// its order: split at semicolons, surrounding spaces removed, empty names dropped.
std::vector<std::string> parseMapOrder(std::string_view line);

struct CellQuery {
  // The roots to look in (a game's or a mod's media/maps, or one map folder),
  // in the order given; a root listed earlier wins a folder name both hold.
  std::vector<std::string> inputs;
  // The map folder names in load order. Without one every folder is read and
  // every copy of a cell is kept.
  std::optional<std::vector<std::string>> mapOrder;
  // 41 or 42: decides where a cell's lotpack and chunkdata come from.
  std::int64_t build = 42;
};

// One cell header the run reads, with the files that go with it.
struct CellSource {
  std::string cell;    // the header's base name without ".lotheader" ("12_7")
  std::string header;  // path of the header file
  std::string input;   // the root it was found below
  std::string folder;  // its map folder: a folder directly below `input`, or `input` itself
  // world_<cell>.lotpack and chunkdata_<cell>.bin, empty when missing. Build 41
  // takes each file name from the first folder in load order that holds it, so
  // they may lie in another folder than the header; build 42 keeps a cell's
  // files together and takes them from the header's folder.
  std::string lotpack;
  std::string chunkdata;
};

struct CellSelection {
  std::vector<CellSource> cells;  // what to read, in load order
  std::size_t headerFiles = 0;    // every header found below the inputs
  // With a load order: copies not read because an earlier folder holds the cell.
  std::size_t skippedCopies = 0;
  // Without one: cells whose header lies in more than one folder (every copy read).
  std::size_t duplicatedCells = 0;
  std::vector<std::string> unnamedFolders;  // folders holding headers that the load order leaves out
  std::vector<std::string> missingFolders;  // load-order names found below no input

  // One warning per finding above, in that order; none when all is clear.
  std::vector<std::string> warnings() const;
};

// Walks every input (challenge maps left out) and picks the headers to read:
// with a load order, for each cell the copy in the first named folder that
// holds it; without, every header in walk order. A walk error ends the call.
Result<CellSelection> CellSources(const CellQuery& query);

}  // namespace wardmere::world
