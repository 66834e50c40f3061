// Writing, reading and checking tiles.json.
#include "internal/world/tiles_manifest.hpp"

#include <algorithm>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "internal/common/json_read.hpp"
#include "internal/common/json_writer.hpp"
#include "internal/common/read_file.hpp"
#include "internal/world/tile_index.hpp"

namespace wardmere::world {

namespace {

constexpr std::size_t maxManifestBytes = 64u << 20;
// These limits also keep the shifts of the tile geometry within 64 bits: at zoom -32 a tile spans
// 256 · 2^32 = 2^40 squares. At zoom 8 a single square fills a tile.
constexpr std::int64_t lowestZoom = -32;
constexpr std::int64_t highestZoom = 8;
// The range floorsMember accepts and tileExists tests before narrowing a floor to 32 bits.
constexpr std::int64_t lowestFloor = -32;
constexpr std::int64_t highestFloor = 31;

void writeIntegers(JsonWriter& out, const std::vector<std::int64_t>& values) {
  out.beginArray();
  for (const std::int64_t value : values) out.integer(value);
  out.endArray();
}

// Adds the prefix that the header promises for failures, so callers pass only what is wrong.
std::unexpected<Error> invalid(std::string_view what) { return fail(fmt::format("tiles manifest: {}", what)); }

using object = boost::json::object;

// The pointer leads into the parsed document and is good only while that document lives. A member
// that is present but null counts as found here; the typed readers below then refuse it.
Result<const boost::json::value*> member(const object& from, std::string_view name) {
  const boost::json::value* value = from.if_contains(name);
  if (value == nullptr) return invalid(fmt::format("missing {}", name));
  return value;
}

Result<std::int64_t> integerMember(const object& from, std::string_view name) {
  Result<const boost::json::value*> value = member(from, name);
  if (!value) return std::unexpected(value.error());
  // Boost.JSON keeps signed and unsigned integers as separate kinds, so both are tried. An
  // unsigned value above INT64_MAX is refused instead of wrapping to a negative, and so is 3.0,
  // which is held as a double.
  if (const std::int64_t* signed_ = (*value)->if_int64()) return *signed_;
  if (const std::uint64_t* unsigned_ = (*value)->if_uint64(); unsigned_ != nullptr && *unsigned_ <= INT64_MAX) {
    return static_cast<std::int64_t>(*unsigned_);
  }
  return invalid(fmt::format("{} is not an integer", name));
}

Result<std::string> stringMember(const object& from, std::string_view name) {
  Result<const boost::json::value*> value = member(from, name);
  if (!value) return std::unexpected(value.error());
  const boost::json::string* text = (*value)->if_string();
  if (text == nullptr) return invalid(fmt::format("{} is not a string", name));
  // Copies the text, so the manifest does not depend on the document once parsing ends.
  return std::string(*text);
}

// Like arrayMember below, hands out a pointer into the document rather than a copy; on success it
// is not null.
Result<const object*> objectMember(const object& from, std::string_view name) {
  Result<const boost::json::value*> value = member(from, name);
  if (!value) return std::unexpected(value.error());
  const object* inner = (*value)->if_object();
  if (inner == nullptr) return invalid(fmt::format("{} is not an object", name));
  return inner;
}

Result<const boost::json::array*> arrayMember(const object& from, std::string_view name) {
  Result<const boost::json::value*> value = member(from, name);
  if (!value) return std::unexpected(value.error());
  const boost::json::array* list = (*value)->if_array();
  if (list == nullptr) return invalid(fmt::format("{} is not a list", name));
  return list;
}

// A list of floors: integers, strictly ascending, within the levels a map can have.
Result<std::vector<std::int64_t>> floorsMember(const object& from, std::string_view name) {
  Result<const boost::json::array*> list = arrayMember(from, name);
  if (!list) return std::unexpected(list.error());
  std::vector<std::int64_t> floors;
  for (const boost::json::value& value : **list) {
    const std::int64_t* floor = value.if_int64();
    // Testing the signed kind alone is enough, since the parser stores every number in this small
    // range as signed.
    if (floor == nullptr || *floor < lowestFloor || *floor > highestFloor) {
      return invalid(fmt::format("{} holds a value that is not a floor", name));
    }
    // Equal neighbours fail too, so [0, 1, 1] is refused at its last value. The binary searches in
    // parseCell and TileIndex::exists rely on this order. An empty list passes.
    if (!floors.empty() && *floor <= floors.back()) return invalid(fmt::format("{} not ascending", name));
    floors.push_back(*floor);
  }
  return floors;
}

// Accepts lower-case digits only: "#a0b0c0" passes and "#A0b0c0" does not. The length test comes
// first, so text[0] is never read from an empty string.
bool isColour(std::string_view text) {
  return text.size() == 7 && text[0] == '#' &&
         std::ranges::all_of(text.substr(1), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Fills `target` from `from`, stopping at the first failure.
#define WM_TAKE(target, expression)                                 \
  do {                                                              \
    auto taken = (expression);                                      \
    if (!taken) return std::unexpected(std::move(taken.error()));   \
    target = std::move(*taken);                                     \
  } while (false)

// `floors` is the manifest's own list and must already be checked as ascending, because the search
// below depends on it. Any failure drops the whole cell.
Result<TilesCell> parseCell(const boost::json::value& value, const std::vector<std::int64_t>& floors) {
  const object* from = value.if_object();
  if (from == nullptr) return invalid("a cell is not an object");
  TilesCell cell;
  WM_TAKE(cell.X, integerMember(*from, "x"));
  WM_TAKE(cell.Y, integerMember(*from, "y"));
  WM_TAKE(cell.Floors, floorsMember(*from, "floors"));
  for (const std::int64_t floor : cell.Floors) {
    // Keeps the manifest's floors a full list: no cell can make tiles exist on a floor that the
    // list leaves out.
    if (!std::ranges::binary_search(floors, floor)) return invalid("a cell's floor is not among the floors");
  }
  const boost::json::array* inputs = nullptr;
  WM_TAKE(inputs, arrayMember(*from, "inputs"));
  for (const boost::json::value& entry : *inputs) {
    const object* input = entry.if_object();
    if (input == nullptr) return invalid("a cell input is not an object");
    // Filled in place through the reference, which is not used again after the next emplace_back
    // may have moved the entries.
    CellInput& parsed = cell.Inputs.emplace_back();
    WM_TAKE(parsed.File, stringMember(*input, "file"));
    WM_TAKE(parsed.Size, integerMember(*input, "size"));
    WM_TAKE(parsed.MTime, integerMember(*input, "mtime"));
  }
  return cell;
}

// Reads members in a fixed order and returns the first failure, so a text with several faults
// reports one. Floors must be read before the cells, which are checked against them.
Result<TilesManifest> parseManifestObject(const object& from) {
  TilesManifest manifest;
  WM_TAKE(manifest.Build, integerMember(from, "build"));
  WM_TAKE(manifest.CellSize, integerMember(from, "cellSize"));
  // Only the two whole pairs pass, so 41 with 256 is refused. This also means a parsed manifest
  // never has a cell size of zero, by which TileIndex would have to divide.
  if (!(manifest.Build == 41 && manifest.CellSize == 300) && !(manifest.Build == 42 && manifest.CellSize == 256)) {
    return invalid("build and cell size do not match");
  }
  WM_TAKE(manifest.Floors, floorsMember(from, "floors"));
  WM_TAKE(manifest.MinZoom, integerMember(from, "minZoom"));
  WM_TAKE(manifest.MaxZoom, integerMember(from, "maxZoom"));
  // With both ends inside the limits and in order, every zoom between them is within the limits as
  // well.
  if (manifest.MinZoom < lowestZoom || manifest.MaxZoom > highestZoom || manifest.MinZoom > manifest.MaxZoom) {
    return invalid("zoom range out of bounds");
  }

  const object* bounds = nullptr;
  WM_TAKE(bounds, objectMember(from, "bounds"));
  WM_TAKE(manifest.Bounds.MinX, integerMember(*bounds, "minX"));
  WM_TAKE(manifest.Bounds.MinY, integerMember(*bounds, "minY"));
  WM_TAKE(manifest.Bounds.MaxX, integerMember(*bounds, "maxX"));
  WM_TAKE(manifest.Bounds.MaxY, integerMember(*bounds, "maxY"));
  // Equal ends pass: as the maximum is exclusive, they describe an area without squares, as a
  // manifest without cells may need.
  if (manifest.Bounds.MinX > manifest.Bounds.MaxX || manifest.Bounds.MinY > manifest.Bounds.MaxY) {
    return invalid("bounds inverted");
  }

  const boost::json::array* legend = nullptr;
  WM_TAKE(legend, arrayMember(from, "legend"));
  for (const boost::json::value& value : *legend) {
    const object* entry = value.if_object();
    if (entry == nullptr) return invalid("a legend entry is not an object");
    LegendEntry& parsed = manifest.Legend.emplace_back();
    WM_TAKE(parsed.Kind, stringMember(*entry, "kind"));
    WM_TAKE(parsed.Colour, stringMember(*entry, "colour"));
    if (!isColour(parsed.Colour)) return invalid("a legend colour is not #rrggbb");
  }

  const object* generator = nullptr;
  WM_TAKE(generator, objectMember(from, "generator"));
  WM_TAKE(manifest.Generator.Name, stringMember(*generator, "name"));
  WM_TAKE(manifest.Generator.Version, stringMember(*generator, "version"));

  const boost::json::array* cells = nullptr;
  WM_TAKE(cells, arrayMember(from, "cells"));
  // Each cell is moved into the manifest in the order of the text, and one bad cell fails the
  // whole manifest.
  for (const boost::json::value& value : *cells) {
    Result<TilesCell> cell = parseCell(value, manifest.Floors);
    if (!cell) return std::unexpected(std::move(cell.error()));
    manifest.Cells.push_back(std::move(*cell));
  }
  return manifest;
}

#undef WM_TAKE

}  // namespace

// Checks nothing itself: values that parseTilesManifest would refuse are written as they are. The
// member names must stay the same as those the parsing functions ask for, or the result cannot be
// read back.
std::string writeTilesManifest(const TilesManifest& manifest) {
  std::string text;
  JsonWriter out(text);
  out.beginObject();
  out.key("build").integer(manifest.Build);
  out.key("cellSize").integer(manifest.CellSize);
  out.key("floors");
  writeIntegers(out, manifest.Floors);
  out.key("minZoom").integer(manifest.MinZoom);
  out.key("maxZoom").integer(manifest.MaxZoom);
  out.key("bounds").beginObject();
  out.key("minX").integer(manifest.Bounds.MinX);
  out.key("minY").integer(manifest.Bounds.MinY);
  out.key("maxX").integer(manifest.Bounds.MaxX);
  out.key("maxY").integer(manifest.Bounds.MaxY);
  out.endObject();
  out.key("legend").beginArray();
  for (const LegendEntry& entry : manifest.Legend) {
    out.beginObject().key("kind").string(entry.Kind).key("colour").string(entry.Colour).endObject();
  }
  out.endArray();
  out.key("generator").beginObject();
  out.key("name").string(manifest.Generator.Name).key("version").string(manifest.Generator.Version);
  out.endObject();
  out.key("cells").beginArray();
  for (const TilesCell& cell : manifest.Cells) {
    // Every begin needs its end in the reverse order; the cell's object stays open over the inputs
    // and is closed after their list.
    out.beginObject().key("x").integer(cell.X).key("y").integer(cell.Y).key("floors");
    writeIntegers(out, cell.Floors);
    out.key("inputs").beginArray();
    for (const CellInput& input : cell.Inputs) {
      out.beginObject().key("file").string(input.File).key("size").integer(input.Size);
      out.key("mtime").integer(input.MTime).endObject();
    }
    out.endArray().endObject();
  }
  out.endArray();
  out.endObject();
  // Added to the string directly, after the outermost object is closed, since it is not part of
  // the JSON value.
  text.push_back('\n');
  return text;
}

Result<TilesManifest> parseTilesManifest(std::string_view text) {
  // `value` owns the document that all the member pointers lead into, so it must live until
  // parseManifestObject returns. The manifest holds copies only and may outlive it.
  Result<boost::json::value> value = json::parseOne(text);
  if (!value) return std::unexpected(Error::wrap("tiles manifest", std::move(value.error())));
  const object* from = value->if_object();
  if (from == nullptr) return invalid("not an object");
  return parseManifestObject(*from);
}

Result<TilesManifest> readTilesManifest(const std::string& path) {
  // Asking for one byte more than allowed lets a file of exactly 64 MiB pass while a longer one
  // shows itself by its size.
  Result<std::string> text = fs::readFile(path, maxManifestBytes + 1);
  if (!text) return std::unexpected(std::move(text.error()));
  if (text->size() > maxManifestBytes) return invalid("larger than 64 MiB");
  return parseTilesManifest(*text);
}

// Builds a new index over all cells on every call, which suits a single question; for many, keep
// one TileIndex and ask it.
bool tileExists(const TilesManifest& manifest, std::int64_t floor, std::int64_t z, std::int64_t x, std::int64_t y) {
  // Tested before the casts, so a value too large for 32 bits cannot wrap round to a floor or zoom
  // that exists.
  if (floor < lowestFloor || floor > highestFloor || z < lowestZoom || z > highestZoom) return false;
  return TileIndex(manifest).exists(static_cast<std::int32_t>(floor), static_cast<std::int32_t>(z), x, y);
}

}  // namespace wardmere::world
