# `make` builds the game, `make play` builds and starts it, `make test` builds and runs every
# test (a minute of fuzzing the score-file reader, the key decoder and the replay reader in a
# clang build of its own, `make fuzz`; then the tests plain and under AddressSanitizer and
# UndefinedBehaviorSanitizer). `make install` installs the game (PREFIX=/usr/local; DESTDIR is
# honoured), `make deb` packages it.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all game play test build build-asan fuzz soak bench install deb clean web serve-web

all: game
	@echo "gorvel is built: 'make play' or ./build/gorvel starts it; 'man -l build/gorvel.6' tells how to play."

# $(call configure,FOLDER,CMAKE OPTIONS,DEPENDENCY SETS): configures FOLDER. Packages are
# installed only when CMake finds something missing (through pkg-config, find_package and
# find_program), and then it is tried once more; on a system without apt, install-deps names
# what to install and stops.
configure = mkdir -p $(1) && { cmake -S . -B $(1) -G Ninja $(2) >$(1)/configure.log 2>&1 || { \
  echo "$(1): the build is missing something; installing it" && scripts/install-deps $(3) && \
  cmake -S . -B $(1) -G Ninja $(2) >$(1)/configure.log 2>&1; } || { cat $(1)/configure.log; exit 1; }; }

# The program and its modules alone. A new build folder leaves the tests and benchmarks out;
# one that `make test` made keeps them, unbuilt here.
game:
	@[ -f build/CMakeCache.txt ] || \
	  $(call configure,build,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DGORVEL_TESTS=OFF,play)
	@cmake --build build -j $(JOBS) --target game

# Leaving with Esc (status 1) is an ordinary end of play, not a failed make.
play: game
	@./build/gorvel; status=$$?; [ $$status -le 1 ] || exit $$status

# The test builds turn warnings into errors.
build:
	@$(call configure,build,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DGORVEL_TESTS=ON -DGORVEL_WERROR=ON,play test)
	@cmake --build build -j $(JOBS)

build-asan:
	@$(call configure,build-asan,-DCMAKE_BUILD_TYPE=Debug -DGORVEL_SANITIZE=ON -DGORVEL_TESTS=ON \
	  -DGORVEL_WERROR=ON,play test)
	@cmake --build build-asan -j $(JOBS)

install: game
	cmake --install build --prefix $(PREFIX)

deb: game
	@command -v dpkg-shlibdeps >/dev/null || scripts/install-deps deb
	@cd build && cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }
	@sed -n 's/^CPack: - package: \(.*\) generated\.$$/\1/p' build/cpack.log

# The fuzzing runs first, one line a target; then the tests plain and under the sanitizers, whose
# results are the last lines (scripts/run-tests). The web page is built first, so that the tests
# in the browser are among ctest's.
test: web build build-asan
	@$(MAKE) --no-print-directory fuzz
	@scripts/run-tests build build-asan

# libFuzzer needs clang; the plain and sanitizer builds stay GCC. Each target (the score-file
# reader, the key decoder, the replay reader) runs for FUZZ_SECONDS, from its seeds and what
# earlier runs found; its progress goes to build-fuzz/NAME.log, shown only when it finds a fault.
FUZZ_SECONDS ?= 20
FUZZ_TARGETS = top keys replay
fuzz:
	@$(call configure,build-fuzz,-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGORVEL_SANITIZE=ON -DGORVEL_TESTS=ON \
	  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,play test)
	@cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS:%=%_fuzz) >build-fuzz/build.log \
	  || { cat build-fuzz/build.log; exit 1; }
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus-$$t; \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 build-fuzz/tests/fuzz/$${t}_fuzz \
	    -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -print_final_stats=1 \
	    build-fuzz/corpus-$$t tests/fuzz/corpus/$$t >build-fuzz/$$t.log 2>&1 \
	    || { cat build-fuzz/$$t.log; echo "fuzz $$t: FAULT FOUND (build-fuzz/$$t.log)"; exit 1; }; \
	  runs=$$(sed -n 's/^stat::number_of_executed_units: *//p' build-fuzz/$$t.log); \
	  echo "fuzz $$t: $$runs inputs in $(FUZZ_SECONDS) s, no fault"; \
	done

# Every figure on the whole program, beside the peer (bench/peers.py; GORVEL_PEERS_RUNS=3
# GORVEL_PEERS_SECONDS=5 for a quick look); then the web page in headless chromium
# (bench/web.py: two minutes; GORVEL_WEB_SECONDS=10 for a quick look).
# Random keys and resizes on both machines, SOAK_MINUTES in all: the sanitizer build for most of
# it (no report may come), then the plain one, whose memory must stay flat.
SOAK_MINUTES ?= 60
soak: build build-asan
	@python3 tests/soak/soak.py build-asan/gorvel --seconds $$(( $(SOAK_MINUTES) * 60 * 4 / 10 ))
	@python3 tests/soak/soak.py build/gorvel --seconds $$(( $(SOAK_MINUTES) * 60 / 10 ))

bench: build web
	@scripts/install-deps bench || echo "bench: the peer and the screen followers could not be installed"
	@bench/peers.py build/gorvel
	@/usr/bin/python3 bench/web.py build-web

# The game as a web page in build-web/ (emscripten, its optimiser finding Debian's acorn): the
# page, the module and its glue, the console font's glyphs and their licence; `make serve-web`
# serves it at http://localhost:$(WEB_PORT)/.
WEB_FONT ?= /usr/share/consolefonts/default8x16.psf.gz
WEB_PORT ?= 8022
web:
	@command -v emcc >/dev/null && command -v chromedriver >/dev/null && \
	  python3 -c 'import selenium' 2>/dev/null || scripts/install-deps web
	@mkdir -p build-web
	@$(CXX) -std=c++20 -O2 -Wall -Wextra -I. platform/web/glyphs.cpp platform/window/font.cpp \
	  platform/keys.cpp \
	  platform/cp437.cpp -lz -o build-web/gorvel-web-glyphs
	@build-web/gorvel-web-glyphs $(WEB_FONT) build-web/glyphs.bin
	@cp /usr/share/doc/console-data/copyright build-web/font-LICENSE.txt
	@[ -f build-web/CMakeCache.txt ] || NODE_PATH=/usr/share/nodejs emcmake cmake -S web -B build-web \
	  -G Ninja -DCMAKE_BUILD_TYPE=Release -DGORVEL_GLYPHS=$(CURDIR)/build-web/glyphs.bin >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build build-web -j $(JOBS)

serve-web: web
	@echo "gorvel: http://localhost:$(WEB_PORT)/ (Ctrl-C stops)"
	@cd build-web && python3 -m http.server --bind 127.0.0.1 $(WEB_PORT)

clean:
	rm -rf build build-asan build-fuzz build-web
