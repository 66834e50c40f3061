#!/usr/bin/env bash
# Times the base-map render (indexer -tiles, every floor up to zoom 2) on the
# real build-41 sample and on a large synthetic map, beside gzip -1 over the
# same lotpack bytes in the same run, on every processor and on two (taskset):
# tiles written, bytes on disk, tiles per second, peak memory, and a re-run
# with nothing changed. The catalog part of a run is timed alone and taken
# off. Run it alone on the machine:
#
#   flock /tmp/wardmere-bench.lock bench/indexer/tiles.sh [build folder] [synthetic cells, default 1000] [sample folder]
set -euo pipefail

build=${1:-build/release}
cells=${2:-1000}
sample=${3:-../shared/maps/b41-sample}
for program in indexer indexer_bench_map; do
  [ -x "$build/bin/$program" ] || { echo "missing $build/bin/$program: build it first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian package: time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/indexer_bench_map" "$work/synthetic" "$cells" 0 lots

millis() { date +%s%N | cut -b1-13; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# map name, map folder, runs
measure() {
  local name=$1 maps=$2 runs=$3
  find "$maps" -name 'world_*.lotpack' -print0 | sort -z > "$work/lotpacks"
  local bytes
  bytes=$(xargs -0 cat < "$work/lotpacks" | wc -c)
  xargs -0 cat < "$work/lotpacks" > /dev/null  # warm the page cache
  echo "== $name: $(tr -cd '\0' < "$work/lotpacks" | wc -c) lotpacks, $bytes bytes"
  for cores in all 2; do
    local pin=()
    [ "$cores" = 2 ] && pin=(taskset -c 0,1)
    local gzips=() catalogs=() renders=() reruns=() peak=0
    for _ in $(seq "$runs"); do
      local start
      start=$(millis); "${pin[@]}" sh -c "xargs -0 cat < '$work/lotpacks' | gzip -1 > /dev/null"; gzips+=($(( $(millis) - start )))
      # The first runs build the catalog; only the re-run may keep it.
      rm -f "$work/out/catalog.json"*
      start=$(millis); "${pin[@]}" "$build/bin/indexer" -build 41 -input "$maps" -output "$work/out/catalog.json" > /dev/null
      catalogs+=($(( $(millis) - start )))
      rm -rf "$work/out/tiles" "$work/out/catalog.json"*
      start=$(millis)
      "${pin[@]}" /usr/bin/time -f %M -o "$work/rss" "$build/bin/indexer" -build 41 -input "$maps" \
        -output "$work/out/catalog.json" -tiles "$work/out/tiles" > "$work/line" 2> "$work/warnings"
      renders+=($(( $(millis) - start )))
      local rss
      rss=$(tail -n 1 "$work/rss")
      (( rss > peak )) && peak=$rss
      start=$(millis); "${pin[@]}" "$build/bin/indexer" -build 41 -input "$maps" -output "$work/out/catalog.json" \
        -tiles "$work/out/tiles" > "$work/rerun"; reruns+=($(( $(millis) - start )))
    done
    local gzip catalog render rerun tiles disk
    gzip=$(median "${gzips[@]}"); catalog=$(median "${catalogs[@]}")
    render=$(median "${renders[@]}"); rerun=$(median "${reruns[@]}")
    tiles=$(find "$work/out/tiles" -name '*.png' | wc -l)
    disk=$(du -sb --exclude=.cells "$work/out/tiles" | cut -f1)
    echo "-- $cores processors ($("${pin[@]}" nproc))"
    tail -n 1 "$work/line"
    echo "warnings: $(wc -l < "$work/warnings")"
    echo "gzip -1 ms:             ${gzips[*]} -> median $gzip"
    echo "indexer, catalog ms:    ${catalogs[*]} -> median $catalog"
    echo "indexer -tiles ms:      ${renders[*]} -> median $render"
    echo "re-run, unchanged ms:   ${reruns[*]} -> median $rerun ($(tail -n 1 "$work/rerun" | cut -d, -f1-2))"
    awk -v r="$render" -v c="$catalog" -v g="$gzip" -v t="$tiles" -v d="$disk" -v u="$rerun" 'BEGIN {
      printf "render alone (tiles - catalog): %d ms, %.2f x gzip -1\n", r - c, (r - c) / g
      printf "tiles: %d, %d bytes on disk, %.0f tiles/s of render\n", t, d, t / ((r - c) / 1000)
      printf "re-run / first run: %.1f %% (re-run minus catalog: %d ms)\n", 100 * u / r, u - c
    }'
    echo "peak RSS: $peak KiB"
  done
}

measure "b41-sample" "$sample" 3
measure "synthetic, $cells build-41 cells" "$work/synthetic" 1
