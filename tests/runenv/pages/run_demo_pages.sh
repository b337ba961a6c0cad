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
for kind in xml html; do
  folder="$out_dir/$kind"
  rm -rf "$folder"
  mkdir -p "$folder"
  xml=0
  if [ "$kind" = xml ]; then
    xml=1
  fi
  cp "$source_dir/examples/dna_groups/demo.vxp" "$folder/"
  sed -e "s/^XMLOutput=.*/XMLOutput=$xml/" \
      -e "s/^ComputeSumStatsWithinGroups=.*/ComputeSumStatsWithinGroups=1/" \
      "$source_dir/examples/dna_groups/demo.vxs" > "$folder/demo.vxs"
  for page in ftiens4.js ua.js ftie4style.css VarnexStyleSheet.xsl; do
    cp "$pages_dir/$page" "$folder/"
  done
  (cd "$folder" && "$engine" demo.vxp demo.vxs run_silent > /dev/null)
done
