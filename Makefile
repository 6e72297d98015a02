# Front door: `make run` and `make test` install what is missing, configure, build, and go.
# LAYOUT=wide starts the wide window (karvo-wide) for `make run`; `make test` tests both.
# Each list is defined before a later one names it; tests/package/check_make_packages.sh
# checks what every target's install call holds once expanded.
BUILD_PACKAGES := cmake make g++ pkg-config qt6-base-dev libgl-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libxcb1-dev
# What making and checking the Debian package takes: dpkg-shlibdeps and file for CPack, the
# validators of its contents.
PACKAGE_PACKAGES := dpkg-dev file lintian appstream desktop-file-utils shared-mime-info man-db
TEST_PACKAGES := googletest libgtest-dev libx11-dev xvfb xauth xdotool xclip $(PACKAGE_PACKAGES)
BENCH_PACKAGES := libbenchmark-dev bc
COMPARE_PACKAGES := imagemagick hyperfine python3 python3-skimage python3-numpy python3-pil chafa ansilove
FUZZ_PACKAGES := clang libclang-rt-14-dev
# The cross compilers, wine, makensis and the host Qt of the Windows build, as its script has them.
WINDOWS_PACKAGES := $(shell tools/windows/build-deps --packages)
# What packing the Windows build takes beyond its cross build.
WINDOWS_PACK_PACKAGES := zip $(WINDOWS_PACKAGES)
FUZZ_SECONDS ?= 60
LAYOUT ?= compact
JOBS ?= $(shell nproc)

.PHONY: run test fuzz bench compare bench-build packages build-release build-sanitize package \
  windows-deps windows windows-test clean

packages:
	tools/need-packages $(BUILD_PACKAGES) $(TEST_PACKAGES)

# Both executables, karvo (compact) and karvo-wide, and every test, in one tree.
build-release: packages
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS)

# Every test again with AddressSanitizer and UndefinedBehaviorSanitizer (LeakSanitizer too).
build-sanitize: packages
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARVO_SANITIZE=ON
	cmake --build build/sanitize -j $(JOBS)

PROGRAM_compact := karvo
PROGRAM_wide := karvo-wide

run: build-release
	@if [ -z "$(PROGRAM_$(LAYOUT))" ]; then echo "LAYOUT is compact or wide"; exit 1; fi
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "no display to open the window on; start it under a virtual one: xvfb-run make run"; \
	  exit 1; \
	fi
	build/release/src/app/$(PROGRAM_$(LAYOUT))

# The release tree (both layouts), the sanitizer tree, and a minute of fuzzing. The tests
# labelled slow run in the release tree only: under the sanitizers the million-move stroke
# alone takes more than a quarter of an hour.
test: build-release build-sanitize
	cd build/release && ctest --output-on-failure -j $(JOBS)
	cd build/sanitize && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --output-on-failure -j $(JOBS) -LE slow
	$(MAKE) fuzz FUZZ_SECONDS=60

# libFuzzer on the project loader and everything after it, then on the ANSI reader, then on
# the image decoder and its conversion, each for FUZZ_SECONDS (60 by default).
fuzz:
	tools/need-packages $(BUILD_PACKAGES) $(TEST_PACKAGES) $(FUZZ_PACKAGES)
	cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DKARVO_FUZZ=ON -DKARVO_TESTS=OFF
	cmake --build build/fuzz -j $(JOBS) --target load_fuzzer ansi_fuzzer image_fuzzer fuzz_replay
	mkdir -p build/fuzz/corpus build/fuzz/ansi_corpus build/fuzz/image_corpus build/fuzz/artifacts
	build/fuzz/tests/fuzz/fuzz_replay --write-seeds build/fuzz/corpus
	build/fuzz/tests/fuzz/load_fuzzer build/fuzz/corpus tests/fuzz/regressions \
	  -max_total_time=$(FUZZ_SECONDS) -max_len=1700000 -rss_limit_mb=4096 \
	  -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1
	build/fuzz/tests/fuzz/fuzz_replay --ansi --write-seeds build/fuzz/ansi_corpus
	build/fuzz/tests/fuzz/ansi_fuzzer build/fuzz/ansi_corpus tests/fuzz/ansi_regressions \
	  -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -rss_limit_mb=4096 \
	  -artifact_prefix=build/fuzz/artifacts/ansi- -print_final_stats=1
	build/fuzz/tests/fuzz/fuzz_replay --image --write-seeds build/fuzz/image_corpus
	build/fuzz/tests/fuzz/image_fuzzer build/fuzz/image_corpus tests/fuzz/image_regressions \
	  -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -rss_limit_mb=4096 \
	  -artifact_prefix=build/fuzz/artifacts/image- -print_final_stats=1

