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
data="$source_dir/tests/data/markup"
for project in dna_haploid dna_diploid rflp microsat standard frequency; do
  for kind in html xml; do
    folder="$out_dir/$kind/$project"
    rm -rf "$folder"
    mkdir -p "$folder"
    xml=0
    if [ "$kind" = xml ]; then
      xml=1
    fi
    cp "$data/$project.vxp" "$folder/"
    sed -e "s/^XMLOutput=.*/XMLOutput=$xml/" "$data/all_tasks.vxs" > "$folder/names.vxs"
    for page in ftiens4.js ua.js ftie4style.css VarnexStyleSheet.xsl; do
      cp "$pages_dir/$page" "$folder/"
    done
    (cd "$folder" && "$engine" "$project.vxp" names.vxs run_silent > /dev/null)
  done
done
