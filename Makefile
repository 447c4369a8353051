# The two commands of the README: `make run` builds and starts the program,
# `make test` builds and runs every test. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 30

.PHONY: setup configure build run test lint bench fuzz tsan clean

setup:
	JOBS=$(JOBS) ./tools/setup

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

# The job queue and process runner tests under ThreadSanitizer (build-tsan).
tsan: setup
	cmake -S . -B build-tsan -G Ninja -DTANDREL_TSAN=ON -DTANDREL_BENCH=OFF
	cmake --build build-tsan -j $(JOBS) --target core_tests
	cd build-tsan && TSAN_OPTIONS=suppressions=$(CURDIR)/tools/tsan.supp ctest --output-on-failure --no-tests=error -j $(JOBS) \
	  -R '^(JobQueueTest|JobPredicates|ProgressEstimator|ProcessRunner|ProcessRunnerDeathTest|LineSplitter|Utf8)\.'

clean:
	rm -rf $(BUILD)
