# pic8prog: the two everyday commands are `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
VERSION := $(shell sed -n 's/^project.pic8prog VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# Builds print cmake's own progress, one line per file compiled or linked:
# no make directory chatter, no "Built target" lines, no configure report.
# Warnings and errors still show in full (the configure report's errors go to
# standard error).
MAKEFLAGS += --no-print-directory
QUIET := -DCMAKE_TARGET_MESSAGES=OFF

.PHONY: all build run test test-build install deb deb-check man-check format-check bench fuzz fuzz-smoke clean

all: build

build:
	@scripts/deps.sh build
	@cmake -S . -B build -DPIC8PROG_TESTS=OFF $(QUIET) $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS) --target installed

# Builds pic8prog and starts it (on the simulated box when there is no parallel port).
run: build
	@./build/pic8prog

test-build:
	@scripts/deps.sh test
	@echo "build/: pic8prog, pic8prog-trace and the tests"
	@cmake -S . -B build -DPIC8PROG_TESTS=ON $(QUIET) $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS)
	@echo "build-asan/: the same under AddressSanitizer and UBSan"
	@cmake -S . -B build-asan -DPIC8PROG_TESTS=ON -DPIC8PROG_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(QUIET) $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-asan -j $(JOBS)

# Builds everything, then runs every test: the normal build, then the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer.
# Each says what it runs and its count; a failed test is named with its
# output, and ctest's whole log stays in DIR/ctest.log.
test: test-build
	@echo "build/: every test"
	@scripts/run_tests.sh build $(JOBS)
	@echo "build-asan/: every test under AddressSanitizer and UBSan"
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 scripts/run_tests.sh build-asan $(JOBS)

# Installs bin/pic8prog, bin/pic8prog-trace (stripped), their man pages, the
# README and the shell completions under PREFIX: make build && sudo make install
# (PREFIX=/usr/local).
install: build
	@cmake --install build --prefix $(PREFIX) --strip

# The Debian package, build/pic8prog_VERSION_ARCH.deb; its Depends come from
# the libraries the programs link (dpkg-shlibdeps).
deb: build
	@scripts/deps.sh package
	@cd build && cpack -G DEB

# The package holds what it should and depends on what it links.
deb-check: deb
	@tests/install/check_deb.sh build $(VERSION)

# The man pages render without groff warnings (also a test of `make test`).
man-check:
	@scripts/deps.sh man
	@tests/install/check_man.sh $(VERSION) man/pic8prog.1 man/pic8prog-trace.1

# Remakes the pictures of the screen in docs/ (shown in the README) from the
# program's own code; `make test` fails when they no longer match it.
.PHONY: pictures
pictures: build
	@cmake --build build -j $(JOBS) --target pictures

# Every source file is as .clang-format lays it out (CI checks it).
format-check:
	@scripts/deps.sh format
	@scripts/check_format.sh

bench: build
	@cmake --build build -j $(JOBS) --target bench

fuzz:
	@scripts/deps.sh fuzz
	@cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

# Runs each fuzzer for FUZZ_SECONDS from the seed files in fuzz/corpus; the
# corpus it grows stays in build-fuzz. A crash or a broken invariant fails.
FUZZ_SECONDS ?= 30
fuzz-smoke: fuzz
	@for t in hex obj; do \
	  mkdir -p build-fuzz/corpus-$$t && \
	  echo "fuzz_$$t: $(FUZZ_SECONDS) s" && \
	  ./build-fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    $$( [ -f fuzz/$$t.dict ] && echo -dict=fuzz/$$t.dict ) \
	    build-fuzz/corpus-$$t fuzz/corpus/$$t 2>build-fuzz/fuzz_$$t.log \
	    || { tail -40 build-fuzz/fuzz_$$t.log; exit 1; }; \
	  grep -E '^stat::number_of_executed_units' build-fuzz/fuzz_$$t.log; \
	done

clean:
	rm -rf build build-asan build-fuzz
