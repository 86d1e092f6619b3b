# Two commands: `make play` builds and starts the game, `make test` builds and runs every test
# (a minute of fuzzing the score-file reader, `make fuzz`, a clang build of its own; then the
# tests plain and under AddressSanitizer and UndefinedBehaviorSanitizer).
JOBS ?= $(shell nproc)

.PHONY: play test build build-asan fuzz deps bench clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build -j $(JOBS)

build-asan: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGORVEL_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)

# Leaving with Esc (status 1) is an ordinary end of play, not a failed make.
play: build
	@./build/gorvel; status=$$?; [ $$status -le 1 ] || exit $$status

# The fuzzing runs first so that the run ends on ctest's own summary.
test: build build-asan
	@$(MAKE) --no-print-directory fuzz
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# libFuzzer needs clang; the plain and sanitizer builds stay GCC.
FUZZ_SECONDS ?= 60
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DGORVEL_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target top_fuzz
	@mkdir -p build-fuzz/corpus
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 build-fuzz/tests/fuzz/top_fuzz \
	  -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -print_final_stats=1 \
	  build-fuzz/corpus tests/fuzz/corpus

# The micro benchmarks, then the whole program beside Debian's freesweep (bench/peers.py; about
# ten minutes, GORVEL_PEERS_RUNS=3 for a quick look).
bench: build
	@scripts/install-deps bench || echo "bench: freesweep and pyte could not be installed"
	@for b in build/bench/gorvel_bench*; do [ -x "$$b" ] && "$$b"; done
	@bench/peers.py build/gorvel

clean:
	rm -rf build build-asan build-fuzz
