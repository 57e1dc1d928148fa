#!/usr/bin/env bash
# Runs every benchmark. $1 is the build directory.
set -uo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
status=0
trap 'exit $status' EXIT
# The offscreen platform warns about every window it cannot raise; that is not a result.
exec 2> >(grep --line-buffered -v 'This plugin does not support' >&2)

echo "== MIDI output (under a private PulseAudio server) =="
"$here/private_pulse.sh" "$build/bench/midi_bench" || status=1

echo "== Own stream on PulseAudio: send to sound while playing / after a pause, gaps under load =="
"$here/private_pulse.sh" "$build/bench/audio_bench" || status=1
echo "== Own stream on PipeWire (native): the same =="
"$here/private_pipewire.sh" "$build/bench/audio_bench" || status=1

# As on a stock desktop: no real-time rights for the program (no CAP_SYS_NICE,
# RLIMIT_RTPRIO 0), the machine cut to two cores and every one of them kept busy.
norealtime=(prlimit --rtprio=0:0 setpriv --bounding-set=-sys_nice --inh-caps=-sys_nice)
echo "== Own stream on two busy cores without real-time rights: PulseAudio, PipeWire =="
taskset -c 0,1 "$here/private_pulse.sh" "${norealtime[@]}" "$build/bench/audio_bench" \
  --presses 10 --runs 1 || status=1
taskset -c 0,1 "$here/private_pipewire.sh" "${norealtime[@]}" "$build/bench/audio_bench" \
  --presses 10 --runs 1 || status=1

echo "== MIDI input: parsing and hand-over to the receiving thread =="
"$build/bench/midi_input_bench" || status=1

echo "== Piano window played from the MIDI input (offline synthesizer) =="
ZAN_AUDIO=none QT_QPA_PLATFORM=offscreen "$build/bench/piano_input_bench" || status=1

echo "== Piano window: offline synthesizer =="
ZAN_AUDIO=none QT_QPA_PLATFORM=offscreen "$build/bench/piano_bench" || status=1
echo "== Piano window (under a private PulseAudio server) =="
env -u ZAN_AUDIO QT_QPA_PLATFORM=offscreen "$here/private_pulse.sh" "$build/bench/piano_bench" || status=1

echo "== Whole program (private Xvfb, session bus, PulseAudio null sink) =="
/usr/bin/python3 "$here/e2e/bench_e2e.py" "$build/zan-quintenzirkel" "${ZAN_BENCH_RUNS:-15}" || status=1

echo "== Whole program: resident memory over a piano session =="
/usr/bin/python3 "$here/e2e/memory_bench.py" "$build/zan-quintenzirkel" "${ZAN_MEMORY_RUNS:-5}" \
  "${ZAN_MEMORY_OPENINGS:-200}" || status=1

echo "== Whole program: MIDI keyboard (private JACK server) beside the computer keyboard =="
/usr/bin/python3 "$here/e2e/bench_midi_input.py" "$build/zan-quintenzirkel" \
  "$build/tests/e2e/zan-e2e-midi-source" "${ZAN_BENCH_RUNS:-20}" || status=1

echo "== Whole program while nothing sounds (PulseAudio, PipeWire) =="
/usr/bin/python3 "$here/e2e/bench_idle.py" "$build/zan-quintenzirkel" 30 3 || status=1
