#!/usr/bin/python3
"""Key-to-sound of the whole program through the built-in synthesizer, a note from a MIDI
keyboard beside a key of the computer keyboard, in one run of the program:

  MIDI key   a note on written by our MIDI keyboard (a JACK client on a private JACK
             server, dummy backend) at the start of its process cycle, to the first sample
             above the noise floor on the PulseAudio null sink
  computer   the key's X event (XTEST, flushed to the X server) to the first sample above
             the noise floor
  MIDI wait  the command handed to the MIDI keyboard to its cycle writing it (the JACK
             period's share, which a keyboard on JACK adds in front of the note), and the
             command handed over to the sound

Both play note 72 (C5: T with channel 1's default octave offset, velocity 100 as the
channel's volume), taking turns, each from silence.

    bench_midi_input.py PROGRAM SOURCE [PRESSES]

SOURCE is the built zan-e2e-midi-source. Medians, minimum and maximum over PRESSES of each."""

import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import audio  # noqa: E402
import midi_rig  # noqa: E402
from bench_e2e import SETTINGS, Bench, _quiet, summary  # noqa: E402
from midi_rig import JackServer, MidiSource  # noqa: E402
from zanrig import RATE, Rig, RigError, poll  # noqa: E402

KEY_T = 28
NOTE = 72
PERIOD = 256  # frames at 48 kHz: 5.3 ms


def start_program(b, program, jack):
    d = tempfile.mkdtemp(prefix="bench-", dir=b.rig.root)
    with open(os.path.join(d, "ZANPiano.ini"), "w", newline="") as f:
        f.write(SETTINGS)
    env = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "0", "QT_ACCESSIBILITY": "0",
           "JACK_DEFAULT_SERVER": jack.name, "JACK_NO_START_SERVER": "1",
           "ZAN_MIDI_IN": "zan-bench-keys"}
    prog = b.rig.start_program(program, workdir=d, extra_env=env)
    prog.t_wall, prog.t_mono = time.time(), time.monotonic()
    return prog


def measure(b, rec, press, release):
    """One press from silence: (time of the event, index of the first sample above the
    noise floor)."""
    poll("silence before the press", lambda: _quiet(rec, 0.15), 5, 0.02)
    noise = rec.samples(rec.count() - int(0.1 * RATE))
    level = max(audio.ONSET_LEVEL, 4 * float(abs(noise).max()))
    t_event, extra = press()
    start = rec.index_at(t_event - 0.05)

    def heard():
        x = rec.samples(start)
        on = audio.onset(x, level)
        return None if on is None else start + on

    onset = poll("sound after the press", heard, 3, 0.002)
    time.sleep(0.05)
    release()
    time.sleep(0.1)
    return t_event, onset, extra


def run(b, program, jack, presses):
    keys = MidiSource(b.rig, jack, "zan-bench-keys")
    prog = start_program(b, program, jack)
    rec = b.rig.recorder(latency_msec=5)
    midi, computer, waits = [], [], []
    try:
        b.to_main(prog)
        b.open_piano(prog)
        poll("the MIDI keyboard connected",
             lambda: "ZAN Midi Piano:in" in jack.connections().get(keys.port, []), 5)
        time.sleep(0.8)  # the stream settles

        def midi_press():
            handed = time.monotonic()
            written = keys.send(f"on {NOTE} 100")
            return written, written - handed

        def key_press():
            return b.xt.key(KEY_T, True), None

        for i in range(2 * presses):
            if i % 2 == 0:
                midi.append(measure(b, rec, midi_press, lambda: keys.send(f"off {NOTE}")))
            else:
                computer.append(measure(b, rec, key_press, lambda: b.xt.key(KEY_T, False)))
        # The sample clock is fixed from all block arrivals of the whole recording.
        ms = lambda events: [(rec.time_of(on) - t) * 1000 for t, on, _ in events]  # noqa: E731
        waits = [w * 1000 for _, _, w in midi]
        return ms(midi), ms(computer), waits
    finally:
        rec.stop()
        keys.quit()
        prog.kill()
        shutil.rmtree(prog.dir, ignore_errors=True)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    os.environ["ZAN_MIDI_SOURCE"] = os.path.abspath(sys.argv[2])
    presses = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    missing = midi_rig.missing_tools()
    if missing or not os.access(sys.argv[2], os.X_OK):
        print(f"skipped: {', '.join(missing) or sys.argv[2]} missing")
        return 0
    shm = "private" if midi_rig.private_shm() else "the machine's"
    print(f"MIDI keyboard against computer keyboard, {presses} presses each; JACK dummy "
          f"backend, period {PERIOD} frames at {RATE} Hz, {shm} /dev/shm")
    with Rig("bench-midi", None) as rig:
        b = Bench(rig, program)
        try:
            with JackServer(rig, "zan-bench-midi", period=PERIOD) as jack:
                midi, computer, waits = run(b, program, jack, presses)
        finally:
            b.close()
    m = summary("MIDI note on written to sound on the null sink", midi, "ms")
    k = summary("computer key press to sound on the null sink", computer, "ms")
    summary("MIDI command handed to the keyboard to written", waits, "ms")
    summary("MIDI command handed to the keyboard to sound", [a + w for a, w in zip(midi, waits)],
            "ms")
    if m is not None and k is not None:
        print(f"{'MIDI minus computer keyboard (medians)':58s} {m - k:+.1f} ms")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except RigError as exc:
        print(f"benchmark failed: {exc}")
        sys.exit(1)
