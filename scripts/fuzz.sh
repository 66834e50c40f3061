#!/usr/bin/env bash
# Builds and runs every libFuzzer target on its seeds and its grown corpus.
# Builds every libFuzzer target with the "fuzz" preset (clang 16, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each, one after the other, for
# FUZZ_SECONDS (default 60) on its committed seeds plus the corpus it grew
# before (build/fuzz/corpus/<target>). FUZZ_TARGETS picks some targets by name.
# A crash leaves its input in build/fuzz/findings/ and makes the script fail;
# each target's log, with its executions, is in build/fuzz/logs/.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}
bin=build/fuzz/bin

# target: folder of its committed seeds (the world seed folders are generated).
targets=(
  "world_header_fuzzer:"
  "world_lotpack_fuzzer:"
  "world_chunkdata_fuzzer:"
  "loot_lua_fuzzer:tests/fuzz/loot/seeds"
  "api_snapshot_fuzzer:tests/fuzz/api/seeds"
  "bridge_state_file_fuzzer:tests/fuzz/bridge/seeds"
  "config_fuzzer:tests/fuzz/config/seeds"
  "http_path_fuzzer:tests/fuzz/http/seeds"
  "http_session_fuzzer:tests/fuzz/http/session_seeds"
  "http_range_fuzzer:tests/fuzz/http/range_seeds"
  "http_date_fuzzer:tests/fuzz/http/date_seeds"
  "http_content_coding_fuzzer:tests/fuzz/http/content_coding_seeds"
  "auth_cookie_fuzzer:tests/fuzz/auth/seeds"
  "catalog_fuzzer:tests/fuzz/catalog/seeds"
  "marker_fuzzer:tests/fuzz/markers/seeds"
  "feed_wire_fuzzer:tests/fuzz/feed/seeds"
)

cmake --preset fuzz >/dev/null || exit 1
cmake --build --preset fuzz -j "$jobs" --target fuzzers || exit 1
mkdir -p build/fuzz/findings build/fuzz/logs build/fuzz/seeds/world_header build/fuzz/seeds/world_lotpack \
  build/fuzz/seeds/world_chunkdata

failed=0
for entry in "${targets[@]}"; do
  target=${entry%%:*}
  seeds=${entry#*:}
  if [[ -n ${FUZZ_TARGETS:-} && " $FUZZ_TARGETS " != *" $target "* ]]; then continue; fi
  if [[ $target == world_header_fuzzer ]]; then
    "$bin/world_header_seeds" build/fuzz/seeds/world_header || exit 1
    seeds=build/fuzz/seeds/world_header
  elif [[ $target == world_lotpack_fuzzer || $target == world_chunkdata_fuzzer ]]; then
    "$bin/world_lot_seeds" build/fuzz/seeds/world_lotpack build/fuzz/seeds/world_chunkdata || exit 1
    seeds=build/fuzz/seeds/${target%_fuzzer}
  fi
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  options=(-max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 -timeout=10
           -artifact_prefix="build/fuzz/findings/$target-")
  [[ $target == loot_lua_fuzzer ]] && options+=(-dict=tests/fuzz/loot/lua.dict)
  log=build/fuzz/logs/$target.log
  if "$bin/$target" "${options[@]}" "$corpus" "$seeds" >"$log" 2>&1; then
    echo "$target: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') executions in ${seconds} s"
  else
    echo "$target: FAILED, see $log and build/fuzz/findings/"
    failed=1
  fi
done
exit $failed
