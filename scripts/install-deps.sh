#!/usr/bin/env bash
# Installs every Debian package the project builds and tests with. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libboost1.81-dev libboost-json1.81-dev
  libsqlite3-dev sqlite3
  libyaml-cpp-dev libre2-dev libbotan-2-dev libfmt-dev
  # the metrics page (prometheus-cpp's core), and Prometheus itself for its test
  prometheus-cpp-dev prometheus
  zlib1g-dev libbrotli-dev
  # the base map's PNG tiles
  libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-16 libclang-rt-16-dev
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  # the Windows build (make windows): zlib for mingw-w64, what the libraries'
  # Debian sources build with, and Wine to run the build's tools and tests
  gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev tcl unicode-data wine wine64
  chromium
  # the game-side mod's tests (busted under Lua 5.1, as the game's Kahlua)
  lua5.1 lua-busted lua-cjson lua-filesystem
  # the fault runs (bench/faults, short forms in make test)
  python3
  # the package and its test: dpkg-shlibdeps, systemd-analyze, curl
  dpkg-dev systemd curl unzip
  # benchmarks only
  time wrk nginx lua5.4
)
# Node.js usually comes with the machine; Debian's own is the fall-back.
command -v npm >/dev/null || packages+=(nodejs npm)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The web client's packages, exactly as package-lock.json pins them. npm ci
# starts from nothing each time, so it runs only when node_modules was not
# made from this package-lock.json (its hash is kept beside the packages).
web="$(cd "$(dirname "$0")/../web" && pwd)"
lock_hash="$(sha256sum "$web/package-lock.json" | cut -d' ' -f1)"
stamp="$web/node_modules/.package-lock.sha256"
if [ "$(cat "$stamp" 2>/dev/null)" != "$lock_hash" ]; then
  (cd "$web" && npm ci --no-audit --no-fund)
  echo "$lock_hash" >"$stamp"
fi
