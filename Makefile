# Entry points. `make run` builds and opens the window; `make test` builds and runs every
# test. Both install missing Debian packages first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
CONFIGURE = cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBINHEX_WERROR=ON $(CMAKE_FLAGS)

.PHONY: all deps build run test test-clang test-sanitize test-thread windows run-windows \
  test-windows fuzz bench package regen-cp936 format clean

all: build

# What a target needs beyond the build: `make test` also installs what the tests use.
DEPS_GROUPS ?=
deps:
	@tools/install-deps.sh $(DEPS_GROUPS)

build: deps
	$(CONFIGURE) -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/ui/gb2unicode

test: DEPS_GROUPS = test
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same build and tests with clang, warnings as errors.
test-clang: DEPS_GROUPS = test
test-clang: deps
	CXX=clang++ $(CONFIGURE) -B $(BUILD)-clang
	cmake --build $(BUILD)-clang -j $(JOBS)
	ctest --test-dir $(BUILD)-clang --output-on-failure -j $(JOBS)

# The Windows build, cross-compiled with MinGW-w64 into $(BUILD)-windows: the programs land
# in $(BUILD)-windows/programs, the library and the tests beside them. test-windows runs the
# tests under Wine, and compares gbhex.exe with $(BUILD)'s gbhex where there is one.
WINDOWS_CMAKE_FLAGS ?=
windows:
	@tools/install-deps.sh windows
	cmake -S . -G Ninja -B $(BUILD)-windows -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBINHEX_WERROR=ON -DBINHEX_BUILD_UI=ON \
	  -DBINHEX_LINUX_GBHEX=$(abspath $(BUILD))/cli/gbhex $(WINDOWS_CMAKE_FLAGS)
	cmake --build $(BUILD)-windows -j $(JOBS)

# gb2unicode.exe under Wine on the current display, at WINDOWS_DPI, in a prefix of its own
# that draws 宋体 with AR PL UMing CN.
WINDOWS_DPI ?= 96
run-windows: windows
	tests/wine_window.sh $(BUILD)-windows/wine-run x11:$(WINDOWS_DPI) \
	  $(BUILD)-windows/programs/gb2unicode.exe

test-windows: windows
	tools/wine-tests.sh $(BUILD)-windows --output-on-failure -j $(JOBS)

# Conversion throughput next to iconv, ICU and the library as the commit BENCH_BASELINE has
# it (built in a git worktree first), ours against that commit in alternating rounds, the
# forced scalar path against the default, then start-up to the first frame (offscreen, and
# on X11 under Xvfb, against an empty window and against the same controls in plain Qt).
# Pinned to one CPU, so that every figure of a run comes from the same core.
BENCH_BASELINE ?= 7b60873
bench:
	@tools/install-deps.sh bench
	JOBS=$(JOBS) bench/build_baseline.sh $(BENCH_BASELINE) $(BUILD)-bench/baseline
	cmake -S . -G Ninja -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DBINHEX_WERROR=ON \
	  -DBINHEX_BUILD_BENCH=ON -DBINHEX_BUILD_TESTS=OFF \
	  -DBINHEX_BENCH_BASELINE=$(abspath $(BUILD)-bench/baseline) $(CMAKE_FLAGS)
	cmake --build $(BUILD)-bench -j $(JOBS)
	taskset -c 0 $(BUILD)-bench/bench/conversion_bench --benchmark_min_time=0.1 \
	  --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
	  --benchmark_display_aggregates_only=true
	taskset -c 0 $(BUILD)-bench/bench/main_ab
	BINHEX_ISA=scalar taskset -c 0 $(BUILD)-bench/bench/main_ab 9
	taskset -c 0 $(BUILD)-bench/bench/utf8_bench
	QT_LOGGING_RULES='*.warning=false' taskset -c 0 $(BUILD)-bench/bench/startup_bench \
	  $(BUILD)-bench/bench/startup_gb2unicode $(BUILD)-bench/bench/startup_empty 30
	QT_LOGGING_RULES='*.warning=false' xvfb-run -a -s '-screen 0 1280x1024x24' \
	  taskset -c 0 $(BUILD)-bench/bench/startup_bench \
	  $(BUILD)-bench/bench/startup_gb2unicode $(BUILD)-bench/bench/startup_empty 30 xcb
	QT_LOGGING_RULES='*.warning=false' xvfb-run -a -s '-screen 0 1280x1024x24' \
	  taskset -c 0 $(BUILD)-bench/bench/startup_bench \
	  $(BUILD)-bench/bench/startup_gb2unicode $(BUILD)-bench/bench/startup_plain 30 xcb
	bench/cli_bench.sh $(BUILD)-bench
	$(BUILD)-bench/bench/hostile_bench
	$(BUILD)-bench/bench/window_bench

# Every test, window tests included, under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: DEPS_GROUPS = test
test-sanitize: deps
	CXX=clang++ $(CONFIGURE) -B $(BUILD)-asan -DBINHEX_SANITIZE=address,undefined
	cmake --build $(BUILD)-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS)

# Every test under ThreadSanitizer. Qt, glib and D-Bus are not built with it, so reports
# that lie wholly in their frames are suppressed (tests/tsan.supp).
test-thread: DEPS_GROUPS = test
test-thread: deps
	CXX=clang++ $(CONFIGURE) -B $(BUILD)-tsan -DBINHEX_SANITIZE=thread
	cmake --build $(BUILD)-tsan -j $(JOBS)
	TSAN_OPTIONS=suppressions=$(CURDIR)/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(BUILD)-tsan --output-on-failure -j $(JOBS)

# Each libFuzzer target for FUZZ_SECONDS, from the committed seeds. New inputs go to the
# build tree; a crash stops make and leaves its input in $(BUILD)-fuzz/.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = encode decode multibyte widechar codec
fuzz:
	@tools/install-deps.sh fuzz
	CXX=clang++ $(CONFIGURE) -B $(BUILD)-fuzz -DBINHEX_FUZZ=ON -DBINHEX_BUILD_UI=OFF \
	  -DBINHEX_BUILD_TESTS=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	@n=0; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(BUILD)-fuzz/corpus/$$t; \
	  if $(BUILD)-fuzz/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	      -artifact_prefix=$(BUILD)-fuzz/crash-$$t- $(BUILD)-fuzz/corpus/$$t fuzz/corpus/$$t \
	      > $(BUILD)-fuzz/fuzz_$$t.log 2>&1; then \
	    echo "fuzz_$$t: $$(grep -E '^Done' $(BUILD)-fuzz/fuzz_$$t.log)"; n=$$((n + 1)); \
	  else \
	    tail -n 40 $(BUILD)-fuzz/fuzz_$$t.log; echo "fuzz: $$n passed, 1 failed"; exit 1; \
	  fi; \
	done; echo "fuzz: $$n passed, 0 failed"

# The .deb, in $(BUILD)/.
package: build
	cd $(BUILD) && cpack -G DEB

regen-cp936: deps
	$(CONFIGURE) -B $(BUILD)
	cmake --build $(BUILD) --target regen-cp936

format:
	git ls-files '*.cpp' '*.h' | grep -v Cp936Table.cpp | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD)-clang $(BUILD)-bench $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz \
	  $(BUILD)-windows
