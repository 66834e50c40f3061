/*
 * Prepares a catalog for its readers: the search text is built once in the constructor, the JSON
 * only when a form is first asked for. Both are then shared by everyone who holds the catalog. The
 * search index points into the loot records that the catalog's own POIs keep alive, so it must not
 * outlive them.
 */
#include "internal/api/service/world.hpp"

#include <unordered_map>

#include "internal/common/json_writer.hpp"
#include "internal/common/lower_case.hpp"

namespace wardmere::api {
namespace {

std::string lowerWords(std::initializer_list<std::string_view> words) {
  std::string text;
  bool first = true;
  for (const std::string_view word : words) {
    // A flag rather than a test for empty text, so an empty first word still gets its separator:
    // "" and "Food" give " food".
    if (!first) text.push_back(' ');
    first = false;
    utf8::appendLowerCase(text, word);
  }
  return text;
}

SearchText buildSearchText(const std::vector<POI>& pois) {
  SearchText search;
  search.pois.reserve(pois.size());
  search.poiLoot.reserve(pois.size());
  // Loot records are shared between POIs; each is lower-cased once.
  std::unordered_map<const Loot*, std::uint32_t> known;
  // Keys are views into the loot records' item names, which stay in place while `pois` is held.
  // They are compared as spelled, before lower-casing.
  std::unordered_map<std::string_view, std::uint32_t> items;
  for (const POI& poi : pois) {
    search.pois.push_back(lowerWords({poi.Name, poi.Category, poi.Subtype}));
    auto& held = search.poiLoot.emplace_back();
    if (!poi.Loot) continue;
    for (const auto& entry : *poi.Loot) {
      if (!entry) continue;
      // The index is the list's size before the record is added, so it matches the slot filled
      // below. Two records of item "Axe" with different categories get indices 0 and 1 but share
      // item number 0.
      auto [found, fresh] = known.try_emplace(entry.get(), static_cast<std::uint32_t>(search.loot.size()));
      if (fresh) {
        search.loot.push_back(entry.get());
        search.lootText.push_back(lowerWords({entry->Item, entry->Category}));
        search.lootItem.push_back(items.try_emplace(entry->Item, static_cast<std::uint32_t>(items.size())).first->second);
      }
      held.push_back(found->second);
    }
  }
  search.itemCount = items.size();
  return search;
}

std::shared_ptr<const std::string> encodeShared(const auto& value) {
  return std::make_shared<const std::string>(encode(value));
}

std::shared_ptr<const std::string> encodeTables(const LootTables& tables) {
  auto out = std::make_shared<std::string>();
  JsonWriter writer(*out);
  writer.beginObject();
  for (const auto& [key, positions] : tables) {
    writer.key(key).beginArray();
    for (const std::int64_t position : positions) writer.integer(position);
    writer.endArray();
  }
  writer.endObject();
  return out;
}

std::shared_ptr<const std::string> encodeEntries(const LootList& entries) {
  auto out = std::make_shared<std::string>();
  JsonWriter writer(*out);
  writer.beginArray();
  // Every entry must be non-null here, unlike in the POI lists, where null ones are skipped.
  for (const auto& entry : entries) writeJson(writer, *entry);
  writer.endArray();
  return out;
}

}  // namespace

// `search` is built from the member `pois`, not the moved-from parameter. This relies on `pois`
// being declared before `search` in the class.
Catalog::Catalog(std::vector<POI> full, std::vector<POI> compact, LootTables tables, LootList entries,
                 std::optional<timefmt::Time> loadedAt)
    : pois(std::move(full)),
      compactPOIs(std::move(compact)),
      lootTables(std::move(tables)),
      lootEntries(std::move(entries)),
      loadedAt(loadedAt),
      search(buildSearchText(pois)) {}

CatalogJson Catalog::json(bool compact) const {
  // Without a modification time the full form is returned even when the compact one was asked for;
  // callers can tell by the null loot members.
  if (compact && loadedAt) {
    // Concurrent first callers wait for one encoding; afterwards the members are only read, so
    // returning copies needs no lock.
    std::call_once(compactOnce_, [this] {
      compact_ = {encodeShared(compactPOIs), encodeTables(lootTables), encodeEntries(lootEntries)};
    });
    return compact_;
  }
  std::call_once(fullOnce_, [this] { full_ = encodeShared(pois); });
  return {full_, nullptr, nullptr};
}

}  // namespace wardmere::api
