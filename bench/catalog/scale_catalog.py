#!/usr/bin/env python3
"""A catalog of a whole map's size made from a small real one, for the serving benchmarks.

The real POIs are repeated side by side across the map until there are `pois` of them; their
loot tables are joined in pairs (a whole map's room sets hold about 600 likely items each), and
each POI carries the per-square footprint a real indexer run writes beside its rooms, which the
server reads past but must still parse: that is where a real catalog file's size lies.

    scale_catalog.py <real catalog.json> <out.json> [pois=18136] [with loot=15192]
"""
import json
import sys


def main():
    source, out = sys.argv[1], sys.argv[2]
    wanted = int(sys.argv[3]) if len(sys.argv) > 3 else 18136
    with_loot = int(sys.argv[4]) if len(sys.argv) > 4 else 15192
    real = json.load(open(source))
    keys = sorted(real["lootTables"])
    tables = {}
    # Three pairings of every table with others: about three times the distinct room sets.
    for shift in (1, 7, 31):
        for i, key in enumerate(keys):
            other = keys[(i + shift) % len(keys)]
            tables[f"{key[:48]}-{shift}"] = real["lootTables"][key] + real["lootTables"][other]
    table_keys = sorted(tables)
    pois = []
    copy = 0
    while len(pois) < wanted:
        for poi in real["pois"]:
            if len(pois) == wanted:
                break
            made = dict(poi)
            made["id"] = f"{poi['id']}:{copy}"
            made["x"] = poi["x"] + (copy % 4) * 2400
            made["y"] = poi["y"] + (copy // 4) * 2400
            made.pop("loot", None)
            made.pop("lootKey", None)
            if len(pois) < with_loot:
                made["lootKey"] = table_keys[(len(pois) * 7919) % len(table_keys)]
            x0, y0 = int(made["x"]), int(made["y"])
            made["footprint"] = [[x0 + dx, y0 + dy] for dx in range(22) for dy in range(22)]
            pois.append(made)
        copy += 1
    catalog = {"pois": pois, "metadata": real["metadata"], "lootTables": tables, "lootEntries": real["lootEntries"]}
    with open(out, "w") as f:
        json.dump(catalog, f, separators=(",", ":"))


main()
