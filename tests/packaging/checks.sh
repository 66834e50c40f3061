# Checks and steps shared by the package tests; sourced, not run.

failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect_equal <what> <expected> <actual>
expect_equal() {
  if [ "$2" != "$3" ]; then fail "$1: expected [$2], got [$3]"; fi
}

# make_package <build-dir> <out-dir>: the .deb of a built tree; prints its path.
make_package() {
  if ! cpack --config "$1/CPackConfig.cmake" -B "$2" >"$2.log" 2>&1; then
    cat "$2.log" >&2
    echo "FAIL: cpack in $1" >&2
    return 1
  fi
  ls "$2"/*.deb
}

# finish <name>: the exit status from the checks that failed.
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$1 passed"
  exit 0
}
