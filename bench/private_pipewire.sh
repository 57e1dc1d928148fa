#!/usr/bin/env bash
# Runs a command under a private userspace PipeWire server (with its session manager and
# PulseAudio layer, on a session bus of their own) with a null sink "t" at 48 kHz, so the
# native stream can be timed without touching the desktop's sound server. The PulseAudio
# layer lets the same recorder read the sink's monitor.
#   bench/private_pipewire.sh COMMAND [ARGS...]
set -euo pipefail
for program in pipewire wireplumber pipewire-pulse dbus-daemon pactl; do
  command -v "$program" >/dev/null || { echo "$program is not installed" >&2; exit 77; }
done
base=$(mktemp -d /tmp/zan-pipewire.XXXXXX)
export HOME=$base/home XDG_RUNTIME_DIR=$base/run XDG_CONFIG_HOME=$base/config
export PIPEWIRE_RUNTIME_DIR=$XDG_RUNTIME_DIR PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
unset PIPEWIRE_REMOTE
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d"
chmod 700 "$XDG_RUNTIME_DIR"
# The rigs' WirePlumber configuration (it runs without systemd-logind too).
cp -r "$(dirname "$0")/../tests/common/wireplumber" "$XDG_CONFIG_HOME/"
cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/10-null-sink.conf" <<'EOF'
context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = t
             media.class = Audio/Sink audio.rate = 48000 audio.position = [ FL FR ] } }
]
EOF
pids=()
cleanup() {
  # The session manager and the PulseAudio layer first, the server last, the bus after.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$base"
}
trap cleanup EXIT
{ read -r address; read -r buspid; } < <(dbus-daemon --session --fork --print-address=1 \
  --print-pid=1 --nopidfile)
export DBUS_SESSION_BUS_ADDRESS=$address
pids+=("$buspid")
pipewire >"$base/pipewire.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.02; done
wireplumber >"$base/wireplumber.log" 2>&1 &
pids+=($!)
pipewire-pulse >"$base/pipewire-pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 150); do
  pactl list short sinks 2>/dev/null | grep -q "	t	" && break
  sleep 0.05
done
pactl list short sinks 2>/dev/null | grep -q "	t	" ||
  { echo "private PipeWire did not start" >&2; cat "$base"/*.log >&2; exit 1; }
"$@"
