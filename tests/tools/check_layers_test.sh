#!/usr/bin/env bash
# Tests the floor check on small trees: a sound tree passes, and each kind of
# fault is named with its file and line.
set -u
here=$(cd "$(dirname "$0")" && pwd)
check="$here/../../tools/check_layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# make_tree <folder>: a small sound tree, one file per floor.
make_tree() {
    local s=$1
    mkdir -p "$s"/{foundation,runenv,datamodel,project,popgen,driver,grouping}
    printf '#include <vector>\n' >"$s/foundation/cstring.h"
    printf '#include "foundation/cstring.h"\n' >"$s/runenv/errors.h"
    printf '#include "runenv/errors.h"\n#include "foundation/cstring.h"\n' >"$s/foundation/cstring.cpp"
    printf '#include "runenv/errors.h"\n' >"$s/datamodel/alldb.h"
    printf '#include "datamodel/alldb.h"\n' >"$s/runenv/settings.h"
    printf '#include "runenv/settings.h"\n' >"$s/project/generated_project.h"
    printf '#include "project/generated_project.h"\nint f(settings& s) { return s.TaskNumber; }\n' >"$s/popgen/popgen.cpp"
    printf '#include "popgen/popgen.h"\n#include "project/generated_project.h"\n' >"$s/project/project.h"
    printf '#include "popgen/popgen.h"\n#include "project/project.h"\nProject* PPP;\n' >"$s/driver/varnstart.cpp"
    printf '#include <string>\n#include "grouping/space.h"\n#include "space.h"\n' >"$s/grouping/driver.cpp"
    printf '#include <vector>\n' >"$s/grouping/space.h"
    printf '#include "grouping/platform.h"\n#include <unistd.h>\n#include <sys/wait.h>\n' >"$s/grouping/platform.cpp"
}

# expect <name> <status> <text the output must hold> <command...>
expect() {
    local name=$1 want_status=$2 want_text=$3
    shift 3
    local out status
    out=$("$@" 2>&1)
    status=$?
    if [ "$status" -ne "$want_status" ] || [[ "$out" != *"$want_text"* ]]; then
        echo "FAILED: $name (status $status, expected $want_status; output: $out)"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

make_tree "$work/sound"
expect "a sound tree passes" 0 "" "$check" "$work/sound"
rmdir "$work/sound/grouping" 2>/dev/null || rm -rf "$work/sound/grouping"
expect "a tree without the grouping folder passes" 0 "" "$check" "$work/sound"

cases=(
    "foundation/public.h|#include \"datamodel/profile.h\"|src/foundation/public.h:1: includes \"datamodel/profile.h\" (datamodel) from the foundation floor"
    "datamodel/hapldb.cpp|#include \"runenv/settings.h\"|src/datamodel/hapldb.cpp:1: includes \"runenv/settings.h\" (runenv) from the datamodel floor"
    "project/project.cpp|#include \"driver/varnstart.h\"|includes \"driver/varnstart.h\" (driver) from the project floor"
    "popgen/popgen.cpp|#include \"driver/varnstart.h\"|includes \"driver/varnstart.h\" (driver) from the analyses floor"
    "popgen/popgen.cpp|#include \"project/project.h\"|includes \"project/project.h\" (project) from the analyses floor"
    "project/generated_project.cpp|#include \"samples/popbase.h\"|includes \"samples/popbase.h\" (analyses) from the project files floor"
    "popgen/stats.cpp|void g() { PPP->run(); }|src/popgen/stats.cpp:1: an analysis names a driver global"
    "popgen/stats.cpp|auto p = settings::input_file;|an analysis names a driver global or a settings static"
    "datamodel/pheno.cpp|void g() { E.error(ERROR, \"x\", 3); }|report through E.report"
    "foundation/random.cpp|void g() { if (_AOS_ != nullptr) { } }|write the log through engine_log()"
    "grouping/driver.cpp|#include \"foundation/cstring.h\"|the grouping driver includes only headers of src/grouping"
    "grouping/driver.cpp|#include <unistd.h>|includes <unistd.h>: the grouping driver uses only"
    "grouping/platform.cpp|#include <sys/socket.h>|includes <sys/socket.h>: the grouping driver uses only"
    "grouping/driver.cpp|#include \"../foundation/cstring.h\"|the grouping driver includes only headers of src/grouping"
    "foundation/cstring.cpp|#include \"grouping/space.h\"|lies outside the engine floors"
    "stray/thing.cpp|int x;|src/stray/thing.cpp:1: lies in no floor"
)
i=0
for c in "${cases[@]}"; do
    IFS='|' read -r file text want <<<"$c"
    i=$((i + 1))
    make_tree "$work/t$i"
    mkdir -p "$(dirname "$work/t$i/$file")"
    printf '%s\n' "$text" >"$work/t$i/$file"
    expect "fault: $file: $text" 1 "$want" "$check" "$work/t$i"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures check_layers test(s) failed"
    exit 1
fi
echo "check_layers: all tests passed"
