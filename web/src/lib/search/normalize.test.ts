// Tests of search text folding.
import { describe, expect, it } from "vitest";
import { normalizeSearch } from "./normalize";

describe("normalizeSearch", () => {
  it.each([
    ["Base.HuntingKnife", "huntingknife"],
    ["BASE.Axe", "axe"],
    ["  Welding torch!", "weldingtorch"],
    ["5.56 mm rounds (box)", "556mmroundsbox"],
    // Only a leading module prefix goes; letters beyond a–z go too.
    ["Farming.Base.Seeds", "farmingbaseseeds"],
    ["Café Noël", "cafnol"],
    ["", ""],
  ])("'%s' → '%s'", (text, want) => {
    expect(normalizeSearch(text)).toBe(want);
  });
});
