// Tests of the names items are shown by.
import { describe, expect, it } from "vitest";
import { itemDisplayName } from "./itemName";

describe("itemDisplayName", () => {
  it.each([
    // Every calibre, with and without the "Bullets" word, the box and the carton.
    ["Base.556Box", "5.56 mm rounds (box)"],
    ["Base.762Bullets", "7.62 mm rounds"],
    ["Base.3030Box", ".30-30 rounds (box)"],
    ["Base.Bullets9mm", "9 mm rounds"],
    ["Base.Bullets9mmBox", "9 mm rounds (box)"],
    ["base.BULLETS9MMCARTON", "9 mm rounds (carton)"],
    ["Base.308Bullets", ".308 rounds"],
    ["Base.223Box", ".223 rounds (box)"],
    ["Base.22Bullets", ".22 rounds"],
    ["Base.Bullets38Box", ".38 rounds (box)"],
    ["Base.357Bullets", ".357 rounds"],
    ["Base.Bullets44", ".44 rounds"],
    ["Base.Bullets45Carton", ".45 rounds (carton)"],
    // Not a whole ammunition name: the general rule applies.
    ["Base.556BoxMag", "556Box Mag"],
    ["Base.12Bullets", "12Bullets"],
    ["Base.ShotgunShellsCarton", "Shotgun shells (carton)"],
    ["Base.ShotgunShellsBox", "Shotgun shells (box)"],
    ["Base.shotgunshells", "Shotgun shells"],
    ["Base.9mmClip", "9mm magazine"],
    ["Base.M14Clip", "M14 magazine"],
    // "Clip" only in this case.
    ["Base.PaperCLIP", "Paper CLIP"],
    ["Base.HuntingKnife", "Hunting Knife"],
    ["Base.TVRemote", "TV Remote"],
    ["Base.Hat_Beret", "Hat Beret"],
    ["Base.Vest_BulletPolice", "Vest Bullet Police"],
    ["Axe", "Axe"],
    // Only the Base module is dropped.
    ["Farming.HandShovel", "Farming.Hand Shovel"],
  ])("%s reads '%s'", (item, want) => {
    expect(itemDisplayName(item)).toBe(want);
  });
});
