# `make` builds the game, `make play` builds and starts it, `make test` builds and runs every
# test (a minute of fuzzing the score-file reader, the key decoder and the replay reader, `make
# fuzz`, a clang build
# of its own; then the tests plain and under AddressSanitizer and UndefinedBehaviorSanitizer).
# `make install` installs the game (PREFIX=/usr/local; DESTDIR is honoured), `make deb` packages
# it.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all game play test build build-asan fuzz deps deps-play bench install deb clean

all: game
	@echo "gorvel is built: 'make play' or ./build/gorvel starts it; 'man -l build/gorvel.6' tells how to play."

deps:
	@scripts/install-deps

deps-play:
	@scripts/install-deps play

# The program and its modules alone. A new build folder leaves the tests and benchmarks out;
# one that `make test` made keeps them, unbuilt here.
game: deps-play
	@[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DGORVEL_TESTS=OFF >/dev/null
	@cmake --build build -j $(JOBS) --target game

# Leaving with Esc (status 1) is an ordinary end of play, not a failed make.
play: game
	@./build/gorvel; status=$$?; [ $$status -le 1 ] || exit $$status

build: deps
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGORVEL_TESTS=ON >/dev/null
	@cmake --build build -j $(JOBS)

build-asan: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGORVEL_SANITIZE=ON \
	  -DGORVEL_TESTS=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)

install: game
	cmake --install build --prefix $(PREFIX)

deb: game
	@scripts/install-deps deb
	@cd build && cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }
	@sed -n 's/^CPack: - package: \(.*\) generated\.$$/\1/p' build/cpack.log

# The fuzzing runs first so that the run ends on ctest's own summary.
test: build build-asan
	@$(MAKE) --no-print-directory fuzz
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# libFuzzer needs clang; the plain and sanitizer builds stay GCC. Each target (the score-file
# reader, the key decoder, the replay reader) runs for FUZZ_SECONDS, from its seeds and what
# earlier runs found.
FUZZ_SECONDS ?= 20
FUZZ_RUN = UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
FUZZ_ARGS = -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -print_final_stats=1
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DGORVEL_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target top_fuzz keys_fuzz replay_fuzz
	@mkdir -p build-fuzz/corpus-top build-fuzz/corpus-keys build-fuzz/corpus-replay
	$(FUZZ_RUN) build-fuzz/tests/fuzz/top_fuzz $(FUZZ_ARGS) build-fuzz/corpus-top tests/fuzz/corpus/top
	$(FUZZ_RUN) build-fuzz/tests/fuzz/keys_fuzz $(FUZZ_ARGS) build-fuzz/corpus-keys tests/fuzz/corpus/keys
	$(FUZZ_RUN) build-fuzz/tests/fuzz/replay_fuzz $(FUZZ_ARGS) build-fuzz/corpus-replay \
	  tests/fuzz/corpus/replay

# The micro benchmarks, then the whole program beside Debian's freesweep (bench/peers.py; about
# ten minutes, GORVEL_PEERS_RUNS=3 for a quick look).
# Every figure on the whole program, beside the peer; GORVEL_PEERS_RUNS=3 GORVEL_PEERS_SECONDS=5
# for a quick look.
bench: build
	@scripts/install-deps bench || echo "bench: the peer and the screen followers could not be installed"
	@bench/peers.py build/gorvel

clean:
	rm -rf build build-asan build-fuzz
