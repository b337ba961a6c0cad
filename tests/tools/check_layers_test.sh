#!/usr/bin/env bash
# Tests the floor check on small trees: a sound tree passes, and each kind of
# fault is named with its file and line.
set -u
here=$(cd "$(dirname "$0")" && pwd)
check="$here/../../tools/check_layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# make_tree <folder>: a small sound tree, one file per floor, and one per
# layer of the analysis floor.
make_tree() {
    local s=$1
    mkdir -p "$s"/{foundation,runenv,datamodel,projectfiles,population,popgen,expansion,datatypes}
    mkdir -p "$s"/{samples,differentiation,amova,project,driver,grouping}
    printf '#include <vector>\n' >"$s/foundation/cstring.h"
    printf '#include "foundation/cstring.h"\n' >"$s/foundation/errors.h"
    printf '#include "foundation/errors.h"\n#include "foundation/cstring.h"\n' >"$s/foundation/cstring.cpp"
    printf '#include "foundation/errors.h"\n' >"$s/datamodel/alldb.h"
    printf '#include "foundation/errors.h"\nclass settings {\n  public:\n    static void set_message(const char* t);\n    static const char* get_input_file() { return f; }\n};\n' >"$s/runenv/settings.h"
    printf '#include "runenv/settings.h"\n#include "datamodel/alldb.h"\n' >"$s/projectfiles/generated_project.h"
    printf '#include "projectfiles/generated_project.h"\n' >"$s/population/popbase.h"
    printf '#include "population/popbase.h"\nint f(settings& s) { s.set_message("x"); return s.TaskNumber; }\n' >"$s/popgen/popgen.cpp"
    printf '#include "popgen/popgen.h"\n' >"$s/expansion/expdem.cpp"
    printf '#include "population/popbase.h"\n#include "expansion/expdem.h"\n' >"$s/datatypes/popdna.h"
    printf '#include "datatypes/popdna.h"\n#include "samples/struct.h"\n' >"$s/samples/sample.cpp"
    printf '#include "samples/sample.h"\n' >"$s/differentiation/mantel.h"
    printf '#include "differentiation/mantel.h"\n#include "popgen/popgen.h"\n' >"$s/amova/amova.cpp"
    printf '#include "amova/amova.h"\n#include "projectfiles/generated_project.h"\n' >"$s/project/project.h"
    printf '#include "amova/amova.h"\n#include "project/project.h"\nProject* PPP;\n' >"$s/driver/varnstart.cpp"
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

# with_locale <locale> <command...>: runs the command with every category of
# the locale set to <locale>, or as the caller runs it when <locale> is
# "caller's".
with_locale() {
    local locale=$1
    shift
    if [ "$locale" = "caller's" ]; then
        "$@"
    else
        LC_ALL=$locale "$@"
    fi
}

# The locales the rows of the folder graph run under: the caller's, C, and
# German where the machine has it, whose messages Debian translates
# (coreutils' tsort names a loop as "Eingabe enthält eine Schleife" there).
locales=("caller's" C)
german=$(locale -a 2>/dev/null | grep -i -m 1 '^de_DE\.utf-\?8$' || true)
if [ -n "$german" ]; then
    locales+=("$german")
else
    echo "note: no German locale on this machine (locale -a); the folder graph is checked in the caller's locale and in C"
fi

make_tree "$work/sound"
expect "a sound tree passes" 0 "" "$check" "$work/sound"
expect "the folder graph joins the folders an include joins" 0 "popgen population" "$check" --graph "$work/sound"
# tsort speaks the language of the locale's messages: its loop is read in C.
graph_has_no_loop() { "$check" --graph "$1" | LC_ALL=C tsort >/dev/null; }
make_tree "$work/loop"
printf '#include "amova/amova.h"\n' >"$work/loop/population/popbase.cpp"
for locale in "${locales[@]}"; do
    expect "the folder graph of a sound tree has no loop (locale $locale)" 0 "" \
        with_locale "$locale" graph_has_no_loop "$work/sound"
    expect "a loop between folders shows in the folder graph (locale $locale)" 1 \
        "input contains a loop" with_locale "$locale" graph_has_no_loop "$work/loop"
done
rmdir "$work/sound/grouping" 2>/dev/null || rm -rf "$work/sound/grouping"
expect "a tree without the grouping folder passes" 0 "" "$check" "$work/sound"

cases=(
    "foundation/public.h|#include \"datamodel/profile.h\"|src/foundation/public.h:1: includes \"datamodel/profile.h\" (datamodel and runenv) from the foundation floor"
    "datamodel/hapldb.cpp|#include \"runenv/settings.h\"|src/datamodel/hapldb.cpp:1: includes \"runenv/settings.h\" (runenv) from datamodel, beside it on the datamodel and runenv floor: an include may not go sideways"
    "runenv/sumstat.h|#include \"datamodel/alldb.h\"|includes \"datamodel/alldb.h\" (datamodel) from runenv, beside it"
    "datamodel/dmat.h|#include \"projectfiles/generated_project.h\"|(project files) from the datamodel and runenv floor: an include may not go up a floor"
    "project/project.cpp|#include \"driver/varnstart.h\"|includes \"driver/varnstart.h\" (driver) from the project floor"
    "popgen/popgen.cpp|#include \"driver/varnstart.h\"|includes \"driver/varnstart.h\" (driver) from the analyses floor"
    "popgen/popgen.cpp|#include \"project/project.h\"|includes \"project/project.h\" (project) from the analyses floor"
    "projectfiles/generated_project.cpp|#include \"population/popbase.h\"|includes \"population/popbase.h\" (analyses) from the project files floor"
    "population/popbase_em.cpp|#include \"popgen/popgen.h\"|includes \"popgen/popgen.h\" (statistics) from the sample kernels layer: an include may not go up a layer"
    "datatypes/popmic.h|#include \"samples/sample.h\"|(sample collection) from the data types layer: an include may not go up a layer"
    "popgen/popgen.h|#include \"amova/amova.h\"|(analyses over collections) from the statistics layer"
    "population/popbase.cpp|#include \"coalescent/genealgy.h\"|includes \"coalescent/genealgy.h\" (coalescent) from population, beside it in the sample kernels layer: an include may not go sideways"
    "amova/amova_cases.cpp|#include \"summary/summary_table.h\"|(summary) from amova, beside it in the analyses over collections layer"
    "driver/varncore35.cpp|#include <driver/varnstart.h>|includes <driver/varnstart.h>: a header of the project is included in double quotes"
    "popgen/popgen.cpp|#include <foundation/cstring.h>|includes <foundation/cstring.h>: a header of the project is included in double quotes"
    "popgen/stats.cpp|void g() { PPP->run(); }|src/popgen/stats.cpp:1: an analysis names a driver global"
    "popgen/stats.cpp|auto p = settings::input_file;|an analysis names a driver global or a settings static"
    "popgen/stats.cpp|void g(settings& s) { out << s.get_input_file(); }|an analysis calls a static of the settings through an instance"
    "amova/amova.cpp|void g(settings* s) { out << s -> get_input_file (); }|an analysis calls a static of the settings through an instance"
    "datamodel/pheno.cpp|void g() { E.error(ERROR, \"x\", 3); }|report through E.report"
    "foundation/random.cpp|void g() { if (_AOS_ != nullptr) { } }|write the log through engine_log()"
    "grouping/driver.cpp|#include \"foundation/cstring.h\"|the grouping driver includes only headers of src/grouping"
    "grouping/driver.cpp|#include <unistd.h>|includes <unistd.h>: the grouping driver uses only"
    "grouping/platform.cpp|#include <sys/socket.h>|includes <sys/socket.h>: the grouping driver uses only"
    "grouping/driver.cpp|#include \"../foundation/cstring.h\"|the grouping driver includes only headers of src/grouping"
    "foundation/cstring.cpp|#include \"grouping/space.h\"|lies outside the engine floors"
    "stray/thing.cpp|int x;|src/stray/thing.cpp:1: lies in no floor"
    "demography/expdem.cpp|int x;|src/demography/expdem.cpp:1: lies in no floor"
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
