# Front door: `make run` and `make test` install what is missing, configure, build, and go.
BUILD_PACKAGES := cmake make g++ pkg-config qt6-base-dev libgl-dev libpng-dev zlib1g-dev
TEST_PACKAGES := googletest libgtest-dev libx11-dev xvfb xauth
BENCH_PACKAGES := libbenchmark-dev xdotool bc
JOBS ?= $(shell nproc)

.PHONY: run test bench build packages clean

build:
	tools/need-packages $(BUILD_PACKAGES) $(TEST_PACKAGES)
	cmake -S . -B build/compact -DCMAKE_BUILD_TYPE=Release
	cmake --build build/compact -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "no display to open the window on; start it under a virtual one: xvfb-run make run"; \
	  exit 1; \
	fi
	build/compact/src/app/karvo

test: build
	cd build/compact && ctest --output-on-failure -j $(JOBS)

bench:
	tools/need-packages $(BUILD_PACKAGES) $(TEST_PACKAGES) $(BENCH_PACKAGES)
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKARVO_BENCH=ON -DKARVO_TESTS=OFF
	cmake --build build/bench -j $(JOBS) --target karvo_bench karvo_app_bench minimal_window karvo
	build/bench/bench/karvo_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	build/bench/bench/karvo_app_bench
	xvfb-run -a -s "-screen 0 1280x1024x24" bench/window_figures.sh \
	  build/bench/src/app/karvo build/bench/bench/minimal_window

clean:
	rm -rf build
