#!/usr/bin/env bash
# Checks that every C++ source of src/, tests/ and bench/ is formatted as the
# repository's .clang-format says. Prints the files that differ and exits 1;
# exits 0 when all are formatted. Without any clang-format on the machine it
# says so and exits 0 (.ci/run installs it, so CI always checks).
#
# Usage: tools/check_format.sh        (tools/check_format.sh --fix formats in place)
set -euo pipefail
cd "$(dirname "$0")/.."

tool=""
for candidate in clang-format clang-format-19 clang-format-18 clang-format-17 clang-format-16 \
    clang-format-15 clang-format-14; do
    if command -v "$candidate" >/dev/null 2>&1; then
        tool=$candidate
        break
    fi
done
if [ -z "$tool" ]; then
    echo "check_format: clang-format is not installed; formatting not checked"
    exit 0
fi

files=$(find src tests bench -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | LC_ALL=C sort)
[ -n "$files" ] || exit 0
if [ "${1:-}" = "--fix" ]; then
    # shellcheck disable=SC2086
    "$tool" -i $files
    exit 0
fi
# One run over all files; each unformatted place is one "file:line:col: error".
# shellcheck disable=SC2086
if out=$("$tool" --dry-run --Werror $files 2>&1); then
    exit 0
fi
echo "check_format: not formatted as .clang-format says (run tools/check_format.sh --fix):"
printf '%s\n' "$out" | sed -n 's/^\([^: ]*\):[0-9]*:[0-9]*: error.*/  \1/p' | LC_ALL=C sort -u
exit 1
