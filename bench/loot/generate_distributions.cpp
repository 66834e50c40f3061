// Writes a synthetic loot distribution file shaped like the game's, for the loot benchmark.
// Writes a distribution file shaped like the game's: a ProceduralDistributions
// list table of procedural lists (rolls, items with chances, junk lists) and a
// distribution table of rooms whose containers name those lists in procList
// entries or hold items of their own, with the comments and layout of the
// game's files. The rooms include every room name of the synthetic town map.
// The same arguments always give the same bytes.
//
//   loot_bench_distributions <file> [bytes=2097152]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/indexer/town_rooms.hpp"

namespace {

// Any stem can meet any variant: 96 stems and 21 variants make 2016 pairs.
const std::vector<std::string> stems = {
    "Socks",      "Tshirt",     "Shirt",       "Trousers",    "Shoes",       "Hat",         "Jacket",     "Gloves",
    "Axe",        "Hammer",     "Screwdriver", "Saw",         "Wrench",      "Crowbar",     "Shovel",     "Pliers",
    "Book",       "Magazine",   "Newspaper",   "Map",         "Comic",       "Pen",         "Pencil",     "Notebook",
    "Fork",       "Spoon",      "Pot",         "Pan",         "Mug",         "Plate",       "Bowl",       "Kettle",
    "Bandage",    "Pills",      "Antibiotics", "Disinfectant", "Tweezers",   "Splint",      "Syringe",    "Suture",
    "Battery",    "Radio",      "Torch",       "Lightbulb",   "Headphones",  "Camera",      "Remote",     "Amplifier",
    "Bullets9mm", "ShotgunShells", "Pistol",   "Shotgun",     "Rifle",       "Scope",       "Sling",      "Holster",
    "Nails",      "Plank",      "Screws",      "Rope",        "Glue",        "DuctTape",    "Wire",       "Paint",
    "Seeds",      "Fertilizer", "WateringCan", "FishingRod",  "Tent",        "SleepingBag", "Lighter",    "Matches",
    "Apple",      "Bread",      "Cereal",      "Rice",        "Pasta",       "Beans",       "Soup",       "Chips",
    "Water",      "Soda",       "Juice",       "Beer",        "Wine",        "Coffee",      "Tea",        "Milk",
    "Soap",       "Toothbrush", "Shampoo",     "Razor",       "Bleach",      "Mop",         "Sponge",     "Comb",
};
const std::vector<std::string> variants = {"",     "2",      "_Red",  "_Blue",  "_Green", "_Old",   "_New",
                                           "Box",  "_Small", "_Large", "Pack",  "_Worn",  "_Clean", "Set",
                                           "_Tan", "_Black", "_White", "Crate", "_Cheap", "_Fancy", "_Kids"};
const std::vector<std::string> places = {"Army", "Bar", "Bathroom", "Bedroom", "Book", "Camping", "Church",
                                         "Clothing", "Crate", "Desk", "Farm", "Garage", "Gun", "Hospital",
                                         "Hunting", "Kitchen", "Living", "Mechanic", "Office", "Police",
                                         "School", "Shop", "Tool", "Warehouse"};
const std::vector<std::string> containerNames = {"counter",   "crate",     "shelves",   "wardrobe", "dresser",
                                                 "sidetable", "fridge",    "freezer",   "desk",     "locker",
                                                 "metal_shelves", "filingcabinet", "cardboardbox", "bin", "toolcabinet"};
// Kept as text so that they are written out exactly as they stand, with no number formatting. Each
// entry is equally likely to be drawn.
const std::vector<std::string> chances = {"0.5", "1", "2", "4", "6", "8", "10", "15", "20", "0.1", "3", "50"};

// Appends Lua text to a string, taking every choice from one random stream with a fixed seed. Each
// draw moves that stream on, so adding, removing or reordering a draw changes all the text
// generated after it.
struct Generator {
  std::mt19937 random{20261216};
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
  template <typename T>
  const T& any(const std::vector<T>& from) {
    // The list must not be empty, since the upper bound would then be -1, below the lower one.
    return from[static_cast<std::size_t>(pick(0, static_cast<int>(from.size()) - 1))];
  }
  std::string item() { return "Base." + any(stems) + any(variants); }

  // Writes name and chance as two consecutive entries of one flat Lua array, so a count of 8 gives
  // 16 array elements. The caller passes the indent because the same block appears at different
  // depths.
  void items(std::string& out, int count, const std::string& indent) {
    out += indent + "items = {\n";
    for (int index = 0; index < count; ++index) out += indent + "    \"" + item() + "\", " + any(chances) + ",\n";
    out += indent + "},\n";
  }

