#!/usr/bin/env bash
# Readers while another process holds the database's write lock: the real
# server, the sqlite3 shell holding BEGIN IMMEDIATE for the whole run, a
# snapshot posted to the ingest endpoint every half second (each with a new
# player, so each must write and waits for the lock), and wrk timing anonymous
# GET /api/v1/bootstrap meanwhile. Prints wrk's latency distribution, the
# ingest answers and the log lines the blocked writer left.
#   bench/faults/foreign_lock.sh [build-dir] [seconds]
# Needs the Debian packages wrk and sqlite3.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
seconds="${2:-30}"
server="$build/bin/server"
[ -x "$server" ] || { echo "no $server (build the target server first)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing (apt-get install sqlite3)" >&2; exit 1; }

. "$root/bench/lib/work.sh"

port="$(free_port)"
ingest="127.0.0.1:$(free_port)"
key="0123456789abcdef0123456789abcdef"
(cd "$work" && PZ_DATABASE_PATH="$work/wardmere.db" PZ_HTTP_LISTEN="127.0.0.1:$port" PZ_INGEST_LISTEN="$ingest" \
  PZ_INGEST_KEY="$key" exec "$server" > "$work/server.log" 2>&1) &
pids+=($!)
for _ in $(seq 1 300); do curl -fs -o /dev/null "http://127.0.0.1:$port/healthz" && break; sleep 0.1; done
curl -fs -o /dev/null "http://127.0.0.1:$port/healthz" || { echo "the server did not start" >&2; cat "$work/server.log" >&2; exit 1; }

# The lock is taken, then held for the run plus a second on each side.
(printf 'BEGIN IMMEDIATE;\nSELECT 1;\n'; sleep "$((seconds + 2))"; printf 'ROLLBACK;\n') \
  | sqlite3 "$work/wardmere.db" > /dev/null &
pids+=($!)
sleep 1
(for i in $(seq 1 "$((seconds * 2))"); do
  curl -s -o /dev/null -w '%{http_code}\n' -H "X-PZ-Server-Key: $key" \
    -d '{"players":[{"id":"p'"$i"'","username":"P'"$i"'","x":100,"y":200,"z":0,"alive":true}]}' \
    "http://$ingest/internal/pz/state" >> "$work/ingest.txt"
  sleep 0.5
done) &
pids+=($!)

echo "anonymous GET /api/v1/bootstrap for $seconds s while another process holds the write lock:"
wrk -t2 -c8 -d"${seconds}s" --latency "http://127.0.0.1:$port/api/v1/bootstrap" | sed -n '/Latency Distribution/,/Requests\/sec/p'
echo
echo "ingest answers during the run (status: count):"
sort "$work/ingest.txt" | uniq -c
echo "server log lines during the run (warnings and errors):"
grep -E '"level":"(WARN|ERROR)"' "$work/server.log" | head -5 || true
