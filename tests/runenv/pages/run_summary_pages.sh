#!/usr/bin/env bash
# Runs the final engine on the bundled examples of the within-sample summary
# as a user would, with an XML result document, for the browser tests of
# their result pages: the DNA diversity example (summary.vxs) and the
# microsatellite example with its pass over the groups (summary.vxs). Each
# run works in a folder of its own, which is also its engine directory, with
# the page files beside the project.
#
#   run_summary_pages.sh ENGINE SOURCE_DIR PAGES_DIR OUT_DIR
set -euo pipefail
engine=$1
source_dir=$2
pages_dir=$3
out_dir=$4
source "$(dirname "$0")/page_run.sh"
for example in "dna_diversity dna_diversity.vxp" "microsat_groups microsat.vxp"; do
  set -- $example
  run_pages "$engine" "$pages_dir" "$out_dir/$1" "$source_dir/examples/$1/$2" \
    "$source_dir/examples/$1/summary.vxs" 1
done
