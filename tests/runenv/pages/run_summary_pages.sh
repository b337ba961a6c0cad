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
run() {
  local example=$1 project=$2
  local folder="$out_dir/$example"
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$source_dir/examples/$example/$project" "$folder/"
  sed -e "s/^XMLOutput=.*/XMLOutput=1/" \
      "$source_dir/examples/$example/summary.vxs" > "$folder/summary.vxs"
  for page in ftiens4.js ua.js ftie4style.css VarnexStyleSheet.xsl; do
    cp "$pages_dir/$page" "$folder/"
  done
  (cd "$folder" && "$engine" "$project" summary.vxs run_silent > /dev/null)
}
run dna_diversity dna_diversity.vxp
run microsat_groups microsat.vxp
