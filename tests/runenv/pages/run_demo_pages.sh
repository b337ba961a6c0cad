#!/usr/bin/env bash
# Runs the final engine on the bundled example project as a user would, once
# with an XML and once with an HTML result document, with the pass over
# groups switched on, for the browser tests of the real result pages. Each
# run works in a folder of its own, which is also its engine directory, with
# the page files beside the project.
#
#   run_demo_pages.sh ENGINE SOURCE_DIR PAGES_DIR OUT_DIR
set -euo pipefail
engine=$1
source_dir=$2
pages_dir=$3
out_dir=$4
source "$(dirname "$0")/page_run.sh"
for kind in xml html; do
  xml=0
  if [ "$kind" = xml ]; then
    xml=1
  fi
  run_pages "$engine" "$pages_dir" "$out_dir/$kind" "$source_dir/examples/dna_groups/demo.vxp" \
    "$source_dir/examples/dna_groups/demo.vxs" "$xml" \
    "s/^ComputeSumStatsWithinGroups=.*/ComputeSumStatsWithinGroups=1/"
done
