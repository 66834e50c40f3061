// A POI's generated name, category and subtype classified again by the server's own rules.
#pragma once

#include <span>
#include <string>

namespace wardmere::world {

class ClassificationCache;

// A POI's name, category and subtype after the server's own classification.
struct Refreshed {
  std::string name;
  std::string category;
  std::string subtype;
  bool operator==(const Refreshed&) const = default;
};

// A catalog POI whose name is still the one classification gave it (the name
// equals the subtype, and is "Building", "Weapons Storage", "Hunting Supplies"
// or the subtype of a row of `rules`) is classified again from its rooms, so
// that it follows this build's table; a POI named otherwise, or without rooms,
// is returned unchanged. Callers refreshing many POIs pass a cache, so each
// distinct room name is examined once.
Refreshed RefreshClassification(std::string name, std::string category, std::string subtype,
                                std::span<const std::string> rooms, ClassificationCache* cache = nullptr);

}  // namespace wardmere::world
