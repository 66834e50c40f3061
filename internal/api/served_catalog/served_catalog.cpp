// Encodes the served catalog's answers once per form and shares them.
#include "internal/api/served_catalog/served_catalog.hpp"

#include <unordered_map>

#include "internal/common/json_writer.hpp"
#include "internal/common/lower_case.hpp"

namespace wardmere::api {
namespace {

// Each gap gets its space even beside an empty word: "Barn", "", "Farm" gives "barn", two spaces,
// "farm".
std::string lowerWords(std::initializer_list<std::string_view> words) {
  std::string text;
  bool first = true;
  for (const std::string_view word : words) {
    if (!first) text.push_back(' ');
    first = false;
    utf8::appendLowerCase(text, word);
  }
  return text;
}

// Numbers the records by address, so two equal records at different addresses get separate
// entries. `search.loot` holds plain pointers into the POIs' lists and is valid only while those
// POIs live.
SearchText buildSearchText(const std::vector<ServedPOI>& pois) {
  SearchText search;
  search.pois.reserve(pois.size());
  search.poiLoot.reserve(pois.size());
  // Loot records are shared between POIs; each is lower-cased once.
  std::unordered_map<const Loot*, std::uint32_t> known;
  std::unordered_map<std::string_view, std::uint32_t> items;
  for (const ServedPOI& poi : pois) {
    search.pois.push_back(lowerWords({poi.Name, poi.Category, poi.Subtype}));
    // Added before the loot check, so that a POI without loot still has its empty row and
    // `poiLoot` keeps the same indices as `pois`.
    auto& held = search.poiLoot.emplace_back();
    if (!poi.Loot) continue;
    for (const auto& entry : *poi.Loot) {
      if (!entry) continue;
      // The number offered is the size before the push below, which is exactly the index the new
      // record will get.
      auto [found, fresh] = known.try_emplace(entry.get(), static_cast<std::uint32_t>(search.loot.size()));
      if (fresh) {
        search.loot.push_back(entry.get());
        search.lootText.push_back(lowerWords({entry->Item, entry->Category}));
        // Names are numbered in order of first appearance: records for Axe, Saw and Axe get 0, 1
        // and 0, and `itemCount` ends at 2.
        search.lootItem.push_back(items.try_emplace(entry->Item, static_cast<std::uint32_t>(items.size())).first->second);
      }
      held.push_back(found->second);
    }
  }
  search.itemCount = items.size();
  return search;
}

std::shared_ptr<const http::SharedText> sharedText(std::string text) {
  return std::make_shared<const http::SharedText>(std::move(text));
}

std::shared_ptr<const http::SharedRuns> oneRun(std::string text) {
  return std::make_shared<const http::SharedRuns>(std::vector{sharedText(std::move(text))});
}

std::string encodeTables(const LootTables& tables) {
  std::string out;
  JsonWriter writer(out);
  catalog::writeJson(writer, tables);
  return out;
}

std::string encodeLoot(const LootList& entries) {
  std::string out;
  JsonWriter writer(out);
  writer.beginArray();
  for (const auto& entry : entries) writeJson(writer, *entry);
  writer.endArray();
  return out;
}

// Each POI written once with its loot left out and put back by reference to
// the one text of its list.
FullPOIsJson encodeFull(const std::vector<ServedPOI>& pois) {
  FullPOIsJson full;
  full.pois.reserve(pois.size());
  std::unordered_map<const LootList*, std::shared_ptr<const http::SharedText>> lists;
  for (const ServedPOI& poi : pois) {
    std::string text;
    JsonWriter writer(text);
    std::size_t lootAt = std::string::npos;
    const LootList* held = nullptr;
    // The callback stands in for the loot value and notes where it belongs. If the text is {"k":}
    // the offset is 5, which makes the head {"k": and the tail the closing brace. When it is not
    // called, `held` stays null and the head is the whole POI.
    writeJson(writer, poi, [&](JsonWriter& w, const LootList& list) {
      w.raw({});  // the separator before the value, and nothing more
      lootAt = text.size();
      held = &list;
    });
    FullPOIRuns& runs = full.pois.emplace_back();
    if (held == nullptr) {
      runs.head = sharedText(std::move(text));
      continue;
    }
    // Keyed by the list's address: POIs that share a list share its text, while equal lists at
    // different addresses are encoded separately.
    auto& list = lists[held];
    if (!list) list = sharedText(encodeLoot(*held));
    runs.loot = list;
    // The tail has to be copied out before the resize cuts it off.
    runs.tail = sharedText(text.substr(lootAt));
    text.resize(lootAt);
    runs.head = sharedText(std::move(text));
  }
  const auto open = sharedText("[");
  const auto comma = sharedText(",");
  const auto close = sharedText("]");
  std::vector<std::shared_ptr<const http::SharedText>> list{open};
  // At most a comma, head, loot and tail per POI, plus the two brackets. Two POIs with loot need 9
  // runs of the 10 reserved.
  list.reserve(4 * full.pois.size() + 2);
  for (const FullPOIRuns& poi : full.pois) {
    // A size of 1 means only the opening bracket is there, so the first POI gets no comma; an
    // empty catalog yields [].
    if (list.size() > 1) list.push_back(comma);
    list.push_back(poi.head);
    if (poi.loot) {
      list.push_back(poi.loot);
      list.push_back(poi.tail);
    }
  }
  list.push_back(close);
  full.list = std::make_shared<const http::SharedRuns>(std::move(list));
  return full;
}

}  // namespace

// `search` is built from the member `pois`, since `full` has been moved from by then. This relies
// on `pois` being declared before `search` in the class.
ServedCatalog::ServedCatalog(std::vector<ServedPOI> full, std::vector<ServedPOI> compact, LootTables tables, LootList entries,
                 std::optional<timefmt::Time> loadedAt)
    : pois(std::move(full)),
      compactPOIs(std::move(compact)),
      lootTables(std::move(tables)),
      lootEntries(std::move(entries)),
      loadedAt(loadedAt),
      search(buildSearchText(pois)) {}

// Callers must expect null tables and entries even when asking for the compact form, as a catalog
// without `loadedAt` answers with the full one. The returned copy shares the encoded text.
CatalogJson ServedCatalog::json(bool compact) const {
  if (compact && loadedAt) {
    std::call_once(compactOnce_, [this] {
      compact_ = {oneRun(encode(compactPOIs)), oneRun(encodeTables(lootTables)), oneRun(encodeLoot(lootEntries))};
    });
    return compact_;
  }
  return {fullJson().list, nullptr, nullptr};
}

// `call_once` makes concurrent first callers wait for one encoding. The reference is good for as
// long as the catalog lives.
const FullPOIsJson& ServedCatalog::fullJson() const {
  std::call_once(fullOnce_, [this] { full_ = encodeFull(pois); });
  return full_;
}

// A stop is noticed only between steps: an encoding or deflation under way runs to its end. The
// full form has just its POI part, hence the null check.
void ServedCatalog::prepareAnswers(std::stop_token stop) const {
  for (const bool compact : {true, false}) {
    if (stop.stop_requested()) return;
    const CatalogJson form = json(compact);
    for (const auto& part : {form.pois, form.lootTables, form.lootEntries}) {
      if (stop.stop_requested()) return;
      if (part) (void)part->deflated();
    }
  }
}

}  // namespace wardmere::api
