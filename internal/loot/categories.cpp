// Item categories by name, shared by the indexer and the server.
#include "internal/loot/categories.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <re2/re2.h>
#include "internal/common/ascii.hpp"

namespace wardmere::loot {

namespace {

// Tried in order; several names would match more than one row.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> categoryTable{{
    {"Bags & containers",
     R"(^(pistolcase|revolvercase|riflecase|shotguncase|bag_|ammobox|producebox|suitcase|briefcase|purse|wallet|handbag|cooler|lunchbox|toolbox|bucket|waterbottleempty|bottleempty)|(?:backpack|duffel|rucksack|protectivecase))"},
    {"Clothing & protection",
     R"(^(necklace|bracelet|earring|ring_|vest_|shirt|tshirt|jacket|trousers|pants|shorts|skirt|dress|hat_|shoes|boots|socks|gloves|scarf|tie_|underwear|bra_|belt|holster|poncho|apron|helmet|gasmask|balaclava|kneepads|elbowpads)|bulletproof|weldingmask|safetygoggles)"},
    {"Stationery & household",
     R"(^(notebook|paperwork|sheetpaper|receipt|clipboard|pen$|pencil|eraser|paperclip|rubberband|scissors|stapler|envelope|toiletpaper|tissue|bathtowel|dishcloth|papernapkin|dishtowel|cocktailumbrella|creditcard|combinationpadlock|padlock|keyring|key_|money|doll|toy|plush|rubiks|dice|playingcards)|_capgun$)"},
    {"Books & maps", R"(^(book|skillbook|magazine|paperback|comic|newspaper|map|brochure|flyer)|(?:magazine\d*$|manual\d*$))"},
    {"Gun accessories",
     R"((?:clip$|^x[248]scope$|^scope|^choketube|recoilpad|gunlight|laser|gunpowder|guncleaning|ammostrap)|^(sling|weaponpart|reloadingtool|reloadingpress))"},
    {"Ammunition",
     R"(^(?:bullets?|shotgunshells|ammobox|ammo_|cartridge)|^(?:22|223|308|3030|556|762|9mm|38|357|44|45)(?:box|carton|bullets|rounds)$)"},
    {"Firearms",
     R"(^(pistol|revolver|shotgun|assaultrifle|huntingrifle|varmintrifle|rifle|doublebarrelshotgun|sawnoff|firearm)|^m(?:14|16|9)(?:$|_))"},
    {"Melee weapons",
     R"(^(baseballbat|katana|machete|spear|crowbar|huntingknife|combatknife|nightstick|brassknuckles|woodenlance))"},
    {"Tools",
     R"((?:hammer|wrench|screwdriver|handsaw|hacksaw|sledgehammer|measuringtape|handdrill|powerdrill)|^(axe|handaxe|woodaxe|pickaxe|saw|pliers|visegrip|file$|weldingrod|blowtorch|propanetorch|weldingtongs|metalworkchisel|chisel|shovel|spade|gardenhoe|rake|crowbar))"},
    {"Building materials",
     R"(^(plank|nails|screws|nuts|bolts|woodglue|ducttape|glue|rope|twine|wire|metalpipe|metalbar|sheetmetal|smallsheetmetal|scrapmetal|scrapwood|concrete|cement|brick|stoneblock|gravel|sandbag|plaster|paint|doorhinge|doorknob|log$))"},
    {"Medical",
     R"(^(bandage|alcoholbandage|adhesivebandage|pills|antibiotic|disinfectant|alcoholwipes|firstaid|medical|suture|tweezers|scalpel|stethoscope|splint|cottonballs|rippedsheets|syringe|tourniquet))"},
    {"Cleaning & hygiene",
     R"(^(bleach|cleaningliquid|ratpoison|soap|toothbrush|toothpaste|shampoo|conditioner|razor|perfume|cologne|makeup|lipstick|comb$|hairbrush|mop|broom|sponge|bathtowel))"},
    {"Fuel & vehicle parts",
     R"(^(petrol|gascan|emptypetrol|propane|carbattery|carpart|enginepart|engine|tire|brake|suspension|muffler|carwindow|carseat|cardoor|carhood|gastank|cartrunk))"},
    {"Electronics",
     R"(^(battery|radio|walkietalkie|handtorch|torch|flashlight|lightbulb|electricwire|electronicscrap|amplifier|remote|headphones|earbuds|cdplayer|videogame|camera|generator|alarmclock|digitalwatch))"},
    {"Farming", R"(^(seeds|seedbag|fertilizer|compost|wateringcan|gardenspray|gardening|emptysandbag)|(?:seedspacket|seedbag))"},
    {"Fishing & trapping", R"(^(fishing|fishhook|fishline|trap|worm$|cricket$|grasshopper$|cockroach$|tackle))"},
    {"Camping", R"(^(tent|sleepingbag|camping|campfire|flint|lighter|matches|tarp|compass|binoculars|canteen))"},
    {"Cooking",
     R"(^(pot$|saucepan|fryingpan|griddle|kettle|bakingpan|roastingpan|bowl|plate|dish|mug|fork|spoon|butterknife|kitchenknife|breadknife|rollingpin|cuttingboard|canopener|bottleopener|corkscrew|drinkingglass|glasstumbler|glasswine|wineglass|thermos|tinopener))"},
    {"Drinks",
     R"(^(water|pop$|pop\d|soda|juice|beer|wine|whiskey|bourbon|vodka|gin$|rum$|tequila|coffee|tea|milk|hotchocolate))"},
    {"Food",
     R"(^(canned|tinned|food|cereal|rice|pasta|spaghetti|macaroni|noodles|ramen|oats|flour|cornflour|cornmeal|yeast|sugar|salt$|pepper$|spice|oil|oliveoil|vinegar|ketchup|mustard|mayonnaise|sauce|jam|jelly|honey|peanutbutter|maplesyrup|biscuit|cracker|crisps|chips|chocolate|candy|cookie|cake|pie|bread|baguette|bagel|croissant|dough|pizza|burger|sandwich|hotdog|taco|burrito|apple|banana|orange|lemon|lime|pear|peach|pineapple|grape|berry|berries|strawber|blueber|cherry|cherries|melon|mango|tomato|potato|carrot|onion|garlic|leek|lettuce|cabbage|broccoli|cauliflower|corn$|peas|bean|blackbeans|kidneybeans|lentil|chickpea|mushroom|zucchini|cucumber|pickle|radish|beet|turnip|eggplant|bellpepper|pumpkin|squash|avocado|egg|cheese|butter|yoghurt|yogurt|cream|icecream|beef|steak|pork|bacon|ham$|salami|sausage|chicken|turkey|rabbit|venison|mutton|fish|salmon|tuna|sardine|shrimp|lobster|soup|stew|fruit|vegetable|nuts|peanut|walnut|almond|raisins|granola|marshmallow))"},
}};

