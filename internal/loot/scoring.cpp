// Scores each item of a room's containers and picks its likely loot.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "internal/common/lower_case.hpp"
#include "internal/loot/categories.hpp"
#include "internal/loot/loot.hpp"

namespace wardmere::loot {

namespace {

constexpr double defaultWeight = 100;

// num() of a field, the fallback also when the field is absent.
double numberField(const Table& t, std::string_view key, double fallback) {
  const Value* value = field(t, key);
  return value != nullptr ? num(*value, fallback) : fallback;
}

double weightOf(const Table& entry) { return std::max(0.0, numberField(entry, "weightChance", defaultWeight)); }

}  // namespace

// Accumulates the exposure of one room set at a time. Every item name gets a
// number, and each list table is read once into the numbers and chances that
// scoring needs; the arithmetic and its order stay those of the tables.
class Index::scorer {
 public:
  // Adds what one list (and first its junk list) gives: per roll, each item's
  // share of the list's total chance, times the multiplier.
  void addItems(const Table& t, double multiplier) {
    const compiledList& list = compile(t);
    if (list.junk != nullptr) addItems(*list.junk, multiplier);
    for (const auto& [item, chance] : list.chances) add(item, list.rolls * multiplier * chance / list.total);
  }

  // The procedural lists of a container, each weighted by its share of the
  // container's total weight; a list that is not defined still takes its share.
  void addProcedural(const Table& procList, const TableMap& lists) {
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
      if (list != lists.end()) addItems(*list->second, weightOf(*entry) / weights);
    }
  }

  // The items exposed since the last call with their scores, highest first,
  // equal scores by name; the exposure starts again from nothing.
  std::vector<ScoredItem> take() {
    std::vector<ScoredItem> out;
    out.reserve(touched.size());
    for (const std::uint32_t item : touched) {
      out.push_back({item, Score(exposure[item])});
      exposed[item] = false;
    }
    touched.clear();
    rankNames();
    std::ranges::sort(out, [&](const ScoredItem& a, const ScoredItem& b) {
      if (a.score != b.score) return a.score > b.score;
      return nameRanks[a.item] < nameRanks[b.item];
    });
    return out;
  }

  std::vector<std::string_view> names;
  std::vector<std::string_view> categories;

 private:
  struct compiledList {
    const Table* junk = nullptr;
    double rolls = 1;
    double total = 0;
    std::vector<std::pair<std::uint32_t, double>> chances;  // item, chance; empty when the total is 0
  };

  const compiledList& compile(const Table& t) {
    const auto [found, added] = compiled.try_emplace(&t);
    compiledList& list = found->second;
    if (!added) return list;
    list.junk = fieldTable(t, "junk");
    const Table* items = fieldTable(t, "items");
    if (items == nullptr) return list;
    const std::vector<Value>& pairs = items->Array;
    // Every chance counts in the total, whatever the name beside it.
    for (std::size_t at = 1; at < pairs.size(); at += 2) list.total += std::max(0.0, num(pairs[at], 0));
    if (list.total == 0) return list;
    list.rolls = std::max(0.0, numberField(t, "rolls", 1));
    // A trailing name without a chance is left out.
    for (std::size_t at = 0; at + 1 < pairs.size(); at += 2) {
      const std::string_view name = str(pairs[at]);
      if (!name.empty()) list.chances.emplace_back(itemNumber(name), std::max(0.0, num(pairs[at + 1], 0)));
    }
    return list;
  }

  std::uint32_t itemNumber(std::string_view name) {
    const auto [found, added] = numbers.try_emplace(name, static_cast<std::uint32_t>(names.size()));
    if (added) {
      names.push_back(name);
      categories.push_back(ItemCategory(name));
      exposure.push_back(0);
      exposed.push_back(false);
    }
    return found->second;
  }

  // Each item's place among all names in byte order, so that sorting compares
  // numbers; worked out again only when names were added.
  void rankNames() {
    if (nameRanks.size() == names.size()) return;
    std::vector<std::uint32_t> order(names.size());
    for (std::uint32_t item = 0; item < order.size(); ++item) order[item] = item;
    std::ranges::sort(order, {}, [&](std::uint32_t item) { return names[item]; });
    nameRanks.resize(names.size());
    for (std::uint32_t rank = 0; rank < order.size(); ++rank) nameRanks[order[rank]] = rank;
  }

  // An item enters the exposure even when the amount is 0.
  void add(std::uint32_t item, double amount) {
    if (!exposed[item]) {
      exposed[item] = true;
      exposure[item] = 0;
      touched.push_back(item);
    }
    exposure[item] += amount;
  }

  std::unordered_map<const Table*, compiledList> compiled;
  std::unordered_map<std::string_view, std::uint32_t> numbers;
  std::vector<double> exposure;
  std::vector<bool> exposed;
  std::vector<std::uint32_t> touched;
  std::vector<std::uint32_t> nameRanks;
};

Index::Index() = default;
Index::~Index() = default;
Index::Index(Index&&) noexcept = default;
Index& Index::operator=(Index&&) noexcept = default;

void Index::dropScoring() { scoring.reset(); }

std::vector<ScoredItem> Index::scoredItems(std::span<const std::string> rooms) {
  Resolve();
  if (!scoring) scoring = std::make_unique<scorer>();
  std::unordered_set<std::string> seen;
  for (const std::string& room : rooms) {
    const auto [lowered, fresh] = seen.insert(utf8::lowerCase(room));
    if (!fresh) continue;
    const auto definition = Rooms.find(*lowered);
    if (definition == Rooms.end()) continue;
    for (const auto& [name, value] : definition->second->Fields) {
      const Table* container = table(value);
      if (container == nullptr) continue;
      scoring->addItems(*container, 1);
      if (const Table* procList = fieldTable(*container, "procList")) scoring->addProcedural(*procList, Lists);
    }
  }
  return scoring->take();
}

catalog::Loot Index::lootOf(const ScoredItem& scored) const {
  return {std::string(scoring->names[scored.item]), std::string(scoring->categories[scored.item]), scored.score,
          std::string(Level(scored.score))};
}

std::vector<catalog::Loot> Index::ForRooms(std::span<const std::string> rooms) {
  const std::vector<ScoredItem> scored = scoredItems(rooms);
  std::vector<catalog::Loot> out;
  out.reserve(scored.size());
  for (const ScoredItem& item : scored) out.push_back(lootOf(item));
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