  void list(std::string& out, const std::string& name) {
    out += "    " + name + " = {\n";
    out += "        rolls = " + std::to_string(pick(1, 6)) + ",\n";
    items(out, pick(8, 30), "        ");
    // About half of the lists get a junk table, which has its own single roll and a shorter items
    // block nested one level deeper.
    if (pick(0, 1) == 1) {
      out += "        junk = {\n            rolls = 1,\n";
      items(out, pick(2, 8), "            ");
      out += "        }\n";
    }
    out += "    },\n\n";
  }

  // The lists argument must hold at least one name, because procedural containers draw from it.
  void room(std::string& out, const std::string& name, const std::vector<std::string>& lists) {
    out += "    " + name + " = {\n";
    if (pick(0, 3) == 0) out += "        isShop = true,\n";
    const int containers = pick(1, 4);
    for (int index = 0; index < containers; ++index) {
      // The index keeps keys distinct when the same container name is drawn twice, as in counter0
      // and counter2. In a Lua table constructor a repeated key would leave only one of the two
      // values.
      out += "        " + any(containerNames) + std::to_string(index) + " = {\n";
      // One container in five on average carries its own rolls and items; the others refer to
      // lists by name through procList.
      if (pick(0, 4) == 0) {
        out += "            rolls = " + std::to_string(pick(1, 3)) + ",\n";
        items(out, pick(3, 10), "            ");
      } else {
        out += "            procedural = true,\n            procList = {\n";
        const int entries = pick(1, 4);
        for (int entry = 0; entry < entries; ++entry) {
          out += "                {name=\"" + any(lists) + "\", min=0, max=" + std::to_string(pick(1, 4)) +
                 ", weightChance=" + std::to_string(pick(1, 10) * 10) + "},\n";
        }
        out += "            }\n";
      }
      out += "        },\n";
    }
    out += "    },\n\n";
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <file> [bytes=2097152]\n", argv[0]);
    return 2;
  }
  // Text that is not a number parses as 0. The target limits only the lists: the rooms are written
  // in full, so a small target still gives a file larger than asked for.
  const std::size_t target = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2097152;
  Generator generator;

  // Rooms first, so that the lists fill what remains of the target size.
  constexpr int listCount = 2000;
  // All names are fixed before any room is generated, since rooms refer to them. The trailing
  // index makes each name unique even when place and container repeat.
  std::vector<std::string> listNames;
  for (int index = 0; index < listCount; ++index) {
    listNames.push_back(generator.any(places) + generator.any(containerNames) + std::to_string(index));
  }
  // Every room name of the town map once, in first-seen order.
  std::vector<std::string> roomNames;
  // The town map repeats some names to weight them, such as bedroom. Here each may appear once
  // only, as it becomes a key of the distribution table.
  for (const std::string& name : wardmere::bench::townRoomNames) {
    if (std::find(roomNames.begin(), roomNames.end(), name) == roomNames.end()) roomNames.push_back(name);
  }
  // The town map gives 38 distinct names, so room0 to room221 fill the count up to 260.
  for (int index = 0; roomNames.size() < 260; ++index) roomNames.push_back("room" + std::to_string(index));

  std::string rooms = "\nlocal distributionTable = {\n\n    -- Rooms and their containers.\n\n";
  // Rooms are built into their own string first, because the loop over the lists needs their final
  // size, although they come after the lists in the file.
  for (const std::string& name : roomNames) generator.room(rooms, name, listNames);
  rooms += "}\n\ntable.insert(Distributions, 1, distributionTable);\n";

  std::string out =
      "--***********************************************************\n"
      "--**              GENERATED DISTRIBUTIONS                  **\n"
      "--***********************************************************\n\n"
      "ProceduralDistributions = {};\n\nProceduralDistributions.list = {\n\n";
  for (const std::string& name : listNames) {
    // Checked before each list, not after, so the last list written may carry the file somewhat
    // past the target. If header and rooms already reach it, the list table stays empty but is
    // still closed.
    if (out.size() + rooms.size() + 4 >= target) break;
    generator.list(out, name);
  }
  out += "}\n";
  out += rooms;
  // Binary mode keeps line ends as single newline bytes on Windows too, so the size matches what
  // was counted.
  std::ofstream(argv[1], std::ios::binary) << out;
  return 0;
}