# The Debian package of the release tree, from the same install rules as cmake --install.
package: build-release
	cd build/release && cpack -G DEB
	@ls build/release/karvo_*_$$(dpkg --print-architecture).deb

bench-build:
	tools/need-packages $(BUILD_PACKAGES) $(TEST_PACKAGES) $(BENCH_PACKAGES) $(COMPARE_PACKAGES)
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKARVO_BENCH=ON -DKARVO_TESTS=OFF
	cmake --build build/bench -j $(JOBS)

bench: bench-build
	build/bench/bench/karvo_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	build/bench/bench/karvo_app_bench
	xvfb-run -a -s "-screen 0 1280x1024x24" bench/window_figures.sh \
	  build/bench/src/app/karvo build/bench/bench/minimal_window build/bench/bench/time_to_window
	xvfb-run -a -s "-screen 0 1280x1024x24" bench/drag_figures.sh \
	  build/bench/src/app/karvo build/bench/bench/make_pictures
	bench/reference_figures.sh build/bench/bench/reference_memory
	bench/batch_figures.sh build/bench/src/cli/karvo-export build/bench/bench/make_pictures

compare: bench-build
	bench/compare
	bench/compare_ansilove
	bench/compare_chafa

# Qt, zlib, libpng, libjpeg and GoogleTest for Windows, cross-built once per machine into
# ~/.cache/karvo-windows: most of an hour the first time, with JOBS compile jobs (6 unless given).
windows-deps:
	tools/need-packages $(WINDOWS_PACKAGES)
	tools/windows/build-deps

# karvo.exe (the compact window) and karvo-export.exe for 64-bit Windows, and their packages:
# build/windows/karvo-VERSION-windows-x86_64.zip and build/windows/karvo-VERSION-setup.exe.
windows: windows-deps
	tools/need-packages $(WINDOWS_PACK_PACKAGES)
	cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake \
	  -DKARVO_WINDOWS_PREFIX="$$(tools/windows/build-deps --print-prefix)" \
	  -DCMAKE_BUILD_TYPE=Release -DKARVO_WINDOWS_APP=ON
	cmake --build build/windows -j $(JOBS) --target karvo karvo-export
	tools/windows/package build/windows "$$(tools/windows/build-deps --print-prefix)" \
	  "$$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)" build/windows

# The Windows build's tests under wine, in a wine prefix made fresh for each run: the unit
# tests of model, engine and files, karvo-export.exe against the Linux build's karvo-export,
# the window's tests on the offscreen platform, karvo.exe against the Linux karvo on a virtual
# X server (both Linux programs built alone for it in build/windows/linux), and the installer
# (each of the last two in wine prefixes of their own).
WINDOWS_WINEPREFIX := $(CURDIR)/build/windows/wine
windows-test: windows
	tools/need-packages $(BUILD_PACKAGES) xdotool
	cmake -S . -B build/windows/linux -DCMAKE_BUILD_TYPE=Release -DKARVO_TESTS=OFF
	cmake --build build/windows/linux -j $(JOBS) --target karvo-export karvo
	cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake \
	  -DKARVO_WINDOWS_PREFIX="$$(tools/windows/build-deps --print-prefix)" \
	  -DCMAKE_BUILD_TYPE=Release -DKARVO_LINUX_EXPORT=$(CURDIR)/build/windows/linux/src/cli/karvo-export \
	  -DKARVO_WINDOWS_APP=ON -DKARVO_LINUX_PROGRAM=$(CURDIR)/build/windows/linux/src/app/karvo
	cmake --build build/windows -j $(JOBS)
	rm -rf $(WINDOWS_WINEPREFIX)
	mkdir -p $(WINDOWS_WINEPREFIX)
	@# One wine server for the whole run, so that no test starts while the last one's winds down.
	export WINEPREFIX=$(WINDOWS_WINEPREFIX); wineserver -p && \
	  { (cd build/windows && ctest --output-on-failure -j $(JOBS)); status=$$?; wineserver -k; \
	    exit $$status; }

clean:
	rm -rf build
