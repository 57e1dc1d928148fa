#!/usr/bin/env bash
# Runs a command under a private userspace PulseAudio server with a null sink "t" at 48 kHz,
# so audio timing can be measured without touching the desktop's sound server.
#   bench/private_pulse.sh COMMAND [ARGS...]
set -euo pipefail
command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed" >&2; exit 77; }
base=$(mktemp -d /tmp/zan-pulse.XXXXXX)
export HOME=$base/home XDG_RUNTIME_DIR=$base/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
pulseaudio --daemonize=no --exit-idle-time=-1 -n --disallow-exit --use-pid-file=false \
  --load="module-null-sink sink_name=t norewinds=1 rate=48000" \
  --load="module-native-protocol-unix auth-anonymous=1" >"$base/pulse.log" 2>&1 &
pid=$!
cleanup() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$base"; }
trap cleanup EXIT
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.05
done
pactl info >/dev/null 2>&1 || { echo "private PulseAudio did not start" >&2; cat "$base/pulse.log" >&2; exit 1; }
"$@"
