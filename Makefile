# Thin driver over CMake presets; see README.md. `make demo` and `make test`
# install what they need first (scripts/install-deps.sh, a second or two when
# everything is there).
JOBS ?= $(shell nproc)

.PHONY: setup web configure build test sanitize demo package mod fuzz windows test-windows clean

setup:
	bash scripts/install-deps.sh

# The web client is embedded into server, so it is built first.
web: setup
	cd web && npm run build

configure: setup
	cmake --preset release >/dev/null

build: web configure
	cmake --build --preset release -j $(JOBS)

test: build
	ctest --preset release -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# in build/sanitize (a separate, slower build; not part of make test). The test
# preset turns off ASan's alloc-dealloc check, which GCC 12's libstdc++ trips
# in std::stable_sort's temporary buffer, and leaves out the package and
# upgrade tests, which are about the release build's package.
sanitize: web
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# Everything built (web client included), then the demo world served on
# http://localhost:3000 with its database under data/; Ctrl+C stops it.
demo: build
	PZ_DEMO=true PZ_DATABASE_PATH=data/wardmere.db ./build/release/bin/server

# The game-side mod in one folder for both game builds (41 reads mod.info and
# media/, 42 reads 42/mod.info and common/media/), and the same folder zipped:
# copy build/mod/WardmereBridge into Zomboid/mods/ or a Workshop item's
# Contents/mods/.
mod:
	cmake -DSOURCE=game -DDEST=build/mod -P scripts/assemble-mod.cmake

# The Windows programs, cross-built with mingw-w64 against libraries built
# once from Debian's source packages (kept in ~/.cache/wardmere/windows-deps),
# statically linked, and packed as build/windows/wardmere-<version>-windows-x64.zip.
windows: web
	prefix="$$(JOBS=$(JOBS) bash scripts/windows/build-deps.sh | tail -1)" && \
	  WARDMERE_WINDOWS_PREFIX="$$prefix" cmake --preset windows >/dev/null && \
	  cmake --build --preset windows -j $(JOBS)

# The Windows unit tests, then the programs themselves, under Wine; the Linux
# build is the reference the Windows indexer is compared with.
# The unit tests run one after the other. Wine's server now and then drops a
# program's first connection or leaves it waiting: a test still running after
# 30 s (each takes seconds) is ended with the prefix's server and run again
# (scripts/windows/wine-run.sh), and a failing one is run once more; a real
# failure fails every time.
test-windows: windows build
	WARDMERE_WINE_TIMEOUT=30 ctest --test-dir build/windows --timeout 150 --repeat until-pass:2 --output-on-failure
	python3 tests/windows/wine_checks.py --windows build/windows --linux build/release

# Every libFuzzer target (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# built under build/fuzz and run in turn for FUZZ_SECONDS each (default 60);
# never part of `make test`. Findings go to build/fuzz/findings/.
FUZZ_SECONDS ?= 60
fuzz: setup
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash scripts/fuzz.sh

# The Debian package of server, indexer, the systemd unit and the default
# configuration, written to build/release/wardmere_<version>_<arch>.deb.
package: build
	cd build/release && cpack

clean:
	rm -rf build
