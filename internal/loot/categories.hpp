// Item categories by name, shared by the indexer and the server.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace wardmere::loot {

// One item category row: the first pattern that matches an item's own name
// gives its category.
struct categoryRule {
  std::string_view category;
  std::shared_ptr<const re2::RE2> pattern;
};

// The twenty rows in the order they are tried, compiled once.
std::span<const categoryRule> categoryRules();

// The loot category of a game item name such as Base.Axe; "Unclassified" when
// no row matches.
std::string_view ItemCategory(std::string_view item);

}  // namespace wardmere::loot
