#!/usr/bin/env bash
# Tests the check of the developer's map on a small tree: stops that stand
# pass, and a stop whose file or function is gone, or whose name stands only
# in a declaration, a call, a comment or a report's place, is named with the
# map's line.
set -u
here=$(cd "$(dirname "$0")" && pwd)
check="$here/../../tools/check_developing_map.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A small tree: a run loop with a file-local step, a class with members
# defined out of the class and in it, a namespace of its own, an alias.
tree="$work/tree"
mkdir -p "$tree/src/driver" "$tree/src/project" "$tree/src/grouping"
cat >"$tree/src/driver/loop.cpp" <<'EOF'
#include "driver/loop.h"
namespace {
constexpr const char* kPlace = "Project::lost()"; // a report's place
// int Project::forgotten() { return 0; }
/* int Project::dropped(int n) {
    return n;
} */
const char* opening() {
    return "{ int Project::quoted() {";
}
char closing() {
    return '}';
}
int step(int n) {
    return n + 1;
}
} // namespace
int declared_only(int n);
int run_list(const char* name) {
    Project::helper(2);
    return step(1);
}
EOF
cat >"$tree/src/project/project.h" <<'EOF'
#pragma once
class Project {
  public:
    Project() : count_{0} {}
    int runnable() const { return count_; }
    int run();
    static void helper(int n);
    struct Pass {
        void go() {}
    };

  private:
    int count_;
};
EOF
cat >"$tree/src/project/project_run.cpp" <<'EOF'
#include <vector>
#include "project/project.h"
int Project::run() {
    std::vector<int> v{1, 2};
    return static_cast<int>(v.size());
}
void Project::helper(int /*n*/) {}
template <class T> struct Box {
    T value();
};
template <class T> T Box<T>::value() {
    return T{};
}
namespace {
class Reader {
  public:
    int read();
};
using R = Reader;
int R::read() {
    return 0;
}
} // namespace
EOF
cat >"$tree/src/grouping/search.cpp" <<'EOF'
namespace grouping {
enum class Outcome { Ran, Failed };
Outcome runGroupSearch(int frontier) {
    return frontier > 0 ? Outcome::Ran : Outcome::Failed;
}
} // namespace grouping
EOF

# expect <name> <status> <text the output must hold> <map text>
expect() {
    local name=$1 want_status=$2 want_text=$3 text=$4
    local out status
    printf '%s\n' "$text" >"$work/map.md"
    out=$(python3 "$check" "$work/map.md" "$tree" 2>&1)
    status=$?
    if [ "$status" -ne "$want_status" ] || [[ "$out" != *"$want_text"* ]]; then
        echo "FAILED: $name (status $status, expected $want_status; output: $out)"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

standing=(
    "a free function:\`src/driver/loop.cpp:run_list\`"
    "a function of the anonymous namespace:\`src/driver/loop.cpp:step\`"
    "a function after braces in a string and a character:\`src/driver/loop.cpp:run_list\`"
    "a member defined out of its class:\`src/project/project_run.cpp:Project::run\`"
    "a static member defined out of its class:\`src/project/project_run.cpp:Project::helper\`"
    "a member defined in its class:\`src/project/project.h:Project::runnable\`"
    "a constructor with initializers in its class:\`src/project/project.h:Project::Project\`"
    "a member of a nested class:\`src/project/project.h:Project::Pass::go\`"
    "a member of a class template:\`src/project/project_run.cpp:Box::value\`"
    "a member defined through an alias:\`src/project/project_run.cpp:Reader::read\`"
    "a function of a namespace:\`src/grouping/search.cpp:runGroupSearch\`"
    "a function named with its namespace:\`src/grouping/search.cpp:grouping::runGroupSearch\`"
)
for row in "${standing[@]}"; do
    name=${row%%:\`*}
    stop=${row#*:}
    expect "stands: $name" 0 "" "- $stop: one line of the road"
done

stale=(
    "a file that is gone|\`src/driver/gone.cpp:run_list\`|stale stop src/driver/gone.cpp:run_list: no such file"
    "a function that is gone|\`src/driver/loop.cpp:run_lists\`|the file defines no run_lists"
    "a function only declared|\`src/driver/loop.cpp:declared_only\`|the file defines no declared_only"
    "a member only declared in the header|\`src/project/project.h:Project::run\`|the file defines no Project::run"
    "a member only called|\`src/driver/loop.cpp:Project::helper\`|the file defines no Project::helper"
    "a member named in a report's place|\`src/driver/loop.cpp:Project::lost\`|the file defines no Project::lost"
    "a member defined in a line comment|\`src/driver/loop.cpp:Project::forgotten\`|the file defines no Project::forgotten"
    "a member defined in a block comment|\`src/driver/loop.cpp:Project::dropped\`|the file defines no Project::dropped"
    "a member defined in a string|\`src/driver/loop.cpp:Project::quoted\`|the file defines no Project::quoted"
    "a member under the wrong class|\`src/project/project_run.cpp:Reader::run\`|the file defines no Reader::run"
    "a member written as a free function|\`src/project/project_run.cpp:run\`|the file defines no run"
    "a function under the wrong namespace|\`src/grouping/search.cpp:engine::runGroupSearch\`|the file defines no engine::runGroupSearch"
)
for row in "${stale[@]}"; do
    IFS='|' read -r name stop want <<<"$row"
    expect "stale: $name" 1 "$want" "- $stop: one line of the road"
done

expect "the map's line is named" 1 "map.md:3: stale stop src/driver/loop.cpp:run_lists" \
    "$(printf '# Road\n\n- `src/driver/loop.cpp:run_lists`\n- `src/driver/loop.cpp:step`')"
expect "every stale stop is named" 1 "2 stale stop(s)" \
    "$(printf -- '- `src/a.cpp:f`\n- `src/driver/loop.cpp:run_list`\n- `src/b.cpp:g`')"
expect "a map without stops fails" 1 "names no stop" "A map that names src/driver/loop.cpp only."

if [ "$failures" -gt 0 ]; then
    echo "$failures check_developing_map test(s) failed"
    exit 1
fi
echo "check_developing_map: all tests passed"
