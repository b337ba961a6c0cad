#!/usr/bin/env bash
# Checks the floors of the source tree (see DEVELOPING.md, "Floors"): every engine
# folder stands on one floor, and the analysis floor is a stack of layers of
# its own; an include goes down a floor or a layer, or stays in its folder,
# never up and never sideways to another folder of the same floor or layer.
# Project headers are included in double quotes (so that this check sees
# them); the analyses never reach for the driver's globals, the settings
# statics or the input-file static of the settings through an instance;
# engine code reports through E.report and writes to the log through
# engine_log(); and the grouping driver includes nothing but its own headers
# and the C++ standard library (its one layer over the operating system,
# src/grouping/platform.cpp, may also include the POSIX headers of processes
# and files, those of waiting on a process descriptor: poll.h and
# sys/syscall.h, sys/file.h for the locks of a folder, and the standard
# library's file buffer on a descriptor, ext/stdio_filebuf.h). Prints one
# line per fault and exits 1 when there is any; prints nothing and exits 0
# otherwise.
#
# Usage: tools/check_layers.sh [source-root]   (default: the src/ beside tools/)
#        tools/check_layers.sh --graph [source-root]
# With --graph it prints the include graph of the engine's folders instead, one
# "from to" line per pair of folders that an include joins (pipe it into tsort,
# which reports any loop).
set -euo pipefail

graph=0
if [ "${1:-}" = "--graph" ]; then
    graph=1
    shift
fi
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)/src"}
if [ ! -d "$root" ]; then
    echo "check_layers: no source folder $root" >&2
    exit 2
fi
root=$(cd "$root" && pwd)

if [ "$graph" -eq 1 ]; then
    folders=$(cd "$root" && find . -mindepth 1 -maxdepth 1 -type d -printf '%f ')
    find "$root" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -print0 |
        LC_ALL=C sort -z | xargs -0 -r awk -v root="$root/" -v folders="$folders" '
BEGIN { n = split(folders, names, " "); for (i = 1; i <= n; ++i) folder[names[i]] = 1 }
FNR == 1 { from = substr(FILENAME, length(root) + 1); sub(/\/.*/, "", from) }
/^[ \t]*#[ \t]*include[ \t]*["<][a-z_]+\// {
    to = $0; sub(/^[ \t]*#[ \t]*include[ \t]*["<]/, "", to); sub(/\/.*/, "", to)
    if (from != "grouping" && to != from && to != "grouping" && (to in folder))
        print from, to
}' | LC_ALL=C sort -u
    exit 0
fi

# The static member functions of the run settings that the analyses may call
# through the settings they are given: the run's shared progress. Every other
# static of the settings (the input file of the run list above all) belongs
# to the run-list loop and the project run.
progress_statics="set_to_do_work work_to_do set_work_done inc_work_done work_done set_message print_message print_info"

status=0
# The names go between null bytes: the path of the tree may hold blanks.
find "$root" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -print0 | LC_ALL=C sort -z |
    xargs -0 -r awk -v root="$root/" -v progress="$progress_statics" '
