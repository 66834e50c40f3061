// Reads a catalog file's text into its records.
#include "internal/catalog/read.hpp"

#include <boost/json.hpp>

#include "internal/common/json_value.hpp"
#include "internal/common/json_read.hpp"
#include "internal/common/json_records.hpp"

namespace wardmere::catalog {
namespace {

namespace js = boost::json;

// "lootTables": key → positions; null stands for an empty list or a zero
// position, as for every other member read.
Status readTables(const js::value& value, LootTables& tables) {
  // Null adds nothing and leaves the tables as they were.
  if (value.is_null()) return {};
  const auto* object = value.if_object();
  if (object == nullptr) return fail(json::fieldTypeError(value, "lootTables", "map[string][]int"));
  for (const auto& member : *object) {
    // Indexing creates the entry before the value is looked at, so a key whose value is null still
    // appears, with an empty list. Clearing drops positions the map already held under that key.
    std::vector<std::int64_t>& positions = tables[std::string(member.key())];
    positions.clear();
    if (member.value().is_null()) continue;
    const auto* array = member.value().if_array();
    if (array == nullptr) return fail(json::fieldTypeError(member.value(), "lootTables", "[]int"));
    positions.reserve(array->size());
    for (const js::value& position : *array) {
      // Only a value held as a signed 64-bit integer passes. Boost.JSON holds 2.0 as a double and
      // integers above the signed range as unsigned, so both end in the type error.
      if (position.is_int64()) {
        positions.push_back(position.get_int64());
      } else if (position.is_null()) {
        // The zero keeps later positions in place: [4, null, 7] becomes 4, 0, 7.
        positions.push_back(0);
      } else {
        return fail(json::fieldTypeError(position, "lootTables", "int"));
      }
    }
  }
  return {};
}

}  // namespace

// A null pointer inside a successful result means there is no object to read; the target then
// keeps its values and decoding succeeds. Otherwise the reads are handed over as lambdas, so none
// runs before json::all calls it.
Status decode(const js::value& value, Loot& target) {
  auto object = json::objectOf(value, "Loot");
  if (!object) return std::unexpected(object.error());
  if (*object == nullptr) return {};
  const js::object& o = **object;
  return json::all([&] { return json::readString(o, "item", target.Item); },
                   [&] { return json::readString(o, "category", target.Category); },
                   [&] { return json::readNumber(o, "score", target.Score); },
                   [&] { return json::readString(o, "level", target.Level); });
}

// Follows the same pattern as the Loot overload, with the nested rooms and loot read as lists.
Status decode(const js::value& value, POI& target) {
  auto object = json::objectOf(value, "POI");
  if (!object) return std::unexpected(object.error());
  if (*object == nullptr) return {};
  const js::object& o = **object;
  // Z is narrower than the 64-bit integer readInt fills, so the read goes through a local.
  // Starting from the present value means that a read which leaves it alone writes the same Z
  // back.
  std::int64_t z = target.Z;
  auto read = json::all([&] { return json::readString(o, "id", target.ID); },
                        [&] { return json::readString(o, "name", target.Name); },
                        [&] { return json::readString(o, "category", target.Category); },
                        [&] { return json::readString(o, "subtype", target.Subtype); },
                        [&] { return json::readNumber(o, "x", target.X); },
                        [&] { return json::readNumber(o, "y", target.Y); },
                        [&] { return json::readInt(o, "z", z); },
                        [&] { return json::readString(o, "source", target.Source); },
                        [&] { return json::readList(o, "rooms", "[]string", target.Rooms); },
                        [&] { return json::readList(o, "loot", "[]Loot", target.Loot); },
                        [&] { return json::readString(o, "lootKey", target.LootKey); });
  target.Z = static_cast<int>(z);
  return read;
}

// Sections are read in a fixed order and the first failure ends the work, so with faults in both
// "pois" and "lootTables" the one in "pois" is reported. An absent section keeps its default, and
// a document that is just null gives empty contents.
Result<FileContents> decodeCatalog(std::string_view text) {
  auto parsed = json::parseFirst(text);
  if (!parsed) return std::unexpected(parsed.error());
  FileContents file;
  if (parsed->is_null()) return file;
  const auto* object = parsed->if_object();
  // An array, string or number at the top level is an error that names the type found; only null
  // is let through above.
  if (object == nullptr) return fail("json: cannot unmarshal " + std::string(json::typeName(*parsed)) +
                                     " into value of type Catalog");
  if (const auto* pois = object->if_contains("pois")) {
    if (auto decoded = json::decodeList(*pois, file.pois); !decoded) return std::unexpected(decoded.error());
  }
  // Metadata is not interpreted: whatever its type, it is written out again as JSON text from the
  // parsed value, so the file's own spacing is not kept.
  if (const auto* metadata = object->if_contains("metadata")) {
    std::string written;
    JsonWriter writer(written);
    json::writeJsonValue(writer, *metadata);
    file.metadata = std::move(written);
  }
  if (const auto* tables = object->if_contains("lootTables")) {
    if (auto decoded = readTables(*tables, file.lootTables); !decoded) return std::unexpected(decoded.error());
  }
  if (const auto* entries = object->if_contains("lootEntries")) {
    if (auto decoded = json::decodeList(*entries, file.lootEntries); !decoded) return std::unexpected(decoded.error());
  }
  return file;
}

}  // namespace wardmere::catalog
