#!/usr/bin/env bash
# Runs the final-pass engine on the bundled example projects in a scratch copy
# of them, so the examples themselves stay untouched, and says where the
# results are: the DNA project with groups, then the unphased genotypes with
# the one-pass EM settings and with the zipper settings.
set -euo pipefail
build_dir="${1:-build/release}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
engine="$root/$build_dir/varncore35_final"
scratch="$here/scratch"
rm -rf "$scratch"
mkdir -p "$scratch"
cp "$here/dna_groups/demo.vxp" "$here/dna_groups/demo.vxs" "$scratch/"
# The result pages load their scripts and style sheets from the engine
# directory, which is the working directory when the engine is given the
# project on its command line: put there the page files that the build
# placed beside the engine.
for page in ftiens4.js ua.js ftie4style.css VarnexStyleSheet.xsl; do
  cp "$root/$build_dir/$page" "$scratch/"
done
cd "$scratch"
status=0
"$engine" demo.vxp demo.vxs || status=$?
echo
echo "Results of the example run are in: $scratch/demo.res/"
ls "$scratch/demo.res/" || true
for frames in "$scratch"/demo.res/*_main.htm; do
  if [ -f "$frames" ]; then
    echo "To browse them, open $frames in a web browser."
  fi
done
# The unphased genotypes, once per settings file, each run under a project
# name of its own so that each keeps its result folder.
for variant in onepass zipper; do
  cp "$here/unphased/unphased.vxp" "$scratch/unphased_$variant.vxp"
  cp "$here/unphased/$variant.vxs" "$scratch/"
  "$engine" "unphased_$variant.vxp" "$variant.vxs" || status=$?
  echo "Results of the unphased example ($variant) are in: $scratch/unphased_$variant.res/"
done
exit "$status"
