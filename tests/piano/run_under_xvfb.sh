#!/bin/sh
# Runs a test program on a private X server, so that Qt's X11 platform delivers key events
# with native scan codes. Exit code 77 (skipped) when no Xvfb is installed.
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb not installed: skipped"; exit 77; }
tmp=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
i=0
while [ ! -s "$tmp/display" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
if [ ! -s "$tmp/display" ]; then
  kill "$xvfb" 2>/dev/null; cat "$tmp/xvfb.log"; rm -rf "$tmp"; exit 1
fi
DISPLAY=":$(head -n1 "$tmp/display")" QT_QPA_PLATFORM=xcb "$@"
rc=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$tmp"
exit $rc
