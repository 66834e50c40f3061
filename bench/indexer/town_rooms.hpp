// Room names weighted roughly as in a town, for the synthetic benchmark map.
#pragma once

#include <string>
#include <vector>

// The synthetic town map's rooms, shared by its generator and the generator of
// the distribution file indexed beside it.
namespace wardmere::bench {

// Room names weighted roughly as in a town: mostly homes, some shops and
// services, storage rooms beside many of them.
inline const std::vector<std::string> townRoomNames = {
    "bedroom",     "bedroom",      "kitchen",       "kitchen",       "bathroom",     "bathroom",
    "livingroom",  "livingroom",   "hall",          "closet",        "garage",       "diningroom",
    "laundry",     "kitchenstorage", "office",      "officestorage", "grocery",      "grocerystorage",
    "pharmacy",    "pharmacystorage", "gunstore",   "gunstorestorage", "bar",        "restaurant",
    "police",      "policestorage", "clothesstore", "toolstore",     "bookstore",    "school",
    "classroom",   "warehouse",    "mechanic",      "gasstore",      "motelroom",    "spiffo",
    "church",      "barn",         "farmstorage",   "medicalstorage", "hunting",     "zippeestore",
};

}  // namespace wardmere::bench
