#!/usr/bin/env bash
# Checks the floors of the source tree (see README, "Floors"): no include goes
# up a floor, the analyses never reach for the driver's globals or the
# settings statics, engine code reports through E.report and writes to the log
# through engine_log(), and the grouping driver includes nothing but its own
# headers and the C++ standard library (its one layer over the operating
# system, src/grouping/platform.cpp, may also include the POSIX headers of
# processes and files, and those of waiting on a process descriptor: poll.h
# and sys/syscall.h). Prints one line per fault and exits 1 when there is
# any; prints nothing and exits 0 otherwise.
#
# Usage: tools/check_layers.sh [source-root]   (default: the src/ beside tools/)
set -euo pipefail

root=${1:-"$(cd "$(dirname "$0")/.." && pwd)/src"}
if [ ! -d "$root" ]; then
    echo "check_layers: no source folder $root" >&2
    exit 2
fi
root=$(cd "$root" && pwd)

status=0
find "$root" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) | LC_ALL=C sort |
    xargs -r awk -v root="$root/" '
# The floors, lowest first. runenv/errors is the ground floor of the engine
# and shares the foundation floor. The project object (src/project/project*)
# owns and runs the analyses, so it stands above them; the other files of
# src/project/ (section writers, generated project files) stand below them.
function floor_of(p) {
    if (p == "runenv/errors.h" || p == "runenv/errors.cpp" || p == "runenv/messages.inc") return 1
    if (p ~ /^foundation\//) return 1
    if (p ~ /^datamodel\//) return 2
    if (p ~ /^runenv\//) return 3
    if (p ~ /^project\/project/) return 6
    if (p ~ /^project\//) return 4
    if (p ~ /^(samples|popgen|datatypes|amova|summary|phase|differentiation|demography|translate)\//) return 5
    if (p ~ /^driver\//) return 7
    if (p ~ /^grouping\//) return 9
    return 0
}
function fault(msg) {
    print "src/" rel ":" FNR ": " msg
    faults++
}
BEGIN {
    name[1] = "foundation"; name[2] = "datamodel"; name[3] = "runenv"; name[4] = "project files"
    name[5] = "analyses"; name[6] = "project"; name[7] = "driver"; name[9] = "grouping"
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
    n = split("fcntl.h poll.h signal.h spawn.h sys/stat.h sys/syscall.h sys/types.h sys/wait.h " \
        "unistd.h", list, " ")
    for (i = 1; i <= n; i++) posix[list[i]] = 1
    W = "(^|[^A-Za-z0-9_])"
    E_ = "([^A-Za-z0-9_]|$)"
}
FNR == 1 {
    rel = substr(FILENAME, length(root) + 1)
    dir = rel; sub(/\/[^\/]*$/, "", dir)
    floor = floor_of(rel)
    if (floor == 0) fault("lies in no floor; put it in a subsystem folder (see README)")
}
floor == 0 { next }
/^[ \t]*#[ \t]*include[ \t]*</ {
    h = $0; sub(/^[ \t]*#[ \t]*include[ \t]*</, "", h); sub(/>.*/, "", h)
    if (floor == 9 && !(h in std) && !(rel == "grouping/platform.cpp" && h in posix))
        fault("includes <" h ">: the grouping driver uses only its own headers and the C++ standard library")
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
    if (t == 0 || t == 9)
        fault("includes \"" q "\", which lies outside the engine floors")
    else if (t > floor)
        fault("includes \"" q "\" (" name[t] ") from the " name[floor] " floor: an include may not go up a floor")
    next
}
# What the analyses never name: the driver globals and the settings statics;
# they get the run settings, project parts, result stream and log as parameters.
floor == 5 && ($0 ~ W "(PPP|proj_file|set_file|run_file|input_file|num_proj_done)" E_ || $0 ~ W "settings::") {
    fault("an analysis names a driver global or a settings static (take it as a parameter): " $0)
}
# Engine code reports through E.report (named message codes) and writes the
# log through engine_log(); only the reporter itself uses the raw forms.
floor != 9 && rel != "runenv/errors.cpp" && rel != "runenv/errors.h" &&
    ($0 ~ W "E\\.error\\(" || $0 ~ /\*_AOS_/ || $0 ~ /_AOS_ *[!=]= *nullptr/) {
    fault("report through E.report and write the log through engine_log(): " $0)
}
END { exit faults > 0 ? 1 : 0 }
' || status=1

if [ "$status" -ne 0 ]; then
    echo "check_layers: the floors of the source tree are broken (see README, \"Floors\")" >&2
fi
exit "$status"
