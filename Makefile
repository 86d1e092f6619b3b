# Two commands: `make play` builds and starts the game, `make test` builds and runs every test
# (plain, then under AddressSanitizer and UndefinedBehaviorSanitizer).
JOBS ?= $(shell nproc)

.PHONY: play test build build-asan deps bench clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build -j $(JOBS)

build-asan: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGORVEL_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)

play: build
	@./build/gorvel

test: build build-asan
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in build/bench/gorvel_bench*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build build-asan
