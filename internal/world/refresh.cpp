// A POI's generated name, category and subtype classified again by the server's own rules.
#include "internal/world/refresh.hpp"

#include <algorithm>
#include <string_view>

#include "internal/world/classify.hpp"

namespace wardmere::world {
namespace {

bool generatedName(std::string_view name) {
  if (name == "Building" || name == "Weapons Storage" || name == "Hunting Supplies") return true;
  return std::ranges::any_of(rules, [name](const rule& row) { return row.subtype == name; });
}

}  // namespace

Refreshed RefreshClassification(std::string name, std::string category, std::string subtype,
                                std::span<const std::string> rooms, ClassificationCache* cache) {
  // A name that differs from its subtype was not given by classification, and without rooms there
  // is nothing to classify from; either way the three strings are moved through untouched.
  if (rooms.empty() || name != subtype || !generatedName(name)) {
    return {std::move(name), std::move(category), std::move(subtype)};
  }
  const Classification fresh = cache != nullptr ? cache->classify(rooms) : Classify(rooms);
  // The subtype also becomes the name, which keeps the two equal, the condition tested above on a
  // later refresh.
  return {std::string(fresh.subtype), std::string(fresh.category), std::string(fresh.subtype)};
}

}  // namespace wardmere::world
