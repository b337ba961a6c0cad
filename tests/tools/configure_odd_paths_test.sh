#!/usr/bin/env bash
# Configures a copy of this source tree that lies in a folder whose name holds
# a blank, a quote and a percent sign, with the tests, under a TMPDIR whose
# name holds the same, and builds its copying steps: CMake must still learn
# where the libraries' package files lie and find GoogleTest, and the
# commands that copy the result pages' scripts and the map script beside the
# programs must take such paths. The copy lies in build/, since CMake builds
# in no folder whose path holds a double quote, which the caller's TMPDIR may.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
mkdir -p "$root/build"
scratch=$(mktemp -d "$root/build/configure-check.XXXXXX")
trap 'rm -rf "$work" "$scratch"' EXIT
odd="$work/it's 100% here"
tree="$scratch/Bob's 100% data"
mkdir -p "$odd" "$tree"
(cd "$root" && tar --exclude=./build --exclude=./.git -cf - .) | (cd "$tree" && tar -xf -)
failures=0

# step <name> <command...>: runs the command under the odd TMPDIR.
step() {
    local name="$1" out
    shift
    if out=$(TMPDIR="$odd" "$@" 2>&1); then
        echo "ok: $name"
    else
        echo "FAILED: $name (TMPDIR \"$odd\"):"
        echo "$out" | tail -n 15
        failures=$((failures + 1))
    fi
}

step "the tests configure" cmake -S "$tree" -B "$tree/build" -DVARNEX_BUILD_TESTS=ON
step "the scripts are copied beside the programs" \
    cmake --build "$tree/build" --target varnex_pages grouping_map_script
[ "$failures" -eq 0 ]
