#!/usr/bin/env bash
# Rebuilds data/demo-catalog.json, the demo mode's catalog, with the real indexer.
# Rebuilds data/demo-catalog.json, the catalog the server shows in demo mode
# when no catalog of its own exists: a small town around the demo players
# (centre 12000, 6800), indexed by the real indexer from cell headers that
# demo_world writes, with likely loot from the small distribution files below.
# Demo mode reads only the catalog's POI list, so each POI's loot is written
# into the POI itself.
#
#   scripts/make-demo-catalog.sh [--without-loot] [build-dir]
#
# --without-loot indexes without the distribution files (for an indexer that
# has no loot step yet). The build directory defaults to build/release; the
# targets indexer and demo_world are built there first.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
loot=yes
if [ "${1:-}" = "--without-loot" ]; then
  loot=no
  shift
fi
build="${1:-$root/build/release}"

[ -f "$build/CMakeCache.txt" ] || cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target indexer demo_world >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$build/bin/demo_world" headers "$work/maps"

mkdir -p "$work/lua"
cat > "$work/lua/Distributions.lua" <<'LUA'
-- Rooms of the demo town: each container draws from the lists of
-- ProceduralDistributions.lua.
local distributionTable = {
    bedroom = {
        wardrobe = { procedural = true, procList = { { name = "WardrobeGeneric", min = 0, max = 2 } } },
        sidetable = { procedural = true, procList = { { name = "BedroomSideTable", min = 0, max = 1 } } },
    },
    kitchen = {
        counter = { procedural = true, procList = { { name = "KitchenCanned", weightChance = 60 }, { name = "KitchenDry", weightChance = 40 } } },
        fridge = { procedural = true, procList = { { name = "FridgeGeneric" } } },
    },
    bathroom = { medicine = { procedural = true, procList = { { name = "BathroomCabinet" } } } },
    livingroom = { shelves = { procedural = true, procList = { { name = "LivingRoomShelf" } } } },
    hall = { shelves = { procedural = true, procList = { { name = "LivingRoomShelf" } } } },
    motelroom = { wardrobe = { procedural = true, procList = { { name = "WardrobeGeneric" } } } },
    pharmacy = { shelves = { procedural = true, procList = { { name = "PharmacyShelf" } } } },
    pharmacystorage = { crate = { procedural = true, procList = { { name = "PharmacyShelf" }, { name = "BathroomCabinet" } } } },
    medical = { counter = { procedural = true, procList = { { name = "MedicalClinic" } } } },
    medicalstorage = { crate = { procedural = true, procList = { { name = "MedicalClinic" } } } },
    clinic = { counter = { procedural = true, procList = { { name = "MedicalClinic" } } } },
    police = {
        locker = { procedural = true, procList = { { name = "PoliceLocker" } } },
        desk = { procedural = true, procList = { { name = "OfficeDesk" } } },
    },
    policestorage = { metal_shelves = { procedural = true, procList = { { name = "PoliceStorageGuns", weightChance = 30 }, { name = "PoliceLocker", weightChance = 70 } } } },
    gunstore = { displaycase = { procedural = true, procList = { { name = "GunStoreDisplay" } } } },
    gunstorestorage = { crate = { procedural = true, procList = { { name = "GunStoreAmmo" } } } },
    hunting = { shelves = { procedural = true, procList = { { name = "HuntingLocker" } } } },
    huntingstorage = { crate = { procedural = true, procList = { { name = "GunStoreAmmo" } } } },
    army = { locker = { procedural = true, procList = { { name = "ArmyLocker" } } } },
    armystorage = { crate = { procedural = true, procList = { { name = "GunStoreAmmo", weightChance = 50 }, { name = "ArmyLocker", weightChance = 50 } } } },
    grocery = { shelves = { procedural = true, procList = { { name = "KitchenCanned" }, { name = "GroceryDrinks" } } } },
    grocerystorage = { crate = { procedural = true, procList = { { name = "KitchenDry" } } } },
    supermarket = { shelves = { procedural = true, procList = { { name = "KitchenCanned" }, { name = "KitchenDry" }, { name = "GroceryDrinks" } } } },
    restaurant = { counter = { procedural = true, procList = { { name = "KitchenDry" }, { name = "FridgeGeneric" } } } },
    bar = { counter = { procedural = true, procList = { { name = "BarCounter" } } } },
    gasstore = { shelves = { procedural = true, procList = { { name = "GasStoreShelf" } } } },
    gasstorestorage = { crate = { procedural = true, procList = { { name = "GasStoreShelf" } } } },
    mechanic = { metal_shelves = { procedural = true, procList = { { name = "MechanicShelf" } } } },
    garage = { metal_shelves = { procedural = true, procList = { { name = "MechanicShelf", weightChance = 40 }, { name = "ToolStoreTools", weightChance = 60 } } } },
    toolstore = { shelves = { procedural = true, procList = { { name = "ToolStoreTools" } } } },
    toolstorestorage = { crate = { procedural = true, procList = { { name = "ToolStoreMaterials" } } } },
    warehouse = { crate = { procedural = true, procList = { { name = "ToolStoreMaterials" }, { name = "KitchenCanned" } } } },
    factory = { crate = { procedural = true, procList = { { name = "ToolStoreMaterials" } } } },
    firestation = { locker = { procedural = true, procList = { { name = "FireStationLocker" } } } },
    library = { shelves = { procedural = true, procList = { { name = "BookShelf" } } } },
    bookstore = { shelves = { procedural = true, procList = { { name = "BookShelf" } } } },
    classroom = { desk = { procedural = true, procList = { { name = "ClassroomDesk" } } } },
    office = { desk = { procedural = true, procList = { { name = "OfficeDesk" } } } },
    barn = { crate = { procedural = true, procList = { { name = "FarmSupplies" } } } },
    farmstorage = { crate = { procedural = true, procList = { { name = "FarmSupplies" } } } },
    gardenstore = { shelves = { procedural = true, procList = { { name = "FarmSupplies" } } } },
    camping = { shelves = { procedural = true, procList = { { name = "CampingShelf" } } } },
    sportstore = { shelves = { procedural = true, procList = { { name = "SportsShelf" } } } },
    sportstorestorage = { crate = { procedural = true, procList = { { name = "SportsShelf" } } } },
    clothesstore = { rack = { procedural = true, procList = { { name = "WardrobeGeneric" } } } },
    furniturestore = { shelves = { procedural = true, procList = { { name = "LivingRoomShelf" } } } },
    cinema = { counter = { procedural = true, procList = { { name = "GroceryDrinks" } } } },
}

