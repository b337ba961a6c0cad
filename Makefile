# Drives CMake. `make` builds a Release tree; `make test` builds a Debug tree
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test;
# `make demo` runs the engine on the bundled example project, then the grouping
# driver on its example.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
RELEASE_DIR := build/release
TEST_DIR := build/debug-asan

.PHONY: all release test demo bench clean

all: release

release:
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DVARNEX_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

test:
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DVARNEX_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

demo: release
	./examples/run_demo.sh $(RELEASE_DIR)
	./examples/run_grouping_demo.sh $(RELEASE_DIR)

bench:
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVARNEX_BUILD_TESTS=OFF -DVARNEX_BUILD_BENCH=ON
	cmake --build build/bench -j $(JOBS)

clean:
	rm -rf build
