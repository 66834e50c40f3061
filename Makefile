# Thin driver over CMake presets; see README.md.
JOBS ?= $(shell nproc)

.PHONY: setup configure build test demo bench clean

setup:
	bash scripts/install-deps.sh

configure:
	cmake --preset release >/dev/null

build: configure
	cmake --build --preset release -j $(JOBS)

test: build
	ctest --preset release -j $(JOBS)

clean:
	rm -rf build
