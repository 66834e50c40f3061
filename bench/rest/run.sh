#!/usr/bin/env bash
# Anonymous GET /api/v1/bootstrap?compactLoot=1 over a synthetic catalog
# (60,000 POIs, 3,000 loot tables over 20,000 entries): requests per second
# with wrk (2 threads, 8 connections) against the server's public handler,
# and against nginx serving a file holding the very same response bytes, in
# one run on this machine.
# The machine is shared, so the two alternate over several rounds and the
# median of the per-round ratios is reported beside every round.
#   bench/rest/run.sh [build-dir] [seconds per run] [rounds]
# Needs the Debian packages wrk and nginx, and the target rest_bootstrap_server.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
seconds="${2:-10}"
rounds="${3:-5}"
server="$build/bin/rest_bootstrap_server"
[ -x "$server" ] || { echo "no $server (build the target rest_bootstrap_server first)" >&2; exit 1; }
. "$root/bench/lib/against_nginx.sh"

server_port="$(free_port)"
nginx_port="$(free_port)"

"$server" "$work" "127.0.0.1:$server_port" > "$work/server.log" 2>&1 &
pids+=($!)

mkdir -p "$work/www"

target="/api/v1/bootstrap?compactLoot=1"
for _ in $(seq 1 300); do
  curl -fs -o "$work/www/bootstrap.json" "http://127.0.0.1:$server_port$target" && break
  sleep 0.1
done
[ -s "$work/www/bootstrap.json" ] || { echo "the server did not answer" >&2; cat "$work/server.log" >&2; exit 1; }
start_nginx "$nginx_port" "default_type application/json;" \
  "location = /api/v1/bootstrap { alias $work/www/bootstrap.json; add_header Cache-Control no-store; }"
for _ in $(seq 1 100); do
  curl -fs -o "$work/nginx.json" "http://127.0.0.1:$nginx_port$target" && break
  sleep 0.1
done
cmp -s "$work/www/bootstrap.json" "$work/nginx.json" || { echo "nginx does not serve the same bytes" >&2; cat "$work/nginx-error.log" >&2; ls -l "$work/www" "$work" >&2; exit 1; }

bytes="$(stat -c %s "$work/www/bootstrap.json")"
echo "response body: $bytes bytes"
echo
echo "| round | server requests/s | nginx requests/s | server / nginx |"
echo "|---|---|---|---|"
ratios=()
for round in $(seq 1 "$rounds"); do
  # Alternate which goes first, so neither always meets the same neighbours.
  if (( round % 2 )); then
    ours="$(wrk_rate 8 "http://127.0.0.1:$server_port$target")"
    nginx="$(wrk_rate 8 "http://127.0.0.1:$nginx_port$target")"
  else
    nginx="$(wrk_rate 8 "http://127.0.0.1:$nginx_port$target")"
    ours="$(wrk_rate 8 "http://127.0.0.1:$server_port$target")"
  fi
  ratio="$(awk -v a="$ours" -v b="$nginx" 'BEGIN { printf "%.2f", a / b }')"
  ratios+=("$ratio")
  echo "| $round | $ours | $nginx | $ratio |"
done
echo
echo "bootstrap: median server / nginx = $(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
