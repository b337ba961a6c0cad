#!/usr/bin/env bash
# Tests examples/run_grouping_demo.sh on a copy of the example in a
# temporary tree, with a stand-in for the grouping driver: the script ends
# with the driver's exit status, so a failed search fails `make demo`, and
# a search that succeeds ends it with 0.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root="$here/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

mkdir -p "$work/examples/grouping" "$work/build"
cp "$root/examples/run_grouping_demo.sh" "$work/examples/"
cp "$root/examples/grouping/demo.vxp" "$root/examples/grouping/demo.geo" \
    "$root/examples/grouping/batch.txt" "$work/examples/grouping/"

# driver <status> <log line>: the stand-in driver writes its log line,
# reads the answer to its final prompt and ends with the status.
driver() {
    printf '#!/usr/bin/env bash\necho "%s" > TARSEL2.log\nread -r _\nexit %s\n' "$2" "$1" \
        >"$work/build/tarsel2_console"
    chmod +x "$work/build/tarsel2_console"
}

# expect <name> <status>: the demo script ends with this status.
expect() {
    local out status
    out=$("$work/examples/run_grouping_demo.sh" build 2>&1)
    status=$?
    if [ "$status" -ne "$2" ]; then
        echo "FAILED: $1 (status $status, expected $2; output: $out)"
        failures=$((failures + 1))
    else
        echo "ok: $1"
    fi
}

driver 2 "nbgenecopies_forTARSEL.txt : cannot be opened"
expect "distance sums that could not be read fail the demo" 2
driver 3 "engine run failed"
expect "a failed engine run fails the demo" 3
driver 0 "search done"
expect "a search that ran ends the demo with 0" 0

exit $((failures > 0))
