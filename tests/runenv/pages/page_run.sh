# Sourced by the scripts that run the engine for the browser tests of result
# pages.
#
#   run_pages ENGINE PAGES_DIR FOLDER PROJECT SETTINGS XML [SED_EXPRESSION...]
#
# Makes FOLDER anew with the project, the settings file (its XMLOutput set to
# XML, then the further sed expressions applied) and the page files, and runs
# the engine there on them as a user would; the folder is also the engine
# directory of the run.
run_pages() {
  local engine=$1 pages_dir=$2 folder=$3 project=$4 settings=$5 xml=$6
  shift 6
  local expressions=(-e "s/^XMLOutput=.*/XMLOutput=$xml/")
  local expression
  for expression in "$@"; do
    expressions+=(-e "$expression")
  done
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$project" "$folder/"
  sed "${expressions[@]}" "$settings" > "$folder/$(basename "$settings")"
  local page
  for page in ftiens4.js ua.js ftie4style.css VarnexStyleSheet.xsl; do
    cp "$pages_dir/$page" "$folder/"
  done
  (cd "$folder" && "$engine" "$(basename "$project")" "$(basename "$settings")" run_silent > /dev/null)
}
