// Tile names to square kinds, and the muted palette the base map is drawn in.
#include "internal/world/square_kind.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace wardmere::world {

namespace {

// One row of `styles`. Rows are found by the enum's value, so they must stand in the order of
// SquareKind.
struct KindStyle {
  std::string_view name;
  Colour colour;
};

// Muted and darkish, so that the page's dark theme and its markers stay in
// front; walls, doors and windows are the brightest so that buildings read.
constexpr std::array<KindStyle, squareKindCount> styles{{
    {"water", {43, 93, 106}},
    {"sand", {169, 154, 114}},
    {"dirt", {110, 90, 68}},
    {"grass", {63, 90, 58}},
    {"gravel", {119, 116, 107}},
    {"road", {85, 83, 79}},
    {"pavement", {109, 106, 100}},
    {"floor", {138, 115, 88}},
    {"wall", {216, 201, 174}},
    {"door", {192, 122, 60}},
    {"window", {127, 176, 196}},
    {"tree", {42, 64, 38}},
    {"bush", {77, 107, 60}},
    {"fence", {154, 143, 125}},
    {"rail", {143, 135, 168}},
    {"other", {91, 91, 96}},
}};

// A row of `prefixes`, compared with the start of the whole tile name, number included:
// "e_newgrass_1" takes "e_newgrass_1_5".
struct Prefix {
  std::string_view prefix;
  SquareKind kind;
};

// First match wins, so the roofs come before the walls.
constexpr Prefix prefixes[] = {
    {"floors_exterior_street", SquareKind::road},
    {"street_trafficlines", SquareKind::road},
    {"street_curbs", SquareKind::road},
    {"blends_streetoverlays", SquareKind::road},
    {"blends_grassoverlays", SquareKind::grass},
    {"e_newgrass_1", SquareKind::grass},
    {"d_generic_1", SquareKind::grass},
    {"floors_exterior_tilesandstone", SquareKind::pavement},
    {"floors_exterior_natural", SquareKind::pavement},
    {"floors_interior", SquareKind::floor},
    {"carpentry_02", SquareKind::floor},
    {"location_", SquareKind::floor},
    {"walls_exterior_roofs", SquareKind::other},
    {"roofs_", SquareKind::other},
    {"walls_", SquareKind::wall},
    {"fixtures_doors", SquareKind::door},
    {"fixtures_windows", SquareKind::window},
    {"vegetation_trees", SquareKind::tree},
    {"jumbo_tree", SquareKind::tree},
    {"vegetation_foliage", SquareKind::bush},
    {"f_bushes", SquareKind::bush},
    {"d_plants", SquareKind::bush},
    {"vegetation_groundcover", SquareKind::bush},
    {"vegetation_farm", SquareKind::bush},
    {"vegetation_ornamental", SquareKind::bush},
    {"fencing_", SquareKind::fence},
    {"industry_railroad", SquareKind::rail},
    // The erosion trees: e_<species>_1 (the erosion grass is matched above).
    {"e_", SquareKind::tree},
};

// How strongly a kind stands over the floor it is on; 0 for floors.
int strength(SquareKind kind) {
  // Only the order of these numbers matters. Ground kinds and `other` share 0, so squareKind can
  // tell from a result of 0 that nothing stands on the square.
  switch (kind) {
    case SquareKind::door: return 7;
    case SquareKind::window: return 6;
    case SquareKind::wall: return 5;
    case SquareKind::fence: return 4;
    case SquareKind::rail: return 3;
    case SquareKind::tree: return 2;
    case SquareKind::bush: return 1;
    default: return 0;
  }
}

// The kinds that still show inside a room, and that groundKind does not accept as a floor.
bool isWallLike(SquareKind kind) {
  return kind == SquareKind::wall || kind == SquareKind::door || kind == SquareKind::window;
}

std::optional<int> tileNumber(std::string_view digits) {
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character that is not a digit without reporting an error, so the
  // end is checked as well: "12a" is no number. Empty and overflowing text fail through `error`.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool among(int value, std::initializer_list<int> values) { return std::ranges::find(values, value) != values.end(); }

}  // namespace

// The value is used as an index unchecked, so `kind` must be one of the enumerators.
std::string_view kindName(SquareKind kind) { return styles[static_cast<std::size_t>(kind)].name; }

Colour kindColour(SquareKind kind) { return styles[static_cast<std::size_t>(kind)].colour; }

std::array<char, 7> colourText(Colour colour) {
  constexpr std::string_view digits = "0123456789abcdef";
  // Exactly seven characters with no terminating NUL, so the caller must take the length from the
  // array.
  std::array<char, 7> text{'#'};
  const std::uint8_t parts[] = {colour.red, colour.green, colour.blue};
  for (std::size_t index = 0; index < 3; ++index) {
    // High four bits first, then the low four: water's red, 43, is 2 and 11, giving "2b", and the
    // whole colour "#2b5d6a".
    text[1 + index * 2] = digits[parts[index] >> 4];
    text[2 + index * 2] = digits[parts[index] & 15];
  }
  return text;
}

SquareKind classifyTile(std::string_view name) {
  // Split at the last underscore, as tilesets contain underscores themselves:
  // "blends_natural_01_64" is tile 64 of "blends_natural_01", which is dirt.
  const std::size_t separator = name.rfind('_');
  if (separator != std::string_view::npos) {
    const std::string_view tileset = name.substr(0, separator);
    const std::optional<int> number = tileNumber(name.substr(separator + 1));
    if (number && tileset == "blends_natural_01") {
      if (among(*number, {0, 5, 6, 7})) return SquareKind::sand;
      if (among(*number, {64, 69, 70, 71})) return SquareKind::dirt;
      return SquareKind::grass;
    }
    if (number && tileset == "blends_natural_02") return *number <= 12 ? SquareKind::water : SquareKind::other;
    if (number && tileset == "blends_street_01") {
      return among(*number, {48, 53, 54, 55}) ? SquareKind::gravel : SquareKind::road;
    }
  }
  // Reached by the other tilesets, and by blends whose ending is not a number. The order of the
  // table decides: "walls_exterior_roofs_01_3" is `other`, though "walls_" fits it too.
  for (const auto& [prefix, kind] : prefixes) {
    if (name.starts_with(prefix)) return kind;
  }
  return SquareKind::other;
}

SquareKind squareKind(std::span<const SquareKind> tiles, bool inRoom) {
  SquareKind strongest = SquareKind::other;
  for (const SquareKind kind : tiles) {
    // Strictly greater, so the order of the tiles does not matter among different strengths, and
    // kinds of strength 0 never replace the initial `other`.
    if (strength(kind) > strength(strongest)) strongest = kind;
  }
  // Trees, bushes, fences and rails are dropped in a room: grass with a tree gives `floor`, while
  // floor, wall and door give `door`.
  if (inRoom) return isWallLike(strongest) ? strongest : SquareKind::floor;
  if (strength(strongest) > 0) return strongest;
  // Only ground kinds are left here, and the bottom one wins: road under grass stays road.
  return tiles.empty() ? SquareKind::other : tiles.front();
}

SquareKind groundKind(std::span<const SquareKind> tiles, bool inRoom) {
  // Tested before the tiles, so a room's square without tiles is still `floor`.
  if (inRoom) return SquareKind::floor;
  // With a wall, door or window at the bottom no floor tile is known, and later tiles are not
  // searched for one.
  if (tiles.empty() || isWallLike(tiles.front())) return SquareKind::other;
  return tiles.front();
}

}  // namespace wardmere::world
