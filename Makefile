# Triform: the two commands a fresh Debian 12 machine needs are `make run` and `make test`.
JOBS ?= $(shell nproc)
RELEASE := build/release
ASAN := build/asan

.PHONY: all deps build run test bench asan soak fuzz clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

# A window when there is a display; otherwise the same game headless, printing the scenes it passes.
run: build
	@scripts/run-game $(RELEASE)/triform

test: build
	@ctest --preset release -j $(JOBS)

bench: build
	@scripts/run-benchmarks $(RELEASE)/bench

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

# The demo through all six levels with 20 seeds, under the sanitizers (about a minute).
soak: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset soak

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

clean:
	@rm -rf build
