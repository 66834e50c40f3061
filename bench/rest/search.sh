#!/usr/bin/env bash
# Anonymous GET /api/v1/loot/search?q=zzzz (a text no POI or loot entry holds,
# so every search text is read) over the synthetic catalog of
# rest_bootstrap_server (60,000 POIs, 20,000 loot entries): the time of each
# answer as curl sees it over loopback, where the answer is a few bytes, so
# this is the server's time. One request at a time.
#   bench/rest/search.sh [build-dir] [requests]
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
requests="${2:-50}"
server="$build/bin/rest_bootstrap_server"
[ -x "$server" ] || { echo "no $server (build the target rest_bootstrap_server first)" >&2; exit 1; }

. "$root/bench/lib/work.sh"
port="$(free_port)"
"$server" "$work" "127.0.0.1:$port" > "$work/server.log" 2>&1 &
pids+=($!)
url="http://127.0.0.1:$port/api/v1/loot/search?q=zzzz"
for _ in $(seq 1 600); do curl -fs -o /dev/null "$url" && break; sleep 0.1; done
for _ in 1 2 3; do curl -fs -o /dev/null "$url"; done  # warm

for _ in $(seq 1 "$requests"); do curl -fs -o /dev/null -w '%{time_total}\n' "$url"; done \
  | sort -n | awk '{ t[NR] = $1 * 1000 } END {
      printf "%d requests: median %.1f ms, p90 %.1f ms, max %.1f ms\n", NR, t[int(NR * 0.5) + 1], t[int(NR * 0.9)], t[NR] }'
