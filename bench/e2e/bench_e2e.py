#!/usr/bin/python3
"""Whole-process benchmarks of the built program, on the same private rig as the
end-to-end tests (Xvfb, session bus with accessibility bus, PulseAudio null sink):

  start     process start to the first paint of the main window (the program's own
            ZAN_TRACE_STARTUP report) and to the main window's map on the X server
  memory    resident set size with the main window, and with the piano window and its
            synthesizer (soundfont loaded) open
  piano     the letter key's X event in the main window to the piano window's map; the
            synthesizer and the soundfont are loaded before the window is shown
  latency   a key's X event in the piano window to the first sample above the noise
            floor on the null sink

    bench_e2e.py PROGRAM [RUNS]

Every figure over repeated runs: median, minimum, maximum. Each start runs from a fresh
directory that already holds a settings file, so no terms dialog comes first; the
accessibility bridge is off, as on most desktops."""

import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import audio  # noqa: E402
from zanrig import RATE, MapWatcher, Rig, RigError, XTest, poll  # noqa: E402

KEY_P, KEY_T, KEY_Z, KEY_U, KEY_RETURN = 33, 28, 29, 30, 36
SETTINGS = "[ZAN Piano Einstellungen]\r\n" + " 100 \r\n 0 \r\n 64 \r\n 24 \r\n" * 16


def summary(name, values, unit, fmt="{:.1f}"):
    if not values:
        print(f"{name:58s} no result")
        return
    med = statistics.median(values)
    print(f"{name:58s} median {fmt.format(med)} {unit}   min {fmt.format(min(values))}   "
          f"max {fmt.format(max(values))}   (n={len(values)})")
    return med


class Bench:
    def __init__(self, rig, program):
        self.rig = rig
        self.program = program
        self.xt = XTest(rig.display)
        self.maps = MapWatcher(rig.display)

    def start(self, trace=True):
        d = tempfile.mkdtemp(prefix="bench-", dir=self.rig.root)
        with open(os.path.join(d, "ZANPiano.ini"), "w", newline="") as f:
            f.write(SETTINGS)
        env = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "0", "QT_ACCESSIBILITY": "0"}
        if trace:
            env["ZAN_TRACE_STARTUP"] = "1"
        t_wall = time.time()
        t_mono = time.monotonic()
        prog = self.rig.start_program(self.program, workdir=d, extra_env=env)
        prog.t_wall, prog.t_mono = t_wall, t_mono
        return prog

    def first_paint_ms(self, prog):
        def report():
            for line in prog.output().splitlines():
                if line.startswith("zan: first paint "):
                    return int(line.split()[3])
            return None

        epoch_ms = poll("the first-paint report", report, 10, 0.005)
        return epoch_ms - prog.t_wall * 1000

    def wait_map(self, title, after, timeout=10):
        return poll(f"window {title!r} mapped", lambda: self.maps.mapped(title, after), timeout,
                    0.002)

    def to_main(self, prog):
        """Waits for the About window over the main window, and closes it with a key."""
        self.wait_map("ZAN Quintenzirkel", prog.t_mono)
        about = poll("About window", lambda: self.rig.visible_windows("Über ZAN Quintenzirkel"),
                     10, 0.01)[0]
        self.rig.focus(about)
        self.xt.key(KEY_RETURN, True)
        self.xt.key(KEY_RETURN, False)
        poll("About window closed",
             lambda: not self.rig.visible_windows("Über ZAN Quintenzirkel"), 10, 0.01)
        main = self.rig.visible_windows("ZAN Quintenzirkel")[0]
        self.rig.focus(main)

    def open_piano(self, prog):
        """Letter key in the main window; returns the time from its X event to the piano
        window's map."""
        t_key = self.xt.key(KEY_P, True)
        self.xt.key(KEY_P, False)
        t_map = self.wait_map("ZAN Midi Piano", t_key - 0.001)
        piano = poll("piano window", lambda: self.rig.visible_windows("ZAN Midi Piano"), 10,
                     0.01)[0]
        self.rig.focus(piano)
        return (t_map - t_key) * 1000

    def close(self):
        self.xt.close()
        self.maps.close()


def run_start_memory_piano(b, runs):
    paint, mapped, rss_main, rss_piano, piano_open = [], [], [], [], []
    for i in range(runs):
        prog = b.start()
        try:
            paint.append(b.first_paint_ms(prog))
            mapped.append((b.wait_map("ZAN Quintenzirkel", prog.t_mono) - prog.t_mono) * 1000)
            b.to_main(prog)
            time.sleep(0.3)
            rss_main.append(prog.rss_kib() / 1024)
            piano_open.append(b.open_piano(prog))
            time.sleep(0.5)
            rss_piano.append(prog.rss_kib() / 1024)
        finally:
            prog.kill()
            shutil.rmtree(prog.dir, ignore_errors=True)
    return paint, mapped, rss_main, rss_piano, piano_open


