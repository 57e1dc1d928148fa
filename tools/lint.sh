#!/usr/bin/env bash
# The house rules as one check that fails on any finding: formatting (clang-format), the
# bugprone/performance/analyzer checks of .clang-tidy on src/, and pyflakes on the Python rig.
# Usage: tools/lint.sh [build-dir]   (the build directory holds compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0

# The files to check: git's list where this is a checkout and git is installed, else every
# matching file of the tree outside build directories (a directory holding a CMakeCache.txt,
# build*, obj-* of dpkg-buildpackage, debian/ with its staging folders). A check that finds no
# files fails: it would report "clean" having checked nothing.
sources() {
  if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files "${@/#/*.}"
  else
    local names=() ext
    for ext in "$@"; do names+=(-o -name "*.$ext"); done
    find . \( -name .git -o -name 'build*' -o -name 'obj-*' -o -path ./debian \
      -o -exec test -e '{}/CMakeCache.txt' \; \) -prune \
      -o -type f \( "${names[@]:1}" \) -print | sed 's|^\./||' | sort
  fi
}
none() { echo "$1: no files to check"; status=1; }

echo "== clang-format"
mapfile -t cxx < <(sources cpp h)
echo "${#cxx[@]} files"
if [ ${#cxx[@]} -eq 0 ]; then none clang-format; else
  clang-format --dry-run --Werror "${cxx[@]}" || status=1
fi

echo "== clang-tidy"
# run-clang-tidy takes regular expressions of file paths; only our own sources are checked.
# Its exit status counts the false findings below too: the findings are read from its output,
# where a source that does not compile shows as an error as well.
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json"; exit 1; }
out=$(run-clang-tidy -quiet -p "$build" -j "$(nproc)" "$PWD/src/" 2>&1) || true
out=$(sed "s/\x1b\[[0-9;]*m//g" <<<"$out")
# run-clang-tidy names each file it checks.
checked=$(grep -c "^clang-tidy.* $PWD/src/" <<<"$out" || true)
echo "$checked files"
[ "$checked" -gt 0 ] || none clang-tidy
# False finding, silenced by its place: a queued call or single-shot timer hands its slot object
# to Qt, which deletes it after the call; the analyzer cannot follow it into Qt and reports a
# leak inside Qt's own headers. Nothing else in Qt's headers is skipped.
qt_slot_object='/qt6/QtCore/(qobjectdefs|qtimer)\.h:[0-9]+:[0-9]+: (warning|error): Potential memory leak'
if grep -E '(warning|error): ' <<<"$out" | grep -v 'warnings generated' | grep -Ev "$qt_slot_object" |
  sort -u | grep .; then status=1; fi

echo "== pyflakes"
mapfile -t py < <(sources py)
echo "${#py[@]} files"
# With no file named pyflakes reads its standard input.
if [ ${#py[@]} -eq 0 ]; then none pyflakes; else pyflakes3 "${py[@]}" || status=1; fi

[ $status -eq 0 ] && echo "lint: clean" || echo "lint: findings or nothing checked, see above"
exit $status
