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

clean:
	rm -rf build
