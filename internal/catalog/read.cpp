#include "internal/api/service/catalog_file.hpp"

#include <boost/json.hpp>

#include "internal/api/models/decode.hpp"
#include "internal/api/service/json_value.hpp"
#include "internal/common/json_read.hpp"

namespace wardmere::api {
namespace {

namespace js = boost::json;

// "lootTables": key → positions; null stands for an empty list or a zero
// position, as for every other member read.
Status readTables(const js::value& value, LootTables& tables) {
  if (value.is_null()) return {};
  const auto* object = value.if_object();
  if (object == nullptr) return fail(json::fieldTypeError(value, "lootTables", "map[string][]int"));
  for (const auto& member : *object) {
    std::vector<std::int64_t>& positions = tables[std::string(member.key())];
    positions.clear();
    if (member.value().is_null()) continue;
    const auto* array = member.value().if_array();
    if (array == nullptr) return fail(json::fieldTypeError(member.value(), "lootTables", "[]int"));
    positions.reserve(array->size());
    for (const js::value& position : *array) {
      if (position.is_int64()) {
        positions.push_back(position.get_int64());
      } else if (position.is_null()) {
        positions.push_back(0);
      } else {
        return fail(json::fieldTypeError(position, "lootTables", "int"));
      }
    }
  }
  return {};
}

}  // namespace

Result<CatalogFile> decodeCatalog(std::string_view text) {
  auto parsed = json::parseFirst(text);
  if (!parsed) return std::unexpected(parsed.error());
  CatalogFile file;
  if (parsed->is_null()) return file;
  const auto* object = parsed->if_object();
  if (object == nullptr) return fail("json: cannot unmarshal " + std::string(json::typeName(*parsed)) +
                                     " into value of type Catalog");
  if (const auto* pois = object->if_contains("pois")) {
    if (auto decoded = decodeList(*pois, file.pois); !decoded) return std::unexpected(decoded.error());
  }
  if (const auto* metadata = object->if_contains("metadata")) {
    std::string written;
    JsonWriter writer(written);
    writeJsonValue(writer, *metadata);
    file.metadata = std::move(written);
  }
  if (const auto* tables = object->if_contains("lootTables")) {
    if (auto decoded = readTables(*tables, file.lootTables); !decoded) return std::unexpected(decoded.error());
  }
  if (const auto* entries = object->if_contains("lootEntries")) {
    if (auto decoded = decodeList(*entries, file.lootEntries); !decoded) return std::unexpected(decoded.error());
  }
  return file;
}

}  // namespace wardmere::api
