# pic8prog: the two everyday commands are `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build run test test-build bench fuzz clean

all: build

build:
	@scripts/deps.sh build
	@cmake -S . -B build -DPIC8PROG_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS) --target pic8prog

# Builds pic8prog and starts it (on the simulated box when there is no parallel port).
run: build
	@./build/pic8prog

test-build:
	@scripts/deps.sh test
	@cmake -S . -B build -DPIC8PROG_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS)
	@cmake -S . -B build-asan -DPIC8PROG_TESTS=ON -DPIC8PROG_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-asan -j $(JOBS)

# Builds everything, then runs every test: the normal build, then the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test: test-build
	@cd build && ctest --output-on-failure -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: build
	@cmake --build build -j $(JOBS) --target bench

fuzz:
	@scripts/deps.sh fuzz
	@cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

clean:
	rm -rf build build-asan build-fuzz
