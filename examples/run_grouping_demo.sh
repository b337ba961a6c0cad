#!/usr/bin/env bash
# Runs the grouping driver on its example project (examples/grouping) in a
# scratch copy of it, through the engine programs of the build, answers the
# driver's final prompt, and lists what the run left: the two logs, the final
# projects with their result folders and the two map pages. A failed search
# fails the script with the driver's exit status.
set -euo pipefail
build_dir="${1:-build/release}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
driver="$root/$build_dir/tarsel2_console"
scratch="$here/scratch_grouping"
rm -rf "$scratch"
mkdir -p "$scratch"
cp "$here/grouping/demo.vxp" "$here/grouping/demo.geo" "$here/grouping/batch.txt" "$scratch/"
cd "$scratch"
status=0
echo x | "$driver" batch.txt || status=$?
echo
if [ "$status" -ne 0 ]; then
  echo "The grouping example failed with exit status $status; see $scratch/TARSEL2.log." >&2
fi
echo "Results of the grouping example are in: $scratch/"
echo "Logs:"
ls -l TARSEL2.log TARSEL2_short.log || true
echo "Short log (one record per search):"
cat TARSEL2_short.log || true
echo "Final projects and their result folders:"
ls -d TARSEL2_finaltruct_*.vxp TARSEL2_finaltruct_*.res 2>/dev/null || true
echo "Map pages (open them in a web browser):"
ls TARSEL2_results_*.htm 2>/dev/null || true
exit "$status"
