// Room classification: a building's name, category and subtype from its rooms.
#include "internal/world/classify.hpp"

#include <algorithm>

#include "internal/world/text.hpp"

namespace wardmere::world {

namespace {

// True when one of the row's |-separated parts occurs anywhere in the name, which must already be
// lower-case: "policestorage" matches "police".
bool rowMatches(const rule& row, std::string_view name) {
  std::string_view rest = row.match;
  while (true) {
    const std::size_t bar = rest.find('|');
    const std::string_view part = rest.substr(0, bar);
    // A bare "gunstore" must not catch gunstorestorage or gunstorefront.
    const bool hit = part == "gunstore" ? name == part : name.find(part) != std::string_view::npos;
    if (hit) return true;
    if (bar == std::string_view::npos) return false;
    rest.remove_prefix(bar + 1);
  }
}

}  // namespace

roomTraits traitsOf(std::string_view name) { return traitsOfNormalized(normalizedRoomName(name)); }

roomTraits traitsOfNormalized(std::string_view lowered) {
  roomTraits traits;
  if (notARoomNormalized(lowered)) {
    traits.notARoom = true;
    // Leaves `firstRow` at rules.size() and `storage` false, so classifyTraits passes over the
    // room without testing `notARoom`.
    return traits;
  }
  const auto row = std::ranges::find_if(rules, [&](const rule& r) { return rowMatches(r, lowered); });
  // Without a match `row` is the end iterator, which makes this rules.size(), the value that
  // stands for no row.
  traits.firstRow = static_cast<std::size_t>(row - rules.begin());
  traits.storage = lowered.find("storage") != std::string_view::npos;
  if (lowered == "gunstorestorage") {
    traits.fallback = roomTraits::Fallback::weaponsStorage;
  } else if (lowered == "hunting" || lowered == "huntingstorage") {
    traits.fallback = roomTraits::Fallback::huntingSupplies;
  }
  return traits;
}

// Rows are tried in order and, within a row, every room; so the first match
// is the smallest first-matching row among the rooms considered. Rooms without
// "storage" are considered first, storage rooms only when none of them match.
Classification classifyTraits(std::span<const roomTraits> rooms) {
  // A bedroom (row 22) beside a policestorage (row 1) gives Residence: the storage room's lower
  // row isn't looked at once the first pass has a match.
  for (const bool storagePass : {false, true}) {
    std::size_t best = rules.size();
    for (const roomTraits& room : rooms) {
      if (room.storage == storagePass) best = std::min(best, room.firstRow);
    }
    if (best < rules.size()) return {rules[best].category, rules[best].subtype};
  }
  // Reached only when no room matches a row in either pass. Here room order decides:
  // huntingstorage before gunstorestorage gives Hunting Supplies.
  for (const roomTraits& room : rooms) {
    if (room.fallback == roomTraits::Fallback::weaponsStorage) return {"Weapons", "Weapons Storage"};
    if (room.fallback == roomTraits::Fallback::huntingSupplies) return {"Weapons", "Hunting Supplies"};
  }
  if (std::ranges::any_of(rooms, &roomTraits::storage)) return {"Storage", "Warehouse / Storage"};
  return {"Other", "Building"};
}

Classification Classify(std::span<const std::string> rooms) {
  std::vector<roomTraits> traits;
  traits.reserve(rooms.size());
  for (const std::string& room : rooms) traits.push_back(traitsOf(room));
  return classifyTraits(traits);
}

// Keyed by the name as given, so "Police" and "police" take two entries. The returned reference
// stays valid as the map grows, because rehashing an unordered_map doesn't move its elements and
// nothing here erases them.
const ClassificationCache::Entry& ClassificationCache::entry(std::string_view name) {
  auto found = memo_.find(name);
  if (found == memo_.end()) {
    std::string lowered = normalizedRoomName(name);
    // The traits must be computed before `lowered` is moved into the entry.
    const roomTraits traits = traitsOfNormalized(lowered);
    found = memo_.emplace(std::string(name), Entry{std::move(lowered), traits}).first;
  }
  return found->second;
}

Classification ClassificationCache::classify(std::span<const std::string> rooms) {
  // Keeps its capacity from call to call, which spares an allocation per building.
  scratch_.clear();
  for (const std::string& room : rooms) scratch_.push_back(traits(room));
  return classifyTraits(scratch_);
}

Classification ClassificationCache::classifyOne(std::string_view room) {
  return classifyTraits(std::span(&traits(room), 1));
}

}  // namespace wardmere::world
