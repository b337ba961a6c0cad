#!/usr/bin/env bash
# Runs the final-pass engine on the bundled example project in a scratch copy
# of it, so the example itself stays untouched, and says where the results are.
set -euo pipefail
build_dir="${1:-build/release}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
engine="$root/$build_dir/varncore35_final"
scratch="$here/scratch"
rm -rf "$scratch"
mkdir -p "$scratch"
cp "$here/dna_groups/demo.vxp" "$here/dna_groups/demo.vxs" "$scratch/"
cd "$scratch"
status=0
"$engine" demo.vxp demo.vxs || status=$?
echo
echo "Results of the example run are in: $scratch/demo.res/"
ls "$scratch/demo.res/" || true
exit "$status"
