#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in the Wine prefix of the build
# (WINEPREFIX, default build/windows/wine): the emulator CMake uses for the
# build's own tools and for the tests.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$repo/build/windows/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$WINEPREFIX"
exec wine "$@"