table.insert(Distributions, distributionTable)
LUA

cat > "$work/lua/ProceduralDistributions.lua" <<'LUA'
-- Item lists of the demo town: item name, then chance.
ProceduralDistributions = {}

ProceduralDistributions.list = {
    WardrobeGeneric = { rolls = 3, items = { "Base.Tshirt_DefaultTEXTURE", 10, "Base.Trousers", 8, "Base.Jacket_Padded", 3, "Base.Shoes_Black", 4, "Base.Belt2", 2 } },
    BedroomSideTable = { rolls = 2, items = { "Base.Book", 6, "Base.Lighter", 4, "Base.Pills", 3, "Base.Battery", 4, "Base.Magazine", 5 } },
    KitchenCanned = { rolls = 4, items = { "Base.TinnedBeans", 10, "Base.CannedCorn", 8, "Base.TinnedSoup", 8, "Base.CannedTomato", 6, "Base.TinOpener", 3 } },
    KitchenDry = { rolls = 4, items = { "Base.Cereal", 6, "Base.Pasta", 6, "Base.Rice", 6, "Base.Crisps", 8, "Base.Sugar", 4 } },
    FridgeGeneric = { rolls = 3, items = { "Base.Milk", 8, "Base.Cheese", 6, "Base.Egg", 6, "Base.Pop", 8, "Base.WaterBottleFull", 6 } },
    GroceryDrinks = { rolls = 4, items = { "Base.WaterBottleFull", 10, "Base.Pop", 10, "Base.Juice", 6, "Base.BeerBottle", 4 } },
    BathroomCabinet = { rolls = 2, items = { "Base.Bandage", 8, "Base.Pills", 6, "Base.Disinfectant", 4, "Base.Toothbrush", 4, "Base.Razor", 3 } },
    LivingRoomShelf = { rolls = 2, items = { "Base.Book", 8, "Base.Newspaper", 6, "Base.VideoGame", 3, "Base.Radio", 2 } },
    PharmacyShelf = { rolls = 6, items = { "Base.Pills", 10, "Base.PillsAntiDep", 6, "Base.Antibiotics", 4, "Base.Bandage", 10, "Base.AlcoholWipes", 8, "Base.Disinfectant", 6 } },
    MedicalClinic = { rolls = 5, items = { "Base.Bandage", 10, "Base.SutureNeedle", 6, "Base.Scalpel", 3, "Base.Tweezers", 4, "Base.Antibiotics", 5, "Base.Splint", 3 } },
    PoliceLocker = { rolls = 3, items = { "Base.Nightstick", 6, "Base.Vest_BulletPolice", 3, "Base.Pistol", 2, "Base.Bullets9mmBox", 5, "Base.HandTorch", 6 } },
    PoliceStorageGuns = { rolls = 3, items = { "Base.Shotgun", 4, "Base.ShotgunShellsBox", 8, "Base.Pistol", 4, "Base.Bullets9mmBox", 8, "Base.9mmClip", 4 } },
    GunStoreDisplay = { rolls = 4, items = { "Base.Pistol", 6, "Base.Revolver", 4, "Base.HuntingRifle", 3, "Base.Shotgun", 3, "Base.x4Scope", 2 } },
    GunStoreAmmo = { rolls = 5, items = { "Base.Bullets9mmBox", 10, "Base.ShotgunShellsBox", 10, "Base.308Box", 6, "Base.Bullets38Box", 6 } },
    HuntingLocker = { rolls = 3, items = { "Base.HuntingRifle", 3, "Base.308Box", 6, "Base.HuntingKnife", 5, "Base.TrapCage", 4, "Base.Binoculars", 3 } },
    ArmyLocker = { rolls = 4, items = { "Base.AssaultRifle", 3, "Base.556Box", 6, "Base.Vest_BulletArmy", 3, "Base.Hat_Army", 5, "Base.WalkieTalkie4", 3 } },
    BarCounter = { rolls = 3, items = { "Base.BeerBottle", 10, "Base.Whiskey", 6, "Base.Wine", 5, "Base.Crisps", 6 } },
    GasStoreShelf = { rolls = 4, items = { "Base.PetrolCan", 4, "Base.Crisps", 10, "Base.Pop", 10, "Base.Lighter", 6, "Base.Battery", 6 } },
    MechanicShelf = { rolls = 4, items = { "Base.Wrench", 6, "Base.Jack", 4, "Base.CarBattery1", 3, "Base.NormalTire1", 3, "Base.PetrolCan", 4 } },
    ToolStoreTools = { rolls = 4, items = { "Base.Hammer", 8, "Base.Screwdriver", 8, "Base.Saw", 5, "Base.Axe", 3, "Base.Crowbar", 3, "Base.Sledgehammer", 1 } },
    ToolStoreMaterials = { rolls = 4, items = { "Base.NailsBox", 10, "Base.Plank", 8, "Base.DuctTape", 6, "Base.Rope", 4, "Base.Woodglue", 4 } },
    FireStationLocker = { rolls = 3, items = { "Base.Axe", 5, "Base.Hat_Fireman", 5, "Base.Extinguisher", 4, "Base.FirstAidKit", 4 } },
    BookShelf = { rolls = 6, items = { "Base.Book", 10, "Base.BookCarpentry1", 3, "Base.BookFirstAid1", 3, "Base.BookCooking1", 3, "Base.Magazine", 6, "Base.Map", 2 } },
    ClassroomDesk = { rolls = 2, items = { "Base.Notebook", 8, "Base.Pencil", 8, "Base.Eraser", 4, "Base.Book", 3 } },
    OfficeDesk = { rolls = 2, items = { "Base.Paperwork", 8, "Base.Pen", 8, "Base.Stapler", 3, "Base.Clipboard", 4 } },
    FarmSupplies = { rolls = 4, items = { "Base.TomatoSeedsPacket", 6, "Base.CarrotSeedsPacket", 6, "Base.GardenHoe", 3, "Base.Shovel", 4, "Base.WateringCan", 4, "Base.Fertilizer", 3 } },
    CampingShelf = { rolls = 4, items = { "Base.Tent", 3, "Base.SleepingBag", 4, "Base.Matches", 8, "Base.Canteen", 4, "Base.FishingRod", 4, "Base.Compass", 3 } },
    SportsShelf = { rolls = 3, items = { "Base.BaseballBat", 8, "Base.Shoes_TrainerTINT", 5, "Base.Hat_BaseballCap", 6, "Base.WaterBottleFull", 4 } },
}
LUA

if [ "$loot" = yes ]; then
  "$build/bin/indexer" -input "$work/maps" -source demo -loot "$work/lua" -output "$work/catalog.json"
  with_loot="$(grep -o '"poisWithLoot":[0-9]*' "$work/catalog.json.summary.json" | cut -d: -f2)"
  if [ "${with_loot:-0}" -eq 0 ]; then
    echo "the indexer resolved no loot (has it a loot step?); rerun with --without-loot to index without it" >&2
    exit 1
  fi
else
  "$build/bin/indexer" -input "$work/maps" -source demo -output "$work/catalog.json"
fi
"$build/bin/demo_world" inline-loot "$work/catalog.json" "$root/data/demo-catalog.json"
chmod 644 "$root/data/demo-catalog.json"
echo "wrote $root/data/demo-catalog.json"
