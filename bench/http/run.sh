#!/usr/bin/env bash
# HTTP serving throughput: wrk (2 threads, 64 connections) against the server's
# GET /healthz and GET /tiles/<20 KiB png>, and against nginx serving the same
# tile from the same folder, in one run on this machine; with the CPU time
# each spent per request (nginx: its worker processes), which other load on
# the machine moves less than the rates.
#   bench/http/run.sh [build-dir] [seconds]
# Needs the Debian packages wrk and nginx.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
seconds="${2:-10}"
server="$build/bin/server"
[ -x "$server" ] || { echo "no server binary at $server (build first)" >&2; exit 1; }
. "$root/bench/lib/against_nginx.sh"

# A 20 KiB file that is a PNG by its signature.
mkdir -p "$work/tiles/0/0"
{ printf '\x89PNG\r\n\x1a\n'; head -c $((20480 - 8)) /dev/urandom; } > "$work/tiles/0/0/0.png"

http_port="$(free_port)"
ingest_port="$(free_port)"
nginx_port="$(free_port)"

cat > "$work/config.yaml" <<YAML
demo: true
http:
  listen: "127.0.0.1:$http_port"
ingest:
  listen: "127.0.0.1:$ingest_port"
database:
  path: "$work/wardmere.db"
map:
  tiles: "$work/tiles"
YAML
"$server" -config "$work/config.yaml" > "$work/server.log" 2>&1 &
server_pid=$!
pids+=($!)

start_nginx "$nginx_port" "types { image/png png; }" \
  "location /tiles/ { alias $work/tiles/; add_header Cache-Control \"public, max-age=86400\"; }"
nginx_pid="${pids[-1]}"

for _ in $(seq 1 100); do
  if curl -fs "http://127.0.0.1:$http_port/healthz" >/dev/null 2>&1 &&
     curl -fs "http://127.0.0.1:$nginx_port/tiles/0/0/0.png" >/dev/null 2>&1; then
    break
  fi
  sleep 0.1
done

nginx_workers="$(pgrep -P "$nginx_pid" | tr '\n' ' ')"
wrk_rate_cpu "$server_pid" 64 "http://127.0.0.1:$http_port/healthz"
health="$rate" health_cpu="$cpu"
wrk_rate_cpu "$server_pid" 64 "http://127.0.0.1:$http_port/tiles/0/0/0.png"
tiles="$rate" tiles_cpu="$cpu"
wrk_rate_cpu "$nginx_workers" 64 "http://127.0.0.1:$nginx_port/tiles/0/0/0.png"
nginx="$rate" nginx_cpu="$cpu"
ratio="$(awk -v a="$tiles" -v b="$nginx" 'BEGIN { printf "%.2f", a / b }')"

echo "| request | requests/s | CPU per request (µs) |"
echo "|---|---|---|"
echo "| server GET /healthz | $health | $health_cpu |"
echo "| server GET /tiles/0/0/0.png (20 KiB) | $tiles | $tiles_cpu |"
echo "| nginx GET /tiles/0/0/0.png (same file) | $nginx | $nginx_cpu |"
echo
echo "tiles: server / nginx = $ratio"