// Turns each table row into a compiled rule, keeping the table's order. That order carries
// meaning, because ItemCategory returns the first row that matches: "crowbar" stands under both
// melee weapons and tools, and gets the earlier one, "Melee weapons". Moving a row, or adding a
// broad pattern near the top, can therefore change the category of items that later rows used to
// catch.
std::vector<categoryRule> compileRules() {
  std::vector<categoryRule> compiled;
  compiled.reserve(categoryTable.size());
  for (const auto& [category, pattern] : categoryTable) {
    // Quiet keeps RE2 from logging a bad pattern itself, so that the message below, which names
    // the category, is the one printed. The shared pointer to const lets copies of a rule use one
    // compiled pattern.
    auto regex = std::make_shared<const re2::RE2>(pattern, re2::RE2::Quiet);
    // RE2 reports a bad pattern through ok() and does not throw. Left unchecked, such a row would
    // just never match, and its items would slide to a later row or to "Unclassified".
    if (!regex->ok()) {
      // A broken table is a build defect: stop before anything runs on it.
      std::fprintf(stderr, "item category %s: invalid pattern: %s\n", std::string(category).c_str(),
                   regex->error().c_str());
      std::abort();
    }
    // The category stays a view into the table's string literal, which lives as long as the
    // program, so no copy is needed.
    compiled.push_back({category, std::move(regex)});
  }
  return compiled;
}

// Built during static initialisation, so a bad pattern stops the program at startup and not at the
// first lookup. The order of initialisation between source files is not fixed, so static
// initialisers elsewhere must not call categoryRules or ItemCategory. The list is const from then
// on, and threads can match against it without a lock.
const std::vector<categoryRule> compiledRules = compileRules();

}  // namespace

// The span borrows the static list; callers own nothing and need not keep anything alive.
std::span<const categoryRule> categoryRules() { return compiledRules; }

// Lowers the name, drops the part up to the last dot and tries the rows in turn. "Base.Axe"
// becomes "base.axe", the dot is at 4, the own name is "axe", and the "Tools" row is the first to
// match it. The returned view points at a string literal in every case, never at `item`, so it
// stays valid after the caller's string is gone.
std::string_view ItemCategory(std::string_view item) {
  // The patterns are written in lower case and match case-sensitively, so the name has to be
  // lowered first. `own` below is a view into this string, which must therefore live until the
  // loop ends.
  const std::string name = ascii::lowered(item);
  const std::size_t dot = name.rfind('.');
  // The prefix has to go because many patterns are anchored with ^, which would fail on
  // "base.axe". A name without a dot is used whole; one that ends in a dot leaves an empty text,
  // which matches no row.
  const std::string_view own = dot == std::string::npos ? std::string_view(name) : std::string_view(name).substr(dot + 1);
  for (const categoryRule& rule : compiledRules) {
    // PartialMatch searches anywhere in the name, so only the anchors inside a pattern limit it:
    // "clawhammer" matches the unanchored "hammer", while "penlight" does not match "pen$".
    if (re2::RE2::PartialMatch(own, *rule.pattern)) return rule.category;
  }
  return "Unclassified";
}

}  // namespace wardmere::loot
