# Drives CMake. `make` builds a Release tree; `make test` checks the floors of
# the source tree, the stops of the map in DEVELOPING.md and the formatting,
# builds the Release tree (whose programs the tests that hold a run to a limit
# of address space start, which a program with AddressSanitizer cannot take)
# and a Debug tree with AddressSanitizer and UndefinedBehaviorSanitizer (without
# them in a shell that limits address space or data) and runs every test;
# `make demo` runs the engine on the bundled example project, then the
# grouping driver on its example; `make format` formats the tree with the
# repository's .clang-format.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
RELEASE_DIR := build/release
# The sanitizers' shadow memory takes terabytes of address space and of data,
# which a shell's limit of either (`ulimit -v`, `ulimit -d`, as a cluster's
# login shell may set) refuses before the first test: in such a shell the
# tests run in a Debug tree without them, and make test says so.
LIMITED_SHELL := $(shell [ "$$(ulimit -v)" = unlimited ] && [ "$$(ulimit -d)" = unlimited ] || echo yes)
ifeq ($(LIMITED_SHELL),yes)
TEST_DIR := build/debug
SANITIZE := OFF
else
TEST_DIR := build/debug-asan
SANITIZE := ON
endif

.PHONY: all release check test demo bench format clean

all: release

release:
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DVARNEX_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

check:
	tools/check_layers.sh
	tests/tools/check_layers_test.sh > /dev/null || tests/tools/check_layers_test.sh
	tools/check_developing_map.py
	tests/tools/check_developing_map_test.sh > /dev/null || tests/tools/check_developing_map_test.sh
	tests/tools/grouping_demo_test.sh > /dev/null || tests/tools/grouping_demo_test.sh
	tests/tools/configure_odd_paths_test.sh > /dev/null || tests/tools/configure_odd_paths_test.sh
	tools/check_format.sh

test: check release
ifeq ($(LIMITED_SHELL),yes)
	@echo "make test: this shell limits address space or data (ulimit -v $$(ulimit -v), ulimit -d $$(ulimit -d)), which the sanitizers cannot run under: the tests run without them in $(TEST_DIR)"
endif
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DVARNEX_SANITIZE=$(SANITIZE)
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

demo: release
	./examples/run_demo.sh $(RELEASE_DIR)
	./examples/run_grouping_demo.sh $(RELEASE_DIR)

bench:
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVARNEX_BUILD_TESTS=OFF -DVARNEX_BUILD_BENCH=ON
	cmake --build build/bench -j $(JOBS)

format:
	tools/check_format.sh --fix

clean:
	rm -rf build
