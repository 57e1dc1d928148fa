#!/usr/bin/env bash
# Tries the two commands of the README on a minimal Debian 12 made from nothing: debootstrap
# --variant=minbase bookworm (no systemd running, no sudo, no git), entered through a private
# mount and PID namespace with a /dev of its own, with nothing but `make` added.
#
#   tools/bare-debian.sh [--user | --package] [--jobs N] ROOT REPO [BRANCH]
#
#   ROOT      folder for the systems: ROOT/minbase is made once and kept untouched, each run
#             works in a fresh copy ROOT/run-MODE (replaced at the next run of that mode)
#   REPO      the git repository to clone (a path or an address); BRANCH: its HEAD if not given
#   (default) mode ci: `CI=true bash .ci/run` as root
#   --user    mode user: `make test` as a user "tester" who may use sudo (sudo is installed)
#   --package mode package: only build-essential, dpkg-dev and the package's Build-Depends,
#             then `dpkg-buildpackage -us -uc -b`, lintian on the package, and the package
#             installed with apt-get and started once
#   --jobs N  JOBS for make, parallel= for dpkg-buildpackage (default: the processors)
#
# Needs root on the host (debootstrap, mknod, unshare), debootstrap and git. The log of the
# run is ROOT/run-MODE.log; the exit status is the run's. Nothing of the host's /dev is used:
# the system gets null, zero, full, random, urandom, tty and ptmx, a devpts, a tmpfs /dev/shm
# and a tmpfs /run.
set -euo pipefail

mode=ci
jobs=$(nproc)
while [ $# -gt 0 ]; do
  case $1 in
  --user) mode=user ;;
  --package) mode=package ;;
  --jobs) jobs=$2; shift ;;
  -h | --help) sed -n '2,22p' "$0"; exit 0 ;;
  -*) echo "unknown option $1" >&2; exit 2 ;;
  *) break ;;
  esac
  shift
done
[ $# -ge 2 ] || { sed -n '2,22p' "$0" >&2; exit 2; }
root=$(realpath -m "$1")
repo=$2
branch=${3:-}
[ "$(id -u)" = 0 ] || { echo "bare-debian.sh must run as root" >&2; exit 2; }
for tool in debootstrap git unshare mknod chroot; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

# The Debian mirror the host's apt uses: the first one that serves bookworm itself.
mirror() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" { sub(/^\[[^]]*\] */, "", $0); n = split($0, w, " ");
           if (w[3] == "bookworm") { print w[2]; exit } }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822 stanzas, separated by empty lines.
    awk 'BEGIN { RS = ""; FS = "\n" }
         { uris = ""; suites = ""; types = "";
           for (i = 1; i <= NF; i++) {
             if ($i ~ /^URIs:/) { uris = $i; sub(/^URIs: */, "", uris) }
             if ($i ~ /^Suites:/) { suites = " " $i " " }
             if ($i ~ /^Types:/) { types = $i } }
           if (types ~ /deb( |$)/ && suites ~ / bookworm / && uris != "") {
             split(uris, u, " "); print u[1]; exit } }' "$f"
  done
}
mirror=$(mirror | head -n 1)
[ -n "$mirror" ] || { echo "no bookworm mirror in /etc/apt/sources.list(.d)" >&2; exit 2; }

mkdir -p "$root"
log=$root/run-$mode.log
: >"$log"
say() { echo "[$(date +%T)] $*" | tee -a "$log"; }
t0=$(date +%s)
step_start=$t0
step() {
  local now
  now=$(date +%s)
  say "$* ($((now - step_start)) s since the last step, $((now - t0)) s in all)"
  step_start=$now
}

base=$root/minbase
if [ ! -f "$base/etc/debian_version" ] || [ ! -f "$base/.complete" ]; then
  rm -rf "$base"
  say "debootstrap --variant=minbase bookworm $base $mirror"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >>"$log" 2>&1
  touch "$base/.complete"
  step "minimal system made"
fi
sys=$root/run-$mode
rm -rf "$sys"
cp -a "$base" "$sys"
rm -f "$sys/.complete"
# Name resolution for apt; nothing else of the host's configuration.
cp -L /etc/resolv.conf "$sys/etc/resolv.conf"
step "fresh copy of the minimal system in $sys"

