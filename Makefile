# Thin driver over CMake presets; see README.md.
JOBS ?= $(shell nproc)

.PHONY: setup web configure build test demo bench clean

setup:
	bash scripts/install-deps.sh

# The web client is embedded into server, so it is built first.
web:
	@test -d web/node_modules || (cd web && npm ci --no-audit --no-fund)
	cd web && npm run build

configure:
	cmake --preset release >/dev/null

build: web configure
	cmake --build --preset release -j $(JOBS)

test: build
	ctest --preset release -j $(JOBS)

# Everything built (web client included), then the demo world served on
# http://localhost:3000 with its database under data/; Ctrl+C stops it.
demo: build
	PZ_DEMO=true PZ_DATABASE_PATH=data/wardmere.db ./build/release/bin/server

clean:
	rm -rf build
