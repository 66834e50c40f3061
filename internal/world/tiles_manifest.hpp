// tiles.json: what a base-map render wrote, shared by the indexer that writes it and the server that reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"

namespace wardmere::world {

// The tiles lie beside the manifest at "{floor}/{z}/{x}/{y}.png", 256 × 256
// pixels, in the orthographic geometry with origin 0 and scale 1: at zoom z
// tile (x, y) covers the squares from x·256/2^z and y·256/2^z on, 256/2^z of
// them each way (zoom 0: one pixel a square; negative zooms hold more).
//
// Which tiles exist follows from the manifest alone: tile (floor, z, x, y)
// exists, for minZoom ≤ z ≤ maxZoom, exactly when its squares overlap the
// squares of at least one cell whose `Floors` holds `floor`. A page that asks
// only for such tiles never meets a missing one.
inline constexpr std::string_view tilesManifestName = "tiles.json";
inline constexpr int tileSize = 256;

// In squares; MaxX and MaxY are exclusive (one past the last square).
struct TileBounds {
  std::int64_t MinX = 0;
  std::int64_t MinY = 0;
  std::int64_t MaxX = 0;
  std::int64_t MaxY = 0;
};

struct LegendEntry {
  std::string Kind;    // one of the square kinds: "water", "sand", ..., "other"
  std::string Colour;  // "#rrggbb"
};

struct TilesGenerator {
  std::string Name;
  std::string Version;
  bool operator==(const TilesGenerator&) const = default;
};

// One input file of a cell as it was when its tiles were rendered.
struct CellInput {
  std::string File;     // base name, e.g. "world_11_37.lotpack"
  std::int64_t Size = 0;  // bytes
  std::int64_t MTime = 0;  // modification time, nanoseconds since 1970-01-01 UTC
  bool operator==(const CellInput&) const = default;
};

struct TilesCell {
  std::int64_t X = 0;  // cell coordinates, as in the file names
  std::int64_t Y = 0;
  std::vector<std::int64_t> Floors;  // ascending levels that hold squares
  std::vector<CellInput> Inputs;     // header, lotpack, chunkdata (those that exist)
};

struct TilesManifest {
  std::int64_t Build = 0;  // 41 or 42
  std::int64_t CellSize = 0;  // 300 or 256 squares
  std::vector<std::int64_t> Floors;  // ascending, every floor that has tiles
  std::int64_t MinZoom = 0;
  std::int64_t MaxZoom = 0;
  TileBounds Bounds;
  std::vector<LegendEntry> Legend;
  TilesGenerator Generator;
  std::vector<TilesCell> Cells;  // ascending by (Y, X)
};

// The manifest's JSON text, one line feed at the end.
std::string writeTilesManifest(const TilesManifest& manifest);

// Parses and checks a manifest: every member present and of its type, build
// 41 with cell size 300 or 42 with 256, minZoom ≤ maxZoom within −32 … 8,
// bounds not inverted, floors ascending within −32 … 31, colours "#rrggbb",
// every cell's floors among the manifest's floors. Failures read
// "tiles manifest: <what>".
Result<TilesManifest> parseTilesManifest(std::string_view text);

// Reads and parses the manifest file at `path` (at most 64 MiB).
Result<TilesManifest> readTilesManifest(const std::string& path);

// True when tile (floor, z, x, y) exists by the rule above.
bool tileExists(const TilesManifest& manifest, std::int64_t floor, std::int64_t z, std::int64_t x, std::int64_t y);

}  // namespace wardmere::world
