#!/usr/bin/env bash
# Times a whole indexer run (no -loot) on the synthetic 3,000-cell town map
# against the floor of reading the same files (cat to /dev/null, warm cache),
# and reports the indexer's peak memory. Needs /usr/bin/time (Debian: time).
#
#   bench/indexer/run.sh [build folder, default build/release] [runs, default 5]
set -euo pipefail

build=${1:-build/release}
runs=${2:-5}
for program in indexer indexer_bench_map; do
  [ -x "$build/bin/$program" ] || { echo "missing $build/bin/$program: build it first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian package: time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/indexer_bench_map" "$work/maps"
find "$work/maps" -type f -print0 | sort -z > "$work/files"
count=$(tr -cd '\0' < "$work/files" | wc -c)
bytes=$(du -sb "$work/maps" | cut -f1)

millis() { date +%s%N | cut -b1-13; }
readAll() { xargs -0 cat < "$work/files" > /dev/null; }

readAll  # warm the page cache
floors=()
runsMs=()
peakKb=0
for _ in $(seq "$runs"); do
  start=$(millis); readAll; floors+=($(( $(millis) - start )))
  start=$(millis)
  /usr/bin/time -f %M -o "$work/rss" "$build/bin/indexer" -input "$work/maps" -output "$work/out/catalog.json" > "$work/line"
  runsMs+=($(( $(millis) - start )))
  rss=$(cat "$work/rss")
  (( rss > peakKb )) && peakKb=$rss
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
floor=$(median "${floors[@]}")
run=$(median "${runsMs[@]}")
echo "map: $count files, $bytes bytes; $(cat "$work/line")"
echo "catalog: $(stat -c %s "$work/out/catalog.json") bytes"
echo "floor (cat, warm) ms: ${floors[*]} -> median $floor"
echo "indexer ms:           ${runsMs[*]} -> median $run"
awk -v r="$run" -v f="$floor" 'BEGIN { printf "ratio (median indexer / median floor): %.2f\n", r / f }'
echo "indexer peak RSS: $peakKb KiB"
