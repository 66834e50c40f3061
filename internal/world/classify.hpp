#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wardmere::world {

// One room classification row: `match` holds lower-case substrings joined by |.
struct rule {
  std::string_view match;
  std::string_view category;
  std::string_view subtype;
};

// First matching row wins, so the order is part of the behaviour.
inline constexpr std::array<rule, 23> rules{{
    {"gunstore", "Weapons", "Gun Store"},
    {"police", "Police", "Police Station"},
    {"military|army", "Military", "Military Site"},
    {"bookstore|library", "Books", "Bookstore / Library"},
    {"pharmacy|medical|hospital|clinic", "Medical", "Medical Facility"},
    {"gasstore|gasstation|fuel", "Fuel", "Fuel Station"},
    {"mechanic|carrepair|dealership", "Vehicles", "Vehicle Services"},
    {"hardware|toolstore", "Tools", "Hardware Store"},
    {"school|classroom|university", "Education", "School"},
    {"firestation", "Fire", "Fire Station"},
    {"warehouse", "Storage", "Warehouse / Storage"},
    {"factory|industrial", "Industrial", "Industrial Site"},
    {"grocery|supermarket|restaurant|foodstore", "Food", "Food Supplies"},
    {"gardenstore", "Farm", "Farm / Garden Supply"},
    {"farm|barn", "Farm", "Farm"},
    {"hotel|motel", "Hospitality", "Accommodation"},
    {"bar|cinema|theatre", "Entertainment", "Entertainment"},
    {"furniturestore|furnitureshowroom", "Other", "Furniture Store"},
    {"clothingstore|clothesstore", "Other", "Clothing Store"},
    {"camping|outdoorsupply", "Other", "Outdoor Supplies"},
    {"sportstore", "Other", "Sporting Goods Store"},
    {"office|government", "Government", "Office"},
    {"bedroom|livingroom|bathroom", "Residential", "Residence"},
}};

// A category and subtype; both point at static text.
struct Classification {
  std::string_view category;
  std::string_view subtype;
  bool operator==(const Classification&) const = default;
};

// The category and subtype of a building from its room names. Names are
// compared trimmed and lower-cased; an empty list is ("Other", "Building").
Classification Classify(std::span<const std::string> rooms);

// What Classify needs to know about one room name.
struct roomTraits {
  std::size_t firstRow = rules.size();  // first row matching the name; rules.size() for none
  bool storage = false;                  // the name contains "storage"
  enum class Fallback { none, weaponsStorage, huntingSupplies } fallback = Fallback::none;
  // The building's outside and roof area or a name without text: no row,
  // fall-back or storage pass counts it, and it belongs to no POI.
  bool notARoom = false;
};

roomTraits traitsOf(std::string_view name);
// traitsOf for a name already trimmed and lowered.
roomTraits traitsOfNormalized(std::string_view lowered);

// Classify over the traits of the rooms, in room order.
Classification classifyTraits(std::span<const roomTraits> rooms);

// Classify with the normalized form and traits of each distinct room name
// computed once. One cache serves one header read; it is not shared between
// threads.
class ClassificationCache {
 public:
  const roomTraits& traits(std::string_view name) { return entry(name).traits; }
  // The trimmed, lowered name.
  const std::string& normalized(std::string_view name) { return entry(name).normalized; }
  Classification classify(std::span<const std::string> rooms);
  Classification classifyOne(std::string_view room);

 private:
  struct Entry {
    std::string normalized;
    roomTraits traits;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  const Entry& entry(std::string_view name);

  std::unordered_map<std::string, Entry, Hash, std::equal_to<>> memo_;
  std::vector<roomTraits> scratch_;
};

}  // namespace wardmere::world
