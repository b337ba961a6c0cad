#!/usr/bin/env bash
# Configures a scratch build tree of this source tree, with the tests, under
# a TMPDIR that holds a blank, a quote and a percent sign: CMake must still
# learn where the libraries' package files lie and find GoogleTest. The
# build tree lies beside the others in build/, since CMake builds in no
# folder whose path holds a double quote, which the caller's TMPDIR may.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root="$here/../.."
work=$(mktemp -d)
mkdir -p "$root/build"
tree=$(mktemp -d "$root/build/configure-check.XXXXXX")
trap 'rm -rf "$work" "$tree"' EXIT
odd="$work/it's 100% here"
mkdir -p "$odd"
if out=$(TMPDIR="$odd" cmake -S "$root" -B "$tree" -DVARNEX_BUILD_TESTS=ON 2>&1); then
    echo "ok: a TMPDIR holding a blank, a quote and a percent sign configures the tests"
else
    echo "FAILED: configuring under TMPDIR \"$odd\":"
    echo "$out" | tail -n 15
    exit 1
fi
