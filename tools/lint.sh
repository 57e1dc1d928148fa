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
if ! out=$(run-clang-tidy -quiet -p "$build" -j "$(nproc)" "$PWD/src/" 2>&1); then status=1; fi
out=$(sed "s/\x1b\[[0-9;]*m//g" <<<"$out")
if grep -E '(warning|error): ' <<<"$out" | grep -v 'warnings generated' | sort -u; then status=1; fi

echo "== pyflakes"
mapfile -t py < <(git ls-files '*.py')
pyflakes3 "${py[@]}" || status=1

[ $status -eq 0 ] && echo "lint: clean" || echo "lint: findings above"
exit $status
