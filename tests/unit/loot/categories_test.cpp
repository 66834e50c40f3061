// Item categories: the table order, anchored and unanchored alternatives, and how the name is cut before matching.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "internal/loot/categories.hpp"

namespace wardmere::loot {
namespace {

TEST(ItemCategory, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Base.Axe", "Tools"},
      {"Base.Bullets9mm", "Ammunition"},
      {"Base.9mmBox", "Ammunition"},
      {"Base.Magazine3", "Books & maps"},
      {"Base.9mmClip", "Gun accessories"},
      {"Base.M16_Rifle", "Firearms"},
      {"Base.M9", "Firearms"},
      {"Base.M90", "Unclassified"},
      // The unanchored second alternative of Farming finds seedspacket before Food.
      {"Base.TomatoSeedsPacket", "Farming"},
      {"Base.Tomato", "Food"},
      {"Base.Rock", "Unclassified"},
      // Anchored at the start only: "pistol" inside a name is not a firearm.
      {"Base.PistolCase", "Bags & containers"},
      {"Base.Bag_Schoolbag", "Bags & containers"},
      {"Base.SchoolBackpack", "Bags & containers"},
      {"Base.Vest_BulletCivilian", "Clothing & protection"},
      {"Base.Hat_Bulletproof", "Clothing & protection"},
      {"Base.Pen", "Stationery & household"},
      {"Base.PenLight", "Unclassified"},
      {"Base.Toy_CapGun", "Stationery & household"},
      {"Base.x4Scope", "Gun accessories"},
      {"Base.x3Scope", "Unclassified"},
      {"Base.Crowbar", "Melee weapons"},
      {"Base.BallPeenHammer", "Tools"},
      {"Base.Log", "Building materials"},
      {"Base.Logs", "Unclassified"},
      {"Base.Pop2", "Drinks"},
      {"Base.Pop", "Drinks"},
      {"Base.Popcorn", "Unclassified"},
      {"Base.Corn", "Food"},
      {"Farming.Gardening_Seeds", "Farming"},
      // Module prefixes of any depth: only the part after the last full stop.
      {"Mod.Sub.Axe", "Tools"},
      // Without a full stop the whole lowered name is used.
      {"AXE", "Tools"},
      {"Base.", "Unclassified"},
      {"", "Unclassified"},
      // The name is not trimmed.
      {"Base. Axe", "Unclassified"},
  };
  for (const auto& [item, category] : cases) {
    EXPECT_EQ(ItemCategory(item), category) << item;
  }
}

}  // namespace
}  // namespace wardmere::loot
