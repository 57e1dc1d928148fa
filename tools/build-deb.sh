#!/usr/bin/env bash
# Builds the Debian package from a copy of this tree, as dpkg-buildpackage does on a Debian
# machine with the build dependencies installed (tools/install-deps.sh installs them):
#
#   tools/build-deb.sh OUTDIR [JOBS]
#
# The tree (without .git and build directories) is copied to OUTDIR/src, built there with
# `dpkg-buildpackage -us -uc -b`, which runs the window-free tests, and the packages land in
# OUTDIR. The copy keeps this tree free of debhelper's files and the package free of any
# build left in the tree. Prints the path of the package.
set -euo pipefail
[ $# -ge 1 ] || { sed -n '2,10p' "$0" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
jobs=${2:-$(nproc)}
case $out/ in "$here"/build*/* | "$here"/obj-*/* | /tmp/*) ;;
"$here"/*) echo "OUTDIR must be outside the tree or in a build directory" >&2; exit 2 ;;
esac
rm -rf "$out"
mkdir -p "$out/src"
tar -C "$here" --anchored --exclude=./.git --exclude='./build*' --exclude='./obj-*' \
  --exclude=./debian/.debhelper --exclude=./debian/tmp --exclude=./debian/files \
  --exclude='./debian/*.substvars' --exclude='./debian/*debhelper*' \
  --exclude="./debian/$(sed -n 's/^Package: *//p' "$here/debian/control" | head -n 1)" \
  -cf - . | tar -C "$out/src" -xf -
cd "$out/src"
dpkg-buildpackage -us -uc -b -j"$jobs" >"$out/build.log" 2>&1 || {
  tail -n 60 "$out/build.log" >&2
  echo "dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
}
package=$(sed -n 's/^Package: *//p' debian/control | head -n 1)
version=$(dpkg-parsechangelog -S Version)
deb=$out/${package}_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
[ -f "$deb" ] || { echo "no $deb after the build" >&2; exit 1; }
echo "$deb"
