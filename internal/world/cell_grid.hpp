// A cell reduced to what the base map draws: per level and square its kind, the kind beneath and its walls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/common/error.hpp"
#include "internal/world/square_kind.hpp"

namespace wardmere::world {

// Bits 0–3 the square's kind, 4–7 the kind beneath a wall, door or window,
// then the walls on its north and west edges; 0 for an empty square.
using GridSquare = std::uint16_t;
inline constexpr GridSquare squareHolds = 0x8000;
inline constexpr GridSquare edgeNorth = 0x0100;
inline constexpr GridSquare edgeWest = 0x0200;

inline GridSquare gridSquare(SquareKind kind, SquareKind ground) {
  return static_cast<GridSquare>(squareHolds | static_cast<GridSquare>(kind) | static_cast<GridSquare>(ground) << 4);
}
inline SquareKind kindOf(GridSquare square) { return static_cast<SquareKind>(square & 15); }
inline SquareKind groundOf(GridSquare square) { return static_cast<SquareKind>(square >> 4 & 15); }

struct CellGrid {
  std::int64_t X = 0;
  std::int64_t Y = 0;
  int size = 0;                    // squares per side
  std::vector<std::int32_t> floors;  // ascending levels that hold squares
  std::vector<std::vector<GridSquare>> levels;  // as floors; index x + y · size

  // The squares of `floor`, or null when it holds none.
  const GridSquare* level(std::int32_t floor) const;
};

// The files of one cell; an empty path is a file that is not there.
struct CellFiles {
  std::int64_t X = 0;
  std::int64_t Y = 0;
  std::string header;
  std::string lotpack;
  std::string chunkdata;
};

struct DecodedCell {
  CellGrid grid;
  // One text per damaged or missing file, naming it; the grid holds what
  // could be read.
  std::vector<std::string> warnings;
};

// Reads the cell's files. Fails, naming the file, only when nothing of the
// cell can be drawn: the header or the lotpack unreadable as a whole.
Result<DecodedCell> decodeCell(const CellFiles& files, std::int64_t build);

// The grid kept between runs, compressed, and read back.
std::string encodeGrid(const CellGrid& grid);
Result<CellGrid> decodeGrid(std::string_view bytes);

}  // namespace wardmere::world