if [ $mode = user ]; then home=/home/tester; else home=/root; fi
mkdir -p "$sys$home"
git clone --quiet ${branch:+--branch "$branch"} -- "$repo" "$sys$home/zan"
say "cloned $repo ${branch:-(HEAD)} at $(git -C "$sys$home/zan" log -1 --format='%h %s' | cut -c1-100)"

case $mode in
user)
  inner='set -e
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq make sudo >/dev/null
useradd --create-home --shell /bin/bash tester 2>/dev/null || true
echo "tester ALL=(ALL) NOPASSWD: ALL" >/etc/sudoers.d/tester
chmod 440 /etc/sudoers.d/tester
chown -R tester:tester /home/tester
echo "== make test as tester ($(date +%T))"
cd /home/tester/zan
exec sudo -u tester -H env JOBS='"$jobs"' make test' ;;
package)
  # apt-get satisfy reads the Build-Depends field as it stands, versions and alternatives.
  inner='set -e
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends build-essential dpkg-dev >/dev/null
cd /root/zan
deps=$(sed -n "/^Build-Depends:/,/^[^ ]/p" debian/control | sed "1s/^Build-Depends://; /^[A-Z]/d" |
  tr "\n" " " | sed "s/, *$//")
echo "== apt-get satisfy $deps ($(date +%T))"
apt-get satisfy -y -qq --no-install-recommends "$deps" >/dev/null
dpkg-checkbuilddeps
echo "== dpkg-buildpackage -us -uc -b ($(date +%T))"
DEB_BUILD_OPTIONS=parallel='"$jobs"' dpkg-buildpackage -us -uc -b
echo "== lintian ($(date +%T))"
apt-get install -y -qq --no-install-recommends lintian >/dev/null
deb=$(ls ../zan-quintenzirkel_*.deb)
lintian --display-info --tag-display-limit 0 "$deb" | tee /tmp/lintian.out
! grep -q "^[EW]: " /tmp/lintian.out
echo "== apt-get install $deb ($(date +%T))"
apt-get install -y -qq "$PWD/$deb" >/dev/null
dpkg -L zan-quintenzirkel
mkdir -p /tmp/try && cd /tmp/try
set +e
HOME=/tmp/try QT_QPA_PLATFORM=offscreen timeout 5 zan-quintenzirkel
rc=$?
set -e
echo "the installed program ran for 5 s (timeout: status $rc)"
[ $rc = 124 ]
echo "package: all done"' ;;
*)
  inner='set -e
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq make >/dev/null
echo "== CI=true bash .ci/run as root ($(date +%T))"
cd /root/zan
exec env CI=true JOBS='"$jobs"' bash .ci/run' ;;
esac

# Inside the new namespaces: mounts of the system's own, then the run under chroot with a
# clean environment. The PID namespace ends every process of the run with it.
enter='set -e
sys=$1; home=$2; inner=$3
mount --make-rprivate /
mount -t proc proc "$sys/proc"
mount -t tmpfs -o mode=755,nosuid tmpfs "$sys/dev"
mknod -m 666 "$sys/dev/null" c 1 3
mknod -m 666 "$sys/dev/zero" c 1 5
mknod -m 666 "$sys/dev/full" c 1 7
mknod -m 666 "$sys/dev/random" c 1 8
mknod -m 666 "$sys/dev/urandom" c 1 9
mknod -m 666 "$sys/dev/tty" c 5 0
mknod -m 666 "$sys/dev/ptmx" c 5 2
mkdir -m 755 "$sys/dev/pts" "$sys/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$sys/dev/pts"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$sys/dev/shm"
mount -t tmpfs -o mode=755,nosuid,nodev tmpfs "$sys/run"
ln -s /proc/self/fd "$sys/dev/fd"
ln -s /proc/self/fd/0 "$sys/dev/stdin"
ln -s /proc/self/fd/1 "$sys/dev/stdout"
ln -s /proc/self/fd/2 "$sys/dev/stderr"
exec chroot "$sys" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME="$home" USER=root LOGNAME=root SHELL=/bin/bash TERM=dumb /bin/bash -c "$inner"'
say "entering the system (unshare -m -p -f), mode $mode"
set +e
unshare -m -p -f bash -c "$enter" enter "$sys" "$home" "$inner" >>"$log" 2>&1 </dev/null
status=$?
set -e
step "run ended with exit status $status"
grep -E '^[0-9]+% tests passed|tests failed out of|^lint: |\(Failed\)|\(Timeout\)|^[EW]: |^package: ' "$log" || true
exit $status
