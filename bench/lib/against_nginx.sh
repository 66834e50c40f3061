# Sourced by the benchmarks that measure the server with wrk beside nginx
# serving the same bytes: tool checks, the work folder and free ports of
# work.sh, nginx from a few config lines, and the
# requests per second of one wrk run (with the server's CPU time per request).

command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
[ -x "$nginx_bin" ] || { echo "nginx is missing (apt-get install nginx)" >&2; exit 1; }

. "$(dirname "${BASH_SOURCE[0]}")/work.sh"
chmod 755 "$work"  # nginx workers read the files as another user

# start_nginx PORT HTTP_LINES SERVER_LINES: nginx in the foreground on PORT,
# with HTTP_LINES added to its http block and SERVER_LINES to its server block.
start_nginx() {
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
  client_body_temp_path $work/nginx-body;
  proxy_temp_path $work/nginx-proxy;
  fastcgi_temp_path $work/nginx-fastcgi;
  uwsgi_temp_path $work/nginx-uwsgi;
  scgi_temp_path $work/nginx-scgi;
  $2
  server {
    listen 127.0.0.1:$1;
    $3
  }
}
NGINX
  "$nginx_bin" -p "$work" -c "$work/nginx.conf" -g 'daemon off;' &
  pids+=($!)
}

# wrk_rate CONNECTIONS URL [WRK OPTIONS]: requests per second over $seconds
# with 2 threads; wrk's whole report stays in $work/wrk.txt.
wrk_rate() {
  local connections="$1" url="$2"
  shift 2
  wrk -t2 -c"$connections" -d"${seconds}s" --latency "$@" "$url" > "$work/wrk.txt"
  awk '/Requests\/sec/ {print $2}' "$work/wrk.txt"
}

# cpu_ticks PID...: the user and system CPU time of the processes so far, in clock ticks.
cpu_ticks() {
  # The fields after the command name, which may hold spaces: utime and stime are the 12th and 13th.
  local pid
  for pid in "$@"; do sed 's/.*) //' "/proc/$pid/stat"; done | awk '{ ticks += $12 + $13 } END { print ticks }'
}

# wrk_rate_cpu "PID..." CONNECTIONS URL [WRK OPTIONS]: sets `rate` (as wrk_rate
# gives it) and `cpu`, the CPU time the processes (one argument, separated by
# spaces) spent per request meanwhile, in microseconds.
wrk_rate_cpu() {
  local pids="$1" before after requests
  shift
  # shellcheck disable=SC2086 # the list is meant to split
  before="$(cpu_ticks $pids)"
  rate="$(wrk_rate "$@")"
  # shellcheck disable=SC2086
  after="$(cpu_ticks $pids)"
  requests="$(awk '/ requests in / {print $1}' "$work/wrk.txt")"
  cpu="$(awk -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" -v n="$requests" 'BEGIN { printf "%.1f", ticks / hz / n * 1e6 }')"
}
