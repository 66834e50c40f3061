#!/usr/bin/env bash
# Runs a Windows program quietly under the build's Wine prefix.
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
# Under load Wine's server now and then stops answering a new program, which
# then waits forever. With WARDMERE_WINE_TIMEOUT set (the tests set it), a
# program still running after that many seconds is ended, the prefix's server
# is stopped, and the program runs again, three times at most.
if [[ -z "${WARDMERE_WINE_TIMEOUT:-}" ]]; then
  exec wine "$@"
fi
# Making a new prefix takes long and is not what is timed.
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wine wineboot --init
  wineserver -w 2>/dev/null || true
fi
for attempt in 1 2 3; do
  status=0
  timeout --kill-after=5 "$WARDMERE_WINE_TIMEOUT" wine "$@" || status=$?
  if [[ $status -ne 124 && $status -ne 137 ]]; then
    exit "$status"
  fi
  echo "wine-run: $(basename "$1") still running after ${WARDMERE_WINE_TIMEOUT} s (try $attempt of 3); stopping the Wine server" >&2
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
done
exit 124
