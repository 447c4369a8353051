# The two commands of the README: `make run` builds and starts the program,
# `make test` builds and runs every test. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 30

.PHONY: setup configure build run test lint bench fuzz clean

setup:
	./tools/setup

configure: setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bundle/tandrel

test: build
	./tools/lint
	cd $(BUILD) && ../tools/with-xvfb ctest --output-on-failure --no-tests=error -j $(JOBS)

bench: build
	for b in $(BUILD)/bench/bench_*; do ./tools/with-xvfb $$b; done

# Each fuzz target for FUZZ_SECONDS under libFuzzer (clang, in build-fuzz).
fuzz: setup
	./tools/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