# The floors, lowest first, and the layers of the analysis floor, lowest
# first. A folder stands on one floor (and, on the analysis floor, in one
# layer); folders of one floor or layer never include each other.
function floor_of(p,    d) {
    d = folder_of(p)
    if (d == "foundation") return 1
    if (d == "datamodel" || d == "runenv") return 2
    if (d == "projectfiles") return 3
    if (d in layer) return 4
    if (d == "project") return 5
    if (d == "driver") return 6
    if (d == "grouping") return 9
    return 0
}
function layer_of(p,    d) {
    d = folder_of(p)
    return (d in layer) ? layer[d] : 0
}
function folder_of(p,    d) {
    d = p; sub(/\/.*/, "", d)
    return d
}
function fault(msg) {
    print "src/" rel ":" FNR ": " msg
    faults++
}
BEGIN {
    name[1] = "foundation"; name[2] = "datamodel and runenv"; name[3] = "project files"
    name[4] = "analyses"; name[5] = "project"; name[6] = "driver"; name[9] = "grouping"
    # The analysis layers.
    layer["population"] = 1; layer["coalescent"] = 1; layer["phase"] = 1; layer["network"] = 1
    layer["popgen"] = 2
    layer["expansion"] = 3
    layer["datatypes"] = 4
    layer["samples"] = 5
    layer["differentiation"] = 6
    layer["amova"] = 7; layer["summary"] = 7; layer["translate"] = 7; layer["selection"] = 7
    lname[1] = "sample kernels"; lname[2] = "statistics"; lname[3] = "expansion fits"
    lname[4] = "data types"; lname[5] = "sample collection"; lname[6] = "tests between samples"
    lname[7] = "analyses over collections"
    n = split("algorithm any array atomic barrier bit bitset charconv chrono codecvt compare " \
        "complex concepts condition_variable coroutine deque exception execution expected " \
        "filesystem format forward_list fstream functional future initializer_list iomanip ios " \
        "iosfwd iostream istream iterator latch limits list locale map memory memory_resource " \
        "mutex new numbers numeric optional ostream queue random ranges ratio regex " \
        "scoped_allocator semaphore set shared_mutex source_location span sstream stack " \
        "stdexcept stop_token streambuf string string_view syncstream system_error thread tuple " \
        "type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant " \
        "vector version cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath " \
        "csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar " \
        "cwctype assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h " \
        "setjmp.h signal.h stdarg.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h " \
        "wchar.h wctype.h", list, " ")
    for (i = 1; i <= n; i++) std[list[i]] = 1
    # The layer of the driver over the system also takes the file buffer of
    # the standard library on a descriptor (ext/stdio_filebuf.h), through
    # which it writes the files it creates.
    n = split("fcntl.h poll.h signal.h spawn.h sys/file.h sys/stat.h sys/syscall.h sys/types.h " \
        "sys/wait.h unistd.h ext/stdio_filebuf.h", list, " ")
    for (i = 1; i <= n; i++) posix[list[i]] = 1
    W = "(^|[^A-Za-z0-9_])"
    E_ = "([^A-Za-z0-9_]|$)"
    # The statics of the run settings that the analyses may not call, read
    # from the settings header: all but the progress ones.
    n = split(progress, list, " ")
    for (i = 1; i <= n; i++) allowed[list[i]] = 1
    forbidden = ""
    header = root "runenv/settings.h"
    while ((getline line < header) > 0) {
        if (line ~ /^[ \t]*static[^(;=]*[ \t&*][A-Za-z_][A-Za-z0-9_]*\(/) {
            f = line; sub(/\(.*/, "", f); sub(/.*[ \t&*]/, "", f)
            if (!(f in allowed)) forbidden = forbidden (forbidden == "" ? "" : "|") f
        }
    }
    close(header)
}
FNR == 1 {
    rel = substr(FILENAME, length(root) + 1)
    dir = rel; sub(/\/[^\/]*$/, "", dir)
    floor = floor_of(rel)
    if (floor == 0) fault("lies in no floor; put it in a folder of a floor (see DEVELOPING.md)")
}
floor == 0 { next }
/^[ \t]*#[ \t]*include[ \t]*</ {
    h = $0; sub(/^[ \t]*#[ \t]*include[ \t]*</, "", h); sub(/>.*/, "", h)
    if (floor == 9) {
        if (!(h in std) && !(rel == "grouping/platform.cpp" && h in posix))
            fault("includes <" h ">: the grouping driver uses only its own headers and the C++ standard library")
    } else if (h ~ /\// && floor_of(h) != 0) {
        fault("includes <" h ">: a header of the project is included in double quotes, so that its floor is checked")
    }
    next
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
    q = $0; sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", q); sub(/".*/, "", q)
    target = (q ~ /\//) ? q : dir "/" q
    if (floor == 9) {
        if (target !~ /^grouping\// || target ~ /\.\./)
            fault("includes \"" q "\": the grouping driver includes only headers of src/grouping and the C++ standard library")
        next
    }
    t = floor_of(target)
    if (t == 0 || t == 9) {
        fault("includes \"" q "\", which lies outside the engine floors")
    } else if (t > floor) {
        fault("includes \"" q "\" (" name[t] ") from the " name[floor] " floor: an include may not go up a floor")
    } else if (t == floor && folder_of(target) != folder_of(rel)) {
        if (floor != 4) {
            fault("includes \"" q "\" (" folder_of(target) ") from " folder_of(rel) ", beside it on the " name[floor] " floor: an include may not go sideways")
        } else if (layer_of(target) > layer_of(rel)) {
            fault("includes \"" q "\" (" lname[layer_of(target)] ") from the " lname[layer_of(rel)] " layer: an include may not go up a layer")
        } else if (layer_of(target) == layer_of(rel)) {
            fault("includes \"" q "\" (" folder_of(target) ") from " folder_of(rel) ", beside it in the " lname[layer_of(rel)] " layer: an include may not go sideways")
        }
    }
    next
}
# What the analyses never name: the driver globals and the settings statics;
# they get the run settings, project parts, result stream and log as parameters.
floor == 4 && ($0 ~ W "(PPP|proj_file|set_file|run_file|input_file|num_proj_done)" E_ || $0 ~ W "settings::") {
    fault("an analysis names a driver global or a settings static (take it as a parameter): " $0)
    next
}
# Nor do they call those statics through an instance of the settings.
floor == 4 && forbidden != "" && $0 ~ "(\\.|->)[ \t]*(" forbidden ")[ \t]*\\(" {
    fault("an analysis calls a static of the settings through an instance (take it as a parameter): " $0)
}
# Engine code reports through E.report (named message codes) and writes the
# log through engine_log(); only the reporter itself uses the raw forms.
floor != 9 && rel != "foundation/errors.cpp" && rel != "foundation/errors.h" &&
    ($0 ~ W "E\\.error\\(" || $0 ~ /\*_AOS_/ || $0 ~ /_AOS_ *[!=]= *nullptr/) {
    fault("report through E.report and write the log through engine_log(): " $0)
}
END { exit faults > 0 ? 1 : 0 }
' || status=1

if [ "$status" -ne 0 ]; then
    echo "check_layers: the floors of the source tree are broken (see DEVELOPING.md, \"Floors\")" >&2
fi
exit "$status"
