#!/usr/bin/env bash
# Runs every benchmark. $1 is the build directory.
set -uo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
status=0
trap 'exit $status' EXIT

echo "== MIDI output (under a private PulseAudio server) =="
"$here/private_pulse.sh" "$build/bench/midi_bench" || status=1

echo "== Piano window: offline synthesizer =="
ZAN_AUDIO=none QT_QPA_PLATFORM=offscreen "$build/bench/piano_bench" || status=1
echo "== Piano window (under a private PulseAudio server) =="
env -u ZAN_AUDIO QT_QPA_PLATFORM=offscreen "$here/private_pulse.sh" "$build/bench/piano_bench" || status=1

echo "== Whole program (private Xvfb, session bus, PulseAudio null sink) =="
/usr/bin/python3 "$here/e2e/bench_e2e.py" "$build/zan-quintenzirkel" "${ZAN_BENCH_RUNS:-15}" || status=1
