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
# The result pages load their scripts and style sheets from the engine
# directory, which is the working directory when the engine is given the
# project on its command line: put there the page files that the build
# placed beside the engine.
copy_pages() {
  for page in ftiens4.js ua.js ftie4style.css VarnexStyleSheet.xsl; do
    cp "$root/$build_dir/$page" "$1/"
  done
}
copy_pages "$scratch"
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
# The unphased example: gametic phases by the Gibbs sampler, with the
# phase-distribution files in the result folder's PhaseDistribution/.
unphased="$scratch/unphased"
mkdir -p "$unphased"
cp "$here/unphased/unphased.vxp" "$here/unphased/unphased_gibbs.vxs" "$unphased/"
copy_pages "$unphased"
(cd "$unphased" && "$engine" unphased.vxp unphased_gibbs.vxs) || status=$?
echo
echo "Gibbs phase estimates of the unphased example are in: $unphased/unphased.res/"
exit "$status"
