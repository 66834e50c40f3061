#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "internal/loot/categories.hpp"
#include "internal/loot/loot.hpp"

namespace wardmere::loot {

namespace {

// Accumulated exposure per item name; the names live in the index's tables.
using exposureMap = std::unordered_map<std::string_view, double>;

constexpr double defaultWeight = 100;

// num() of a field, the fallback also when the field is absent.
double numberField(const Table& t, std::string_view key, double fallback) {
  const Value* value = field(t, key);
  return value != nullptr ? num(*value, fallback) : fallback;
}

// Adds what one list (and first its junk list) gives: per roll, each item's
// share of the list's total chance, times the multiplier.
void addItems(const Table& t, double multiplier, exposureMap& exposure) {
  if (const Table* junk = fieldTable(t, "junk")) addItems(*junk, multiplier, exposure);
  const Table* items = fieldTable(t, "items");
  if (items == nullptr) return;
  const std::vector<Value>& pairs = items->Array;

  double total = 0;
  for (std::size_t at = 1; at < pairs.size(); at += 2) total += std::max(0.0, num(pairs[at], 0));
  if (total == 0) return;

  const double rolls = std::max(0.0, numberField(t, "rolls", 1));
  for (std::size_t at = 0; at + 1 < pairs.size(); at += 2) {
    const std::string_view name = str(pairs[at]);
    if (name.empty()) continue;
    const double chance = std::max(0.0, num(pairs[at + 1], 0));
    exposure[name] += rolls * multiplier * chance / total;
  }
}

double weightOf(const Table& entry) { return std::max(0.0, numberField(entry, "weightChance", defaultWeight)); }

// The procedural lists of a container, each weighted by its share of the
// container's total weight; a list that is not defined still takes its share.
void addProcedural(const Table& procList, const TableMap& lists, exposureMap& exposure) {
  double weights = 0;
  for (const Value& element : procList.Array) {
    if (const Table* entry = table(element)) weights += weightOf(*entry);
  }
  if (weights == 0) return;
  for (const Value& element : procList.Array) {
    const Table* entry = table(element);
    if (entry == nullptr) continue;
    const Value* name = field(*entry, "name");
    const auto list = lists.find(name != nullptr ? str(*name) : std::string_view());
    if (list != lists.end()) addItems(*list->second, weightOf(*entry) / weights, exposure);
  }
}

}  // namespace

std::vector<world::Loot> Index::ForRooms(std::span<const std::string> rooms) {
  Resolve();
  exposureMap exposure;
  std::unordered_set<std::string> seen;
  for (const std::string& room : rooms) {
    const auto [lowered, fresh] = seen.insert(lowerCase(room));
    if (!fresh) continue;
    const auto definition = Rooms.find(*lowered);
    if (definition == Rooms.end()) continue;
    for (const auto& [name, value] : definition->second->Fields) {
      const Table* container = table(value);
      if (container == nullptr) continue;
      addItems(*container, 1, exposure);
      if (const Table* procList = fieldTable(*container, "procList")) addProcedural(*procList, Lists, exposure);
    }
  }

  std::vector<world::Loot> out;
  out.reserve(exposure.size());
  for (const auto& [item, amount] : exposure) {
    const double score = Score(amount);
    out.push_back({std::string(item), std::string(ItemCategory(item)), score, std::string(Level(score))});
  }
  std::ranges::sort(out, [](const world::Loot& a, const world::Loot& b) {
    if (a.Score != b.Score) return a.Score > b.Score;
    return a.Item < b.Item;
  });
  return out;
}

double Score(double exposure) {
  // Written so that a NaN exposure (from chances too large to add up) scores 0.
  if (!(exposure > 0)) return 0;
  return std::round((1 - std::exp(-exposure)) * 100 * 100) / 100;
}

std::string_view Level(double score) {
  if (score >= 80) return "Very High";
  if (score >= 55) return "High";
  if (score >= 30) return "Medium";
  if (score >= 10) return "Low";
  return "Very Low";
}

}  // namespace wardmere::loot
