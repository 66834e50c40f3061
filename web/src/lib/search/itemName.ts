// The names players know items by, from the game's item ids.
const calibreNames: Readonly<Record<string, string>> = {
  "556": "5.56 mm",
  "762": "7.62 mm",
  "3030": ".30-30",
  "9mm": "9 mm",
};

const ammunition = /^(?:bullets)?(9mm|22|223|308|3030|556|762|38|357|44|45)(?:bullets)?(box|carton)?$/i;

/** The name players know an item by: "556Box" reads "5.56 mm rounds (box)", "TVRemote" "TV Remote". */
export function itemDisplayName(item: string): string {
  const name = /^base\./i.test(item) ? item.slice("base.".length) : item;

  const rounds = ammunition.exec(name);
  if (rounds !== null) {
    const calibre = rounds[1].toLowerCase();
    const pack = rounds[2] === undefined ? "" : ` (${rounds[2].toLowerCase()})`;
    return `${calibreNames[calibre] ?? `.${calibre}`} rounds${pack}`;
  }

  const lowered = name.toLowerCase();
  if (lowered.includes("shotgunshells")) {
    if (lowered.includes("box")) return "Shotgun shells (box)";
    if (lowered.includes("carton")) return "Shotgun shells (carton)";
    return "Shotgun shells";
  }

  if (name.endsWith("Clip")) return `${name.slice(0, -"Clip".length)} magazine`;

  return name
    .replace(/_/g, " ")
    .replace(/([a-z])([A-Z])/g, "$1 $2")
    .replace(/([A-Z])(?=[A-Z][a-z])/g, "$1 ");
}
