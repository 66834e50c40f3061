#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree, unpacks it into a
# scratch root, and checks what an operator's machine would get: the file list
# and modes, the control files, runtime dependencies covering every shared
# library the programs need, the versions the programs report, the systemd
# unit, and the packaged server started with the packaged configuration.
#
#   package_test.sh <build-dir> <source-dir>
set -uo pipefail

build="$1"
source="$2"
scratch="$(mktemp -d)"
server_pid=""
source "$(dirname "$0")/checks.sh"

cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "== building the package"
deb="$(make_package "$build" "$scratch/out")" || exit 1
echo "$deb"
dpkg-deb -x "$deb" "$scratch/root"
dpkg-deb -e "$deb" "$scratch/control"
root="$scratch/root"

echo "== file list and modes"
expected_files="-rw------- ./etc/wardmere/wardmere.env
-rw-r--r-- ./etc/wardmere/config.yaml
-rw-r--r-- ./lib/systemd/system/wardmere.service
-rw-r--r-- ./usr/share/doc/wardmere/README.md
-rw-r--r-- ./usr/share/doc/wardmere/CHANGELOG.md
-rw-r--r-- ./usr/share/wardmere/WardmereBridge.zip
-rwxr-xr-x ./usr/bin/wardmere-indexer
-rwxr-xr-x ./usr/bin/wardmere-server
-rwxr-xr-x ./usr/bin/wardmere-simulate"
actual_files="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $6}' | sort -k2)"
expect_equal "packaged files" "$(sort -k2 <<<"$expected_files")" "$actual_files"
expect_equal "conffiles" "/etc/wardmere/config.yaml
/etc/wardmere/wardmere.env" "$(cat "$scratch/control/conffiles" 2>/dev/null)"
[ -x "$scratch/control/postinst" ] || fail "postinst missing or not executable"

echo "== declared dependencies"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
depends_names="$(tr ',|' '\n\n' <<<"$depends" | sed -E 's/^ *//; s/[ (].*//' | sort -u)"
grep -qx passwd <<<"$depends_names" || fail "passwd (useradd for postinst) not declared"
expect_equal "Recommends" "sqlite3" "$(dpkg-deb -f "$deb" Recommends)"
# Listed first: grep -q would end the pipe early and, under pipefail, fail it.
mod_listing="$(unzip -l "$root/usr/share/wardmere/WardmereBridge.zip")"
grep -q 'WardmereBridge/42/mod.info' <<<"$mod_listing" || fail "the packaged mod zip lacks the build 42 layout"
# Every library a program names directly must come from a declared package.
for program in wardmere-server wardmere-indexer wardmere-simulate; do
  libraries="$(readelf -d "$root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
  grep -q '^libstdc++' <<<"$libraries" || fail "$program: its shared libraries could not be read"
  while read -r library; do
    owner="$(dpkg -S "*/$library" 2>/dev/null | grep -m1 "$(gcc -dumpmachine)" | cut -d: -f1)"
    if [ -z "$owner" ]; then
      fail "$program needs $library, which no installed Debian package holds"
    elif ! grep -qx "$owner" <<<"$depends_names"; then
      fail "$program needs $library from $owner, which Depends does not name"
    fi
  done <<<"$libraries"
done

echo "== versions"
version="$(dpkg-deb -f "$deb" Version)"
# The package's version is the one the changes describe last.
grep -q "^## $version " "$source/CHANGELOG.md" || fail "CHANGELOG.md has no entry for $version"
commit="$(git -C "$source" rev-parse --short=12 HEAD 2>/dev/null || echo unknown)"
for program in server indexer; do
  line="$("$root/usr/bin/wardmere-$program" -version)"
  case "$line" in
    "$program $version (commit $commit)" | "$program $version (commit $commit-dirty)") ;;
    *) fail "$program -version: [$line] does not name package version $version and commit $commit" ;;
  esac
done

echo "== systemd unit"
unit="$root/lib/systemd/system/wardmere.service"
if command -v systemd-analyze >/dev/null; then
  # The unit is checked inside the unpacked root, so that its program paths
  # are the packaged ones; the host's units stand in for the system's targets.
  mkdir -p "$root/usr/lib/systemd"
  cp -a /lib/systemd/system "$root/usr/lib/systemd/"
  if ! systemd-analyze verify --man=no --root="$root" "$unit" >"$scratch/verify.log" 2>&1; then
    cat "$scratch/verify.log"
    fail "systemd-analyze verify"
  elif [ -s "$scratch/verify.log" ]; then
    cat "$scratch/verify.log"
    fail "systemd-analyze verify printed warnings"
  fi
else
  fail "systemd-analyze not installed (Debian package systemd)"
fi
for setting in "User=wardmere" "StateDirectory=wardmere" "WorkingDirectory=/var/lib/wardmere" \
  "ExecStart=/usr/bin/wardmere-server -config /etc/wardmere/config.yaml" "Restart=on-failure" \
  "NoNewPrivileges=yes" "ProtectSystem=strict" "EnvironmentFile=-/etc/wardmere/wardmere.env"; do
  grep -qxF "$setting" "$unit" || fail "unit lacks $setting"
done

echo "== the packaged server with the packaged configuration"
# As the unit runs it: from its state folder, secrets from the environment.
state="$root/var/lib/wardmere"
mkdir -p "$state"
free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  return 1
}
key="package-test-ingest-key-0123456789abcdef"
# A port found free may be taken by a test running beside this one before the
# server binds it: then the server is started again on other ports.
listening=no
for _ in 1 2 3; do
  http_port="$(free_port)"
  ingest_port="$(free_port)"
  (
    cd "$state" &&
      exec env -u PZ_DEMO -u PZ_DATABASE_PATH -u PZ_CATALOG -u PZ_STATE_FILE -u PZ_STATIC_DIR \
        PZ_INGEST_KEY="$key" PZ_HTTP_LISTEN="127.0.0.1:$http_port" PZ_INGEST_LISTEN="127.0.0.1:$ingest_port" \
        "$root/usr/bin/wardmere-server" -config "$root/etc/wardmere/config.yaml"
  ) >"$scratch/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    if grep -qs '"msg":"server listening"' "$scratch/server.log"; then listening=yes; break; fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ "$listening" = yes ] && break
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
  grep -qs "address already in use" "$scratch/server.log" || break
done
if [ "$listening" != yes ]; then
  cat "$scratch/server.log"
  fail "the packaged server did not start listening"
else
  expect_equal "GET /healthz" '{"status":"ok"}' "$(curl -sS --max-time 5 "http://127.0.0.1:$http_port/healthz")"
  expect_equal "ingest with the key" '{"ok":true}' "$(curl -sS --max-time 5 -H "X-PZ-Server-Key: $key" \
    --data '{"players":[]}' "http://127.0.0.1:$ingest_port/internal/pz/state")"
  server_name="$(curl -sS --max-time 5 "http://127.0.0.1:$http_port/api/v1/server" |
    grep -o '"name":"[^"]*"')"
  expect_equal "server name from the packaged configuration" '"name":"My Project Zomboid server"' "$server_name"
  [ -f "$state/data/wardmere.db" ] || fail "no database at data/wardmere.db below the working folder"

  kill -TERM "$server_pid"
  wait "$server_pid"
  status=$?
  server_pid=""
  expect_equal "exit status after SIGTERM" 0 "$status"
fi

finish "package test"
