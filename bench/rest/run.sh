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
encoding="${ENCODING:-identity}"
case "$encoding" in
  identity | gzip) ;;
  *) echo "ENCODING is identity or gzip, not $encoding" >&2; exit 2 ;;
esac
server="$build/bin/rest_bootstrap_server"
[ -x "$server" ] || { echo "no $server (build the target rest_bootstrap_server first)" >&2; exit 1; }
. "$root/bench/lib/against_nginx.sh"

server_port="$(free_port)"
nginx_port="$(free_port)"

"$server" "$work" "127.0.0.1:$server_port" > "$work/server.log" 2>&1 &
server_pid=$!
pids+=("$server_pid")

mkdir -p "$work/www"

target="/api/v1/bootstrap?compactLoot=1"
for _ in $(seq 1 300); do
  curl -fs -o "$work/www/bootstrap.json" "http://127.0.0.1:$server_port$target" && break
  sleep 0.1
done
[ -s "$work/www/bootstrap.json" ] || { echo "the server did not answer" >&2; cat "$work/server.log" >&2; exit 1; }
served="$work/www/bootstrap.json"
wrk_options=()
nginx_lines="default_type application/json;"
if [ "$encoding" = gzip ]; then
  wrk_options=(-H "Accept-Encoding: gzip")
  served="$work/www/bootstrap.json.gz"
  curl -fs -H "Accept-Encoding: gzip" -D "$work/gzip-headers.txt" -o "$served" "http://127.0.0.1:$server_port$target"
  grep -qi '^content-encoding: gzip' "$work/gzip-headers.txt" || { echo "the server did not answer with gzip:" >&2; cat "$work/gzip-headers.txt" >&2; exit 1; }
  gzip -dc "$served" | cmp -s - "$work/www/bootstrap.json" || { echo "the gzip answer does not decompress to the plain answer" >&2; exit 1; }
  nginx_lines+=" gzip_static on; gzip_vary on;"
fi
start_nginx "$nginx_port" "$nginx_lines" \
  "location = /api/v1/bootstrap { alias $work/www/bootstrap.json; add_header Cache-Control no-store; }"
for _ in $(seq 1 100); do
  curl -fs "${wrk_options[@]}" -D "$work/nginx-headers.txt" -o "$work/nginx.json" "http://127.0.0.1:$nginx_port$target" && break
  sleep 0.1
done
cmp -s "$served" "$work/nginx.json" || { echo "nginx does not serve the same bytes" >&2; cat "$work/nginx-headers.txt" "$work/nginx-error.log" >&2; ls -l "$work/www" "$work" >&2; exit 1; }

bytes="$(stat -c %s "$work/www/bootstrap.json")"
if [ "$encoding" = gzip ]; then
  compressed="$(stat -c %s "$served")"
  echo "response body: $compressed bytes gzip, $bytes bytes plain ($(awk -v a="$compressed" -v b="$bytes" 'BEGIN { printf "%.1f", 100 * a / b }') %)"
  echo
  echo "| round | server requests/s | nginx requests/s | server / nginx | server CPU per request, µs | plain answer: server requests/s | plain answer: server CPU per request, µs |"
  echo "|---|---|---|---|---|---|---|"
else
  echo "response body: $bytes bytes"
  echo
  echo "| round | server requests/s | nginx requests/s | server / nginx |"
  echo "|---|---|---|---|"
fi
ratios=()
cpus=()
plain_cpus=()
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
server_run() {
  wrk_rate_cpu "$server_pid" 8 "http://127.0.0.1:$server_port$target" "${wrk_options[@]}"
  ours="$rate"
  ours_cpu="$cpu"
}
nginx_run() { nginx="$(wrk_rate 8 "http://127.0.0.1:$nginx_port$target" "${wrk_options[@]}")"; }
plain_run() {
  wrk_rate_cpu "$server_pid" 8 "http://127.0.0.1:$server_port$target"
  plain="$rate"
  plain_cpu="$cpu"
}
for round in $(seq 1 "$rounds"); do
  # Alternate which goes first, so neither always meets the same neighbours.
  if (( round % 2 )); then
    if [ "$encoding" = gzip ]; then plain_run; fi
    server_run
    nginx_run
  else
    nginx_run
    server_run
    if [ "$encoding" = gzip ]; then plain_run; fi
  fi
  ratio="$(awk -v a="$ours" -v b="$nginx" 'BEGIN { printf "%.2f", a / b }')"
  ratios+=("$ratio")
  if [ "$encoding" = gzip ]; then
    cpus+=("$ours_cpu")
    plain_cpus+=("$plain_cpu")
    echo "| $round | $ours | $nginx | $ratio | $ours_cpu | $plain | $plain_cpu |"
  else
    echo "| $round | $ours | $nginx | $ratio |"
  fi
done
echo
if [ "$encoding" = gzip ]; then
  echo "gzip bootstrap: median server / nginx = $(median "${ratios[@]}"); median server CPU per request: gzip answer $(median "${cpus[@]}") µs, plain answer $(median "${plain_cpus[@]}") µs"
else
  echo "bootstrap: median server / nginx = $(median "${ratios[@]}")"
fi
