#!/usr/bin/env bash
# Runs the final engine as a user would on the projects whose names hold the
# characters of markup and letters beyond ASCII (tests/data/markup/), with
# every task bit, once with an HTML and once with an XML result document, for
# the browser tests of their result pages. Each run works in a folder of its
# own, which is also its engine directory, with the page files beside the
# project.
#
#   run_name_pages.sh ENGINE SOURCE_DIR PAGES_DIR OUT_DIR
set -euo pipefail
engine=$1
source_dir=$2
pages_dir=$3
out_dir=$4
source "$(dirname "$0")/page_run.sh"
data="$source_dir/tests/data/markup"
for project in dna_haploid dna_diploid rflp microsat standard frequency; do
  run_pages "$engine" "$pages_dir" "$out_dir/html/$project" "$data/$project.vxp" \
    "$data/all_tasks.vxs" 0
  run_pages "$engine" "$pages_dir" "$out_dir/xml/$project" "$data/$project.vxp" \
    "$data/all_tasks.vxs" 1
done
