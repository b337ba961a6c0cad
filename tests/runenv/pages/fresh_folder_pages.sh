#!/usr/bin/env bash
# Runs the final engine as a new user does, on the example project copied
# alone into a fresh folder (no page files there), and opens the frameset
# page it wrote in headless Chromium: the run has copied the page files
# into the folder from beside the engine program, so the tree menu is
# drawn and its entries open. The folder is removed at the end. Exit status
# of the browser check (77: no Chromium, or a shell limit it cannot start
# under: the test is skipped).
#
#   fresh_folder_pages.sh ENGINE SOURCE_DIR PYTHON3
set -euo pipefail
engine=$1
source_dir=$2
python=$3
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$source_dir/examples/dna_groups/demo.vxp" "$source_dir/examples/dna_groups/demo.vxs" \
  "$folder/"
(cd "$folder" && "$engine" demo.vxp demo.vxs run_silent > /dev/null)
for page in ftiens4.js ua.js VarnexStyleSheet.xsl; do
  if ! cmp -s "$(dirname "$engine")/$page" "$folder/$page"; then
    echo "FAILED: the run did not copy $page into the engine directory $folder"
    exit 1
  fi
done
status=0
"$python" "$source_dir/tests/support/browser_check.py" "$folder/demo.res/demo_main.htm" \
  --in treeframe \
  --expect "VARNEX RESULTS (demo.vxp)" \
  --expect "Varnex log file" \
  --absent "Samples" \
  --click-prefix "Run of " \
  --in treeframe \
  --expect "Settings" \
  --expect "Samples" \
  --click "Samples" \
  --in treeframe \
  --expect "North" \
  --expect "South" \
  --click "North" \
  --in basefrm \
  --expect "== Sample : " || status=$?
exit "$status"
