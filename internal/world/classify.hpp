// Room classification: a building's name, category and subtype from its rooms.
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
inline constexpr auto rules = std::to_array<rule>({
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

    // The room names of the game's own maps and loot tables that the rows
    // above miss. They come after those rows so that every building the rows
    // above classify keeps its result; names that only say where in a
    // building a room lies (hall, kitchen, room1, shed) stay out.
    {"fossoil|gasstorage|gasoline|petrol|truckstop", "Fuel", "Fuel Station"},
    {"sheriff|deputy|trooper", "Police", "Police Station"},
    {"security|guardhouse|guardroom|checkpoint", "Police", "Security Office"},
    {"prison|jail|penitentiary|cellblock", "Police", "Prison / Jail"},
    {"dentist|dental|optometr|optician|doctor|veterinar|ambulance|drugstore|laborator|surgery|paramedic",
     "Medical", "Medical Facility"},
    {"post|mailroom|mailsort|parcel|courier", "Government", "Post Office"},
    {"courthouse|courtroom|cityhall|townhall|councilroom|dmv", "Government", "Town Hall / Court"},
    {"bank|vault|creditunion", "Other", "Bank"},
    {"church|chapel|cathedral|temple|mosque|synagogue|worship", "Other", "Church"},
    {"funeral|morgue|mortuary|crematorium|cemetery|mausoleum|crypt", "Other", "Funeral Home / Cemetery"},
    {"construction|lumber|buildingsupply|buildersupply|brickyard", "Tools", "Construction / Lumber"},
    {"workshop|woodshop|metalshop|welding|carpentry|machineshop", "Tools", "Workshop"},
    {"carsupply|autoparts|carparts|carwash|towing|tireshop|tirestore|bodyshop|autoshop|bikeshop|bicycle|motorcycle",
     "Vehicles", "Vehicle Services"},
    {"cafeteria|canteen|foodcourt|messhall", "Food", "Cafeteria"},
    {"cafe|coffee|bakery|donut|bagel|pastry|crepe|tearoom", "Food", "Café / Bakery"},
    {"icecream|candy|sweets|confection|chocolate|fudge|dessert", "Food", "Ice Cream / Candy"},
    {"pizza|burger|spiffo|diner|deepfry|fastfood|fryer|jays|friedchicken|chinese|mexican|italian|sushi|seafood|"
     "fishchips|kebab|taco|hotdog|steakhouse|bbq|grill|sandwich|noodle",
     "Food", "Restaurant"},
    {"conveniencestore|cornerstore|generalstore|zippee|minimart|quickmart", "Food", "Convenience Store"},
    {"gigamart|produce|butcher|delicatessen|fishmonger|greengrocer|market", "Food", "Food Supplies"},
    {"liquor|wineshop|bottleshop|beerstore", "Food", "Liquor Store"},
    {"brewery|distillery|winery", "Food", "Brewery / Distillery"},
    {"electronic|computer|camera|photo|phonestore|cellphone|appliance|videogame|tvstore", "Other",
     "Electronics Store"},
    {"movierental|videorental|videostore|dvdstore", "Entertainment", "Video Rental"},
    {"club|casino|arcade|bowling|billiard|poolhall|theater|concert|stadium|karaoke|bingo|dance|amusement", "Entertainment",
     "Entertainment"},
    {"gym|fitness|sportshall|boxing|martialart|yoga|dojo", "Entertainment", "Gym / Sports"},
    {"museum|gallery|artstore|artstudio|exhibit", "Entertainment", "Museum / Gallery"},
    {"comic|newsstand|newsagent|magazine|bookshop", "Books", "Bookstore / Library"},
    {"stable|ranch|greenhouse|orchard|vineyard|chickencoop|henhouse|silo|grain|livestock|cowshed|pigpen|pigsty",
     "Farm", "Farm"},
    {"florist|flower|plantnursery|gardencentre|gardencenter|gardening", "Farm", "Farm / Garden Supply"},
    {"sawmill|mill|refinery|foundry|powerplant|substation|recycling|loadingdock|distribution|quarry|cannery|"
     "printing|freight|shipping|railyard|junkyard|scrapyard|slaughter|meatpacking|manufactur",
     "Industrial", "Industrial Site"},
    {"bunker|barracks|armory|armoury|nationalguard", "Military", "Military Site"},
    {"daycare|kindergarten|preschool|college|lecture|campus", "Education", "School"},
    {"firehouse|firedept|firehall", "Fire", "Fire Station"},
    {"hostel|lodge|resort|bedandbreakfast|guesthouse", "Hospitality", "Accommodation"},
    {"departmentstore|shoppingmall|mallstore", "Other", "Department Store"},
    {"houseware|kitchenware|homegoods", "Other", "Houseware Store"},
    {"jewel", "Other", "Jewelry Store"},
    {"pawnshop|pawnstore|thrift|antique|secondhand|gift|souvenir", "Other", "Gift / Antique Shop"},
    {"toystore|toyshop|hobby|boardgame|gamestore", "Other", "Toy / Hobby Store"},
    {"music|instrument|recordstore", "Other", "Music Store"},
    {"shoes|shoeshop|tailor|sewing|fabric|bridal|fashion", "Other", "Clothing Store"},
    {"laundry|laundromat|drycleaner", "Other", "Laundromat"},
    {"salon|barber|beauty|aesthetic|cosmetic|tattoo", "Other", "Salon / Beauty"},
    {"petstore|petshop|kennel|petgroom", "Other", "Pet Store"},
    {"fishing|bait|tackle", "Other", "Outdoor Supplies"},
    {"radiostation|tvstation|broadcast|newsroom", "Other", "Radio / TV Station"},
    {"trainstation|busstation|busdepot|airport|terminal|railway|ticket", "Other", "Transport Station"},
    {"shop|plazastore|retail|kiosk|boutique|outlet", "Other", "Shop"},
    {"apartment|dormitory|guestroom|kidsroom|childroom|nursery|trailer|mobilehome|cabin|bunkroom|bunkhouse",
     "Residential", "Residence"},
});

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
