#!/usr/bin/env bash
# The house rules as one check that fails on any finding: formatting (clang-format), the
# bugprone/performance/analyzer checks of .clang-tidy on src/, and pyflakes on the Python rig.
# Usage: tools/lint.sh [build-dir]   (the build directory holds compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0

echo "== clang-format"
mapfile -t cxx < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${cxx[@]}" || status=1

echo "== clang-tidy"
# run-clang-tidy takes regular expressions of file paths; only our own sources are checked.
# Its exit status counts the false findings below too: the findings are read from its output,
# where a source that does not compile shows as an error as well.
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json"; exit 1; }
out=$(run-clang-tidy -quiet -p "$build" -j "$(nproc)" "$PWD/src/" 2>&1) || true
out=$(sed "s/\x1b\[[0-9;]*m//g" <<<"$out")
# False finding, silenced by its place: a queued call or single-shot timer hands its slot object
# to Qt, which deletes it after the call; the analyzer cannot follow it into Qt and reports a
# leak inside Qt's own headers. Nothing else in Qt's headers is skipped.
qt_slot_object='/qt6/QtCore/(qobjectdefs|qtimer)\.h:[0-9]+:[0-9]+: (warning|error): Potential memory leak'
if grep -E '(warning|error): ' <<<"$out" | grep -v 'warnings generated' | grep -Ev "$qt_slot_object" |
  sort -u | grep .; then status=1; fi

echo "== pyflakes"
mapfile -t py < <(git ls-files '*.py')
pyflakes3 "${py[@]}" || status=1

[ $status -eq 0 ] && echo "lint: clean" || echo "lint: findings above"
exit $status
