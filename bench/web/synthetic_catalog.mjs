// The synthetic catalog the web benchmarks load, the same on every run.
// The synthetic catalog the web benchmarks load: buildings crowded around the towns like the
// real map's, the rest scattered farms and sheds, every one with a room set's likely loot.
// Park–Miller, so every run measures the same catalog.

/** @param {number} seed */
function generator(seed) {
  let state = seed;
  return () => (state = (state * 16807) % 2147483647) / 2147483647;
}

const towns = [
  [13100, 2250], [11650, 6850], [6450, 5450], [10750, 9950], [2050, 6050], [650, 9750],
  [2450, 14200], [3600, 10950], [10150, 12800], [7250, 8300], [8150, 11650], [13450, 5300],
];
const categories = ["Residential", "Food", "Medical", "Tools", "Storage", "Other", "Police", "Education"];

// Item names of the kind a real distribution holds; the 400 entries cycle through them with a
// number appended after the first round (Axe, Axe1, Axe2, …), so that a search word such as
// "axe" meets exact names, longer names containing it, and many that do not match.
const items = [
  ["Axe", "Tools"], ["HandAxe", "Tools"], ["WoodAxe", "Tools"], ["Hammer", "Tools"], ["Saw", "Tools"],
  ["Screwdriver", "Tools"], ["Wrench", "Tools"], ["Crowbar", "Melee weapons"], ["BaseballBat", "Melee weapons"],
  ["HuntingKnife", "Melee weapons"], ["Pistol", "Firearms"], ["Shotgun", "Firearms"], ["Bullets9mmBox", "Ammunition"],
  ["ShotgunShellsBox", "Ammunition"], ["308Box", "Ammunition"], ["9mmClip", "Gun accessories"], ["Bandage", "Medical"],
  ["Pills", "Medical"], ["Antibiotics", "Medical"], ["TinnedBeans", "Food"], ["CannedCorn", "Food"], ["Crisps", "Food"],
  ["WaterBottleFull", "Drinks"], ["Pop", "Drinks"], ["NailsBox", "Building materials"], ["Plank", "Building materials"],
  ["DuctTape", "Building materials"], ["PetrolCan", "Fuel & vehicle parts"], ["CarBattery1", "Fuel & vehicle parts"],
  ["Book", "Books & maps"], ["Map", "Books & maps"], ["Radio", "Electronics"], ["Battery", "Electronics"],
  ["TomatoSeedsPacket", "Farming"], ["FishingRod", "Fishing & trapping"], ["Tent", "Camping"],
  ["Jacket_Padded", "Clothing & protection"], ["Hat_Fireman", "Clothing & protection"], ["Pan", "Cooking"],
  ["Bleach", "Cleaning & hygiene"], ["Pen", "Stationery & household"], ["Rock", "Unclassified"], ["Bag_Schoolbag", "Bags & containers"],
];
const levels = ["Very Low", "Low", "Medium", "High", "Very High"];

/** @param {number} count POIs in the catalog */
export function syntheticCatalog(count) {
  const random = generator(7);
  const gauss = () => Math.sqrt(-2 * Math.log(random())) * Math.cos(2 * Math.PI * random());
  const lootEntries = Array.from({ length: 400 }, (_, i) => {
    const [name, category] = items[i % items.length];
    const round = Math.floor(i / items.length);
    const score = Math.round(random() * 100);
    return { item: `Base.${name}${round === 0 ? "" : round}`, category, score, level: levels[Math.min(4, Math.floor(score / 20))] };
  });
  /** @type {Record<string, number[]>} */
  const lootTables = {};
  for (let t = 0; t < 300; t++) {
    lootTables[`room-set-${t}`] = Array.from({ length: 20 }, () => Math.floor(random() * lootEntries.length));
  }
  const pois = [];
  for (let i = 0; i < count; i++) {
    let x, y;
    if (random() < 0.75) {
      const [tx, ty] = towns[Math.floor(random() * towns.length)];
      x = tx + gauss() * 500;
      y = ty + gauss() * 500;
    } else {
      x = random() * 15000;
      y = random() * 15000;
    }
    const category = categories[Math.floor(random() * categories.length)];
    const name = category === "Residential" ? "Residence" : `${category} ${i}`;
    x = Math.round(x * 2) / 2;
    y = Math.round(y * 2) / 2;
    pois.push({
      id: `bench:${i}`,
      name,
      category,
      subtype: name,
      x,
      y,
      z: random() < 0.85 ? 0 : 1,
      source: "bench",
      rooms: ["kitchen", "bedroom"],
      lootKey: `room-set-${Math.floor(random() * 300)}`,
      bounds: [x - 5, y - 5, x + 5, y + 5],
    });
  }
  return { pois, metadata: { build: 42, formatVersion: 2 }, lootTables, lootEntries };
}
