#!/usr/bin/env bash
# The Lua distribution parser against the reference compiler's own parser on
# the same generated 2 MB distribution file, and a whole indexer run with -loot
# on the synthetic town map of bench/indexer plus that file.
# Needs luac5.4 (Debian: lua5.4), /usr/bin/time (Debian: time) and perf
# (Debian: linux-perf) for CPU times.
#
#   bench/loot/run.sh [build folder, default build/release] [parser runs, default 9] [indexer runs, default 3]
set -euo pipefail

build=${1:-build/release}
runs=${2:-9}
indexerRuns=${3:-3}
for program in loot_bench_distributions loot_lua_bench indexer indexer_bench_map; do
  [ -x "$build/bin/$program" ] || { echo "missing $build/bin/$program: build it first" >&2; exit 1; }
done
for tool in luac5.4 /usr/bin/time perf; do
  command -v "$tool" > /dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/loot"
file="$work/loot/GeneratedDistributions.lua"
"$build/bin/loot_bench_distributions" "$file"
luac5.4 -p "$file"  # the file is valid Lua
echo "file: $(stat -c %s "$file") bytes, $(grep -c 'rolls = ' "$file") tables with rolls"

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
millis() { date +%s%N | cut -b1-13; }
# CPU milliseconds (task clock) of one command.
cpuMs() { perf stat -x, -e task-clock "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ { printf "%.1f", $1 }'; }

echo
echo "== ParseTables in process (Google Benchmark, $runs repetitions)"
"$build/bin/loot_lua_bench" "$file" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true

echo
echo "== One process per parse, alternating, $runs runs each (CPU = perf task-clock)"
luacWall=(); luacCpu=(); oursWall=(); oursCpu=()
for _ in $(seq "$runs"); do
  start=$(millis); luac5.4 -p "$file"; luacWall+=($(( $(millis) - start )))
  luacCpu+=("$(cpuMs luac5.4 -p "$file")")
  start=$(millis); "$build/bin/loot_lua_bench" --once "$file"; oursWall+=($(( $(millis) - start )))
  oursCpu+=("$(cpuMs "$build/bin/loot_lua_bench" --once "$file")")
done
echo "luac5.4 -p       wall ms: ${luacWall[*]} -> median $(median "${luacWall[@]}")"
echo "luac5.4 -p       CPU ms:  ${luacCpu[*]} -> median $(median "${luacCpu[@]}")"
echo "ParseTables once wall ms: ${oursWall[*]} -> median $(median "${oursWall[@]}")"
echo "ParseTables once CPU ms:  ${oursCpu[*]} -> median $(median "${oursCpu[@]}")"
/usr/bin/time -f "peak RSS KiB: luac5.4 -p %M" luac5.4 -p "$file"
/usr/bin/time -f "peak RSS KiB: ParseTables once %M" "$build/bin/loot_lua_bench" --once "$file"

echo
echo "== Whole indexer run on the synthetic map, with and without -loot, $indexerRuns runs each"
"$build/bin/indexer_bench_map" "$work/maps"
plainMs=(); lootMs=(); lootCpu=(); peakKb=0
for _ in $(seq "$indexerRuns"); do
  start=$(millis)
  "$build/bin/indexer" -input "$work/maps" -output "$work/plain/catalog.json" > /dev/null
  plainMs+=($(( $(millis) - start )))
  start=$(millis)
  /usr/bin/time -f "%M %U %S" -o "$work/usage" \
    "$build/bin/indexer" -input "$work/maps" -loot "$work/loot" -output "$work/out/catalog.json" > "$work/line"
  lootMs+=($(( $(millis) - start )))
  read -r rss user system < "$work/usage"
  lootCpu+=("$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.1f", u + s }')")
  (( rss > peakKb )) && peakKb=$rss
done
echo "$(cat "$work/line")"
echo "catalog: $(stat -c %s "$work/out/catalog.json") bytes (without -loot: $(stat -c %s "$work/plain/catalog.json"))"
echo "indexer ms:       ${plainMs[*]} -> median $(median "${plainMs[@]}")"
echo "indexer -loot ms: ${lootMs[*]} -> median $(median "${lootMs[@]}")"
echo "indexer -loot CPU s (user + system): ${lootCpu[*]}"
echo "indexer -loot peak RSS: $peakKb KiB"
