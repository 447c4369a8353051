# The two commands of the README: `make run` builds and starts the program,
# `make test` builds and runs every test. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 30

.PHONY: setup configure build run test lint bench fuzz tsan sanitize clean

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
	cd $(BUILD) && ../tools/run-tests --output-on-failure --no-tests=error -j $(JOBS)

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

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer with leak
# detection on (build-asan); leaks that system libraries keep are suppressed
# by library name in tools/lsan.supp. Any report fails its test.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
sanitize: setup
	cmake -S . -B build-asan -G Ninja -DTANDREL_SANITIZE=ON -DTANDREL_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	cd build-asan && $(SANITIZER_ENV) ../tools/run-tests --output-on-failure --no-tests=error -j $(JOBS)

clean:
	rm -rf $(BUILD)
