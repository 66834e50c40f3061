// What a square looks like on the base map: its kind, from the names of the tiles on it, and each kind's colour.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace wardmere::world {

// The order is the palette's: a zoom-0 pixel's palette index is its kind.
enum class SquareKind : std::uint8_t {
  water,
  sand,
  dirt,
  grass,
  gravel,
  road,
  pavement,
  floor,
  wall,
  door,
  window,
  tree,
  bush,
  fence,
  rail,
  other,
};
inline constexpr std::size_t squareKindCount = 16;

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

std::string_view kindName(SquareKind kind);
Colour kindColour(SquareKind kind);
// "#rrggbb"
std::array<char, 7> colourText(Colour colour);

// The kind a tile name gives, by its tileset (the name without its last
// "_<n>") and for the natural and street blends by n as well. Unknown and mod
// tilesets are `other`.
SquareKind classifyTile(std::string_view name);

// The kind of a square from its tiles' kinds, bottom-up: the first tile is its
// floor; a later wall, door, window, fence, rail, tree or bush stands over it
// (the strongest of them, in that order). A square inside a room is `floor`
// unless a wall, door or window stands on it.
SquareKind squareKind(std::span<const SquareKind> tiles, bool inRoom);

// The kind under a square's wall, door or window, for the zooms that draw
// those on the square's edges: `floor` in a room, else its floor tile's kind.
SquareKind groundKind(std::span<const SquareKind> tiles, bool inRoom);

}  // namespace wardmere::world
