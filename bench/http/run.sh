#!/usr/bin/env bash
# HTTP serving throughput: wrk (2 threads, 64 connections) against the server's
# GET /healthz and GET /tiles/<20 KiB png>, and against nginx serving the same
# tile from the same folder, in one run on this machine.
#   bench/http/run.sh [build-dir] [seconds]
# Needs the Debian packages wrk and nginx.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
seconds="${2:-10}"
server="$build/bin/server"
[ -x "$server" ] || { echo "no server binary at $server (build first)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
[ -x "$nginx_bin" ] || { echo "nginx is missing (apt-get install nginx)" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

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
pids+=($!)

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
  types { image/png png; }
  client_body_temp_path $work/nginx-body;
  proxy_temp_path $work/nginx-proxy;
  fastcgi_temp_path $work/nginx-fastcgi;
  uwsgi_temp_path $work/nginx-uwsgi;
  scgi_temp_path $work/nginx-scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    location /tiles/ { alias $work/tiles/; add_header Cache-Control "public, max-age=86400"; }
  }
}
NGINX
"$nginx_bin" -p "$work" -c "$work/nginx.conf" -g 'daemon off;' &
pids+=($!)

for _ in $(seq 1 100); do
  if curl -fs "http://127.0.0.1:$http_port/healthz" >/dev/null 2>&1 &&
     curl -fs "http://127.0.0.1:$nginx_port/tiles/0/0/0.png" >/dev/null 2>&1; then
    break
  fi
  sleep 0.1
done

rate() {
  wrk -t2 -c64 -d"${seconds}s" --latency "$1" > "$work/wrk.txt"
  awk '/Requests\/sec/ {print $2}' "$work/wrk.txt"
}

health="$(rate "http://127.0.0.1:$http_port/healthz")"
tiles="$(rate "http://127.0.0.1:$http_port/tiles/0/0/0.png")"
nginx="$(rate "http://127.0.0.1:$nginx_port/tiles/0/0/0.png")"
ratio="$(awk -v a="$tiles" -v b="$nginx" 'BEGIN { printf "%.2f", a / b }')"

echo "| request | requests/s |"
echo "|---|---|"
echo "| server GET /healthz | $health |"
echo "| server GET /tiles/0/0/0.png (20 KiB) | $tiles |"
echo "| nginx GET /tiles/0/0/0.png (same file) | $nginx |"
echo
echo "tiles: server / nginx = $ratio"
