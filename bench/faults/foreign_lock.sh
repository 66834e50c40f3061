#!/usr/bin/env bash
# Readers while another process holds the database's write lock: the real
# server in demo mode (its demo frame is a writer every second), the sqlite3
# shell holding BEGIN IMMEDIATE for the whole run, and wrk timing anonymous
# GET /api/v1/bootstrap meanwhile. Prints wrk's latency distribution and the
# log lines the blocked writer left.
#   bench/faults/foreign_lock.sh [build-dir] [seconds]
# Needs the Debian packages wrk and sqlite3.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
seconds="${2:-30}"
server="$build/bin/server"
[ -x "$server" ] || { echo "no $server (build the target server first)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing (apt-get install sqlite3)" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

port="$(free_port)"
(cd "$work" && PZ_DEMO=true PZ_DATABASE_PATH="$work/wardmere.db" PZ_HTTP_LISTEN="127.0.0.1:$port" \
  PZ_INGEST_LISTEN="127.0.0.1:$(free_port)" exec "$server" > "$work/server.log" 2>&1) &
pids+=($!)
for _ in $(seq 1 100); do curl -fs -o /dev/null "http://127.0.0.1:$port/healthz" && break; sleep 0.1; done

# The lock is taken, then held for the run plus a second on each side.
(printf 'BEGIN IMMEDIATE;\nSELECT 1;\n'; sleep "$((seconds + 2))"; printf 'ROLLBACK;\n') \
  | sqlite3 "$work/wardmere.db" > /dev/null &
pids+=($!)
sleep 1

echo "anonymous GET /api/v1/bootstrap for $seconds s while another process holds the write lock:"
wrk -t2 -c8 -d"${seconds}s" --latency "http://127.0.0.1:$port/api/v1/bootstrap" | sed -n '/Latency Distribution/,/Requests\/sec/p'
echo
echo "server log lines during the run (warnings and errors):"
grep -E '"level":"(WARN|ERROR)"' "$work/server.log" | head -5 || true