def run_latency(b, trials, silence=0.0):
    """Key to sound, each key after the sound before has ended; with `silence`, each key
    after that many seconds without sound (the stream pauses after two)."""
    prog = b.start(trace=False)
    rec = b.rig.recorder(latency_msec=5)
    events = []  # (key time, onset sample)
    try:
        b.to_main(prog)
        b.open_piano(prog)
        time.sleep(0.8)  # the stream settles
        keys = [KEY_T, KEY_Z, KEY_U]
        for i in range(trials):
            key = keys[i % len(keys)]
            # Silence first, and the noise floor of the quiet before the key.
            poll("silence before the key", lambda: _quiet(rec, 0.15), 5, 0.02)
            time.sleep(silence)
            noise = rec.samples(rec.count() - int(0.1 * RATE))
            level = max(audio.ONSET_LEVEL, 4 * float(abs(noise).max()))
            t_key = b.xt.key(key, True)
            start = rec.index_at(t_key - 0.05)

            def heard():
                x = rec.samples(start)
                on = audio.onset(x, level)
                return None if on is None else start + on

            events.append((t_key, poll("sound after the key", heard, 3, 0.002)))
            time.sleep(0.05)
            b.xt.key(key, False)
            time.sleep(0.1)
        return [(sink_time(rec, onset) - t_key) * 1000 for t_key, onset in events]
    finally:
        rec.stop()
        prog.kill()
        shutil.rmtree(prog.dir, ignore_errors=True)


def sink_time(rec, index):
    """The time the sink played sample index: the sink's rate differs a little from the
    system clock's and a sink that fell behind skips ahead, so the clock is fixed near the
    sample, with the rate fitted to all block arrivals and the offset from the earliest
    arrival within a third of a second either side."""
    with rec.lock:
        arr = list(rec.arrivals)
    if len(arr) < 100:
        return rec.time_of(index)
    n = len(arr)
    sx = sum(a[1] for a in arr)
    sy = sum(a[0] - arr[0][0] for a in arr)
    sxx = sum(a[1] * a[1] for a in arr)
    sxy = sum(a[1] * (a[0] - arr[0][0]) for a in arr)
    period = (n * sxy - sx * sy) / (n * sxx - sx * sx)
    near = [t - k * period for t, k in arr if abs(k - index) < RATE / 3] or \
        [t - k * period for t, k in arr]
    return min(near) + index * period


def _quiet(rec, seconds):
    n = int(seconds * RATE)
    if rec.count() < n:
        return False
    return audio.rms(rec.samples(rec.count() - n)) < audio.SILENCE_RMS


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    print(f"Whole-process benchmarks of {program}")
    print(f"machine: {os.cpu_count()} cores, {_cpu_model()}; {runs} runs each")
    with Rig("bench", None) as rig:
        b = Bench(rig, program)
        try:
            # One start to warm the file cache (program, libraries, soundfont).
            prog = b.start()
            b.first_paint_ms(prog)
            b.to_main(prog)
            b.open_piano(prog)
            prog.kill()
            paint, mapped, rss_main, rss_piano, piano_open = run_start_memory_piano(b, runs)
            latency = run_latency(b, max(runs, 20))
        finally:
            b.close()
    summary("start to first paint of the main window (program's report)", paint, "ms")
    summary("start to the main window mapped on the X server", mapped, "ms")
    summary("resident memory, main window", rss_main, "MB")
    summary("resident memory, piano window and synthesizer", rss_piano, "MB")
    summary("piano window open: letter key to window mapped", piano_open, "ms")
    summary("key press to sound on the null sink", latency, "ms")
    # The first note after 3 s of silence, the stream paused, on both kinds of desktop.
    for desktop, options in (("PulseAudio", {}), ("PipeWire desktop", {"pipewire": True})):
        with Rig("bench-silence", None, **options) as rig:
            b = Bench(rig, program)
            try:
                after = run_latency(b, max(runs, 12), silence=3.0)
            finally:
                b.close()
        summary(f"key press to sound after 3 s of silence, {desktop}", after, "ms")
    return 0


def _cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


if __name__ == "__main__":
    try:
        sys.exit(main())
    except RigError as exc:
        print(f"benchmark failed: {exc}")
        sys.exit(1)
