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
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
[ -x "$nginx_bin" ] || { echo "nginx is missing (apt-get install nginx)" >&2; exit 1; }

work="$(mktemp -d)"
chmod 755 "$work"  # nginx workers read the file as another user
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
server_port="$(free_port)"
nginx_port="$(free_port)"

"$server" "$work" "127.0.0.1:$server_port" > "$work/server.log" 2>&1 &
pids+=($!)

mkdir -p "$work/www"
cat > "$work/nginx.conf" <<NGINX
worker_processes auto;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  default_type application/json;
  client_body_temp_path $work/nginx-body;
  proxy_temp_path $work/nginx-proxy;
  fastcgi_temp_path $work/nginx-fastcgi;
  uwsgi_temp_path $work/nginx-uwsgi;
  scgi_temp_path $work/nginx-scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    location = /api/v1/bootstrap { alias $work/www/bootstrap.json; add_header Cache-Control no-store; }
  }
}
NGINX

target="/api/v1/bootstrap?compactLoot=1"
for _ in $(seq 1 300); do
  curl -fs -o "$work/www/bootstrap.json" "http://127.0.0.1:$server_port$target" && break
  sleep 0.1
done
[ -s "$work/www/bootstrap.json" ] || { echo "the server did not answer" >&2; cat "$work/server.log" >&2; exit 1; }
"$nginx_bin" -p "$work" -c "$work/nginx.conf" -g 'daemon off;' &
pids+=($!)
for _ in $(seq 1 100); do
  curl -fs -o "$work/nginx.json" "http://127.0.0.1:$nginx_port$target" && break
  sleep 0.1
done
cmp -s "$work/www/bootstrap.json" "$work/nginx.json" || { echo "nginx does not serve the same bytes" >&2; cat "$work/nginx-error.log" >&2; ls -l "$work/www" "$work" >&2; exit 1; }

rate() {
  wrk -t2 -c8 -d"${seconds}s" --latency "$1" > "$work/wrk.txt"
  awk '/Requests\/sec/ {print $2}' "$work/wrk.txt"
}

bytes="$(stat -c %s "$work/www/bootstrap.json")"
echo "response body: $bytes bytes"
echo
echo "| round | server requests/s | nginx requests/s | server / nginx |"
echo "|---|---|---|---|"
ratios=()
for round in $(seq 1 "$rounds"); do
  # Alternate which goes first, so neither always meets the same neighbours.
  if (( round % 2 )); then
    ours="$(rate "http://127.0.0.1:$server_port$target")"
    nginx="$(rate "http://127.0.0.1:$nginx_port$target")"
  else
    nginx="$(rate "http://127.0.0.1:$nginx_port$target")"
    ours="$(rate "http://127.0.0.1:$server_port$target")"
  fi
  ratio="$(awk -v a="$ours" -v b="$nginx" 'BEGIN { printf "%.2f", a / b }')"
  ratios+=("$ratio")
  echo "| $round | $ours | $nginx | $ratio |"
done
echo
echo "bootstrap: median server / nginx = $(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
