#!/usr/bin/python3
"""Resident memory of the built program over a piano session, as a user runs it, on the
private rig of the end-to-end tests (Xvfb, session bus) with a PulseAudio server and again
on a PipeWire desktop (server, session manager, PulseAudio layer):

  main      the main window alone, after the About window closed
  keys      the piano window open and ten different keys played, read 3 s after the last
  closed    the piano window closed again with Escape, back at the main window
  openings  after the first close, and after OPENINGS more openings and closings of the
            piano (a key played in each): what many sessions leave behind

For every phase: VmRSS, and its anonymous, file-backed and shared-memory parts from
/proc/PID/status, locked pages, threads; then where the growth from the main window lies,
mapping by mapping. Then a heap profile (heaptrack) of one run from the start to the ten
keys with the piano open, as a table of the largest owners of the heap at its peak.

    memory_bench.py PROGRAM [RUNS] [OPENINGS]

Every figure is the median over RUNS fresh starts (minimum and maximum beside it). A
program users might pick instead is measured beside it only where it is installed."""

import collections
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from bench_e2e import Bench, _cpu_model  # noqa: E402
from zanrig import Rig, RigError, poll  # noqa: E402

# The letter row (X key codes): ten piano keys of ten different notes.
TEN_KEYS = list(range(24, 34))
KEY_T, KEY_ESCAPE = 28, 9
PHASES = ["main", "keys", "closed"]
# A program users might pick instead, measured beside ours when it is installed: its
# command in ZAN_BENCH_PEER.
PEER = os.environ.get("ZAN_BENCH_PEER", "")


def status(pid):
    out = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmLck", "RssAnon", "RssFile", "RssShmem", "Threads"):
                out[key] = int(value.split()[0])
    return out


def mapping_name(path):
    if not path:
        return "(anonymous: heap arenas, thread stacks, big blocks)"
    if path.startswith("/memfd:") or path.startswith("/dev/shm") or "SYSV" in path:
        return "(shared memory: " + re.sub(r"[0-9a-f]{6,}|\d+", "#", os.path.basename(path)) + ")"
    if path.startswith("["):
        return path
    return os.path.basename(path).split(" ")[0]


def by_mapping(pid):
    """Resident KiB per mapping name (each library counted over all its mappings)."""
    rss = collections.Counter()
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                name = mapping_name(" ".join(head[5:]) if len(head) > 5 else "")
            elif head and head[0] == "Rss:":
                rss[name] += int(head[1])
    return rss


def sample(pid):
    return {"status": status(pid), "maps": by_mapping(pid)}


def press(b, key, hold=0.12):
    b.xt.key(key, True)
    time.sleep(hold)
    b.xt.key(key, False)


def ten_keys(b):
    for key in TEN_KEYS:
        press(b, key)
        time.sleep(0.03)


def close_piano(b):
    b.xt.key(KEY_ESCAPE, True)
    b.xt.key(KEY_ESCAPE, False)
    poll("piano window closed", lambda: not b.rig.visible_windows("ZAN Midi Piano"), 10, 0.01)
    b.rig.focus(b.rig.visible_windows("ZAN Quintenzirkel")[0])


def one_run(b):
    prog = b.start(trace=False)
    phases = {}
    try:
        b.to_main(prog)
        time.sleep(1.0)
        phases["main"] = sample(prog.pid)
        b.open_piano(prog)
        time.sleep(0.4)
        ten_keys(b)
        time.sleep(3.0)
        phases["keys"] = sample(prog.pid)
        close_piano(b)
        time.sleep(1.0)
        phases["closed"] = sample(prog.pid)
    finally:
        prog.kill()
        shutil.rmtree(prog.dir, ignore_errors=True)
    return phases


def openings_run(b, openings):
    """Resident and anonymous KiB after the first close and after `openings` more."""
    prog = b.start(trace=False)
    try:
        b.to_main(prog)
        marks = {}
        for i in range(openings + 1):
            b.open_piano(prog)
            press(b, KEY_T, 0.05)
            close_piano(b)
            if i == 0 or i == openings:
                time.sleep(1.0)
                s = status(prog.pid)
                marks["first" if i == 0 else "last"] = (s["VmRSS"], s["RssAnon"])
                marks["maps first" if i == 0 else "maps last"] = by_mapping(prog.pid)
        return marks
    finally:
        prog.kill()
        shutil.rmtree(prog.dir, ignore_errors=True)


def line(name, values, unit="MB"):
    med = statistics.median(values)
    print(f"  {name:40s} median {med:6.1f} {unit}   min {min(values):6.1f}   "
          f"max {max(values):6.1f}   (n={len(values)})")
    return med


# What a user must get, in MB: resident with the piano open after ten keys, its anonymous
# part, and resident with the piano closed again.
GOALS = {"keys": 50.0, "keys anonymous": 20.0, "closed": 40.0}


def goals(desktop, runs):
    """One line per goal: the median against its bound."""
    figures = {
        "keys": statistics.median(r["keys"]["status"]["VmRSS"] / 1024 for r in runs),
        "keys anonymous": statistics.median(r["keys"]["status"]["RssAnon"] / 1024 for r in runs),
        "closed": statistics.median(r["closed"]["status"]["VmRSS"] / 1024 for r in runs),
    }
    texts = {"keys": "piano open, ten keys played", "keys anonymous": "  of it anonymous",
             "closed": "piano closed again"}
    print(f"== {desktop}: the goals (medians)")
    for name, bound in GOALS.items():
        verdict = "met" if figures[name] <= bound else f"missed by {figures[name] - bound:.1f} MB"
        print(f"  {texts[name]:40s} {figures[name]:6.1f} MB   at most {bound:4.1f} MB: {verdict}")


def report(desktop, runs, marks, openings):
    print(f"==== {desktop}")
    for phase in PHASES:
        print(f"== {phase}")
        line("VmRSS", [r[phase]["status"]["VmRSS"] / 1024 for r in runs])
        line("  anonymous (RssAnon)", [r[phase]["status"]["RssAnon"] / 1024 for r in runs])
        line("  file-backed (RssFile)", [r[phase]["status"]["RssFile"] / 1024 for r in runs])
        line("  shared memory (RssShmem)", [r[phase]["status"]["RssShmem"] / 1024 for r in runs])
        line("VmLck", [r[phase]["status"]["VmLck"] / 1024 for r in runs])
        line("threads", [r[phase]["status"]["Threads"] for r in runs], "")
    for phase in PHASES[1:]:
        print(f"== growth from the main window to {phase!r}, by mapping (median KiB, "
              "the largest)")
        names = set()
        for r in runs:
            names |= set(r[phase]["maps"]) | set(r["main"]["maps"])
        growth = {n: statistics.median(r[phase]["maps"][n] - r["main"]["maps"][n] for r in runs)
                  for n in names}
        shown = sorted((g, n) for n, g in growth.items() if abs(g) >= 256)
        for g, n in sorted(shown, reverse=True)[:14]:
            print(f"  {g:+8.0f} KiB  {n}")
        rest = sum(g for n, g in growth.items() if abs(g) < 256)
        print(f"  {rest:+8.0f} KiB  (all the others)")
    if marks:
        (r0, a0), (r1, a1) = marks["first"], marks["last"]
        print(f"== {openings} openings: resident {r0 / 1024:.1f} MB after the first close, "
              f"{r1 / 1024:.1f} MB after {openings} more ({(r1 - r0) / 1024:+.1f} MB); "
              f"anonymous {a0 / 1024:.1f} -> {a1 / 1024:.1f} MB ({(a1 - a0) / 1024:+.1f} MB)")
        first, last = marks["maps first"], marks["maps last"]
        growth = sorted(((last[n] - first[n], n) for n in set(first) | set(last)), reverse=True)
        for g, n in growth[:5]:
            if abs(g) >= 128:
                print(f"  {g:+8.0f} KiB  {n}")


# Who owns a heap block at the peak: the first frame from the allocation outwards that
# names a part of the program or of a library, as (pattern, owner), in this order.
OWNERS = [
    (r"fluid_voice|new_fluid_voice|fluid_rvoice_(?!mixer)", "FluidSynth: voices"),
    (r"fluid_(sample|sffile|sfont_load|defsfont_load_sampledata|samplecache)|"
     r"fluid_defsfont_load_all|load_sample", "FluidSynth: samples"),
    (r"fluid_(defpreset|definst|preset|inst|zone|mod|gen|defsfont|sfont)",
     "FluidSynth: presets, instruments, zones"),
    (r"fluid_(rvoice_mixer|revmodel|chorus|mixer|rvoice_eventhandler|ringbuffer)",
     "FluidSynth: mixer, reverb, chorus buffers"),
    (r"fluid_(synth|channel|tuning|settings|hashtable|list|event|seq)|new_fluid_synth",
     "FluidSynth: synthesizer, channels, settings"),
    (r"fluid_", "FluidSynth: other"),
    (r"\bpa_|pulse", "PulseAudio client"),
    (r"\bpw_|spa_|pipewire", "PipeWire client"),
    (r"jack_|Jack", "JACK client"),
    (r"snd_|alsa", "ALSA library"),
    (r"RtMidi|MidiIn|MidiOut", "RtMidi"),
    (r"QPixmap|QImage|QRasterPaintEngine|QBackingStore|QXcbBackingStore|QXcbShm",
     "Qt: images, pixmaps, backing stores"),
    (r"QFont|QFontEngine|QFontDatabase|FT_|Fc[A-Z]|fontconfig|freetype|hb_|harfbuzz",
     "fonts (Qt, fontconfig, FreeType, HarfBuzz)"),
    (r"QAccessible|atspi|QSpiAccessible|QDBus|dbus_", "accessibility and D-Bus"),
    (r"xcb_|QXcb|XCB", "X connection (xcb, Qt's X platform)"),
    (r"zan::|zan_|ZAN", "the program's own code"),
    (r"QWidget|QWindow|QStyle|QLayout|QLabel|QPushButton|QSlider|QComboBox|QListView|"
     r"QAbstractItem|QGuiApplication|QApplication", "Qt: widgets and windows"),
    (r"\bQ[A-Z]|qt_|QtPrivate", "Qt: other"),
    (r"g_|gobject|glib", "GLib"),
    (r"_dl_|dlopen|dl_open", "dynamic loader"),
]


def owner_of(frames):
    """The owner of a stack, given from the outermost frame to the allocation."""
    for frame in reversed(frames):
        for pattern, owner in OWNERS:
            if re.search(pattern, frame):
                return owner
    return "other"


def heap_profile(rig, program):
    """Starts the program under heaptrack, plays the ten keys with the piano open and
    returns the peak heap per owner (bytes) and the peak in all, or None without
    heaptrack."""
    if not (shutil.which("heaptrack") and shutil.which("heaptrack_print")):
        return None
    b = Bench(rig, program)
    work = tempfile.mkdtemp(prefix="zan-heap-")
    out = os.path.join(work, "zan")
    wrapper = os.path.join(work, "zan-quintenzirkel")
    with open(wrapper, "w") as f:
        # The program reads its settings beside itself: it runs from the folder that holds
        # them, as in the other runs.
        f.write("#!/bin/sh\nhere=$(dirname \"$0\")\n"
                f"cp {program} \"$here/zan-profiled\"\n"
                f"exec heaptrack -o {out} \"$here/zan-profiled\"\n")
    os.chmod(wrapper, 0o755)
    b.program = wrapper
    prog = b.start(trace=False)
    try:
        poll("the program under heaptrack", lambda: b.rig.windows("ZAN Quintenzirkel"), 60, 0.1)
        b.to_main(prog)
        time.sleep(1.0)
        b.open_piano(prog)
        time.sleep(0.5)
        ten_keys(b)
        time.sleep(3.0)
    finally:
        # The profile is written as the program runs: the program alone is killed, so
        # that what it holds now counts as never freed, and heaptrack finishes its file.
        found = subprocess.run(["pgrep", "-f", f"^{re.escape(prog.dir)}/zan-profiled"],
                               capture_output=True, text=True).stdout.split()
        for pid in found:
            os.kill(int(pid), 9)
        try:
            prog.proc.wait(120)
        except subprocess.TimeoutExpired:
            pass
        prog.kill()
        b.close()
    trace = poll("heaptrack's file",
                 lambda: [os.path.join(work, n) for n in os.listdir(work)
                          if n.startswith("zan.") and n.endswith((".gz", ".zst"))], 30, 0.2)[0]
    time.sleep(1.0)
    stacks = os.path.join(work, "peak.stacks")
    printed = subprocess.run(["heaptrack_print", "-f", trace, "-F", stacks,
                              "--flamegraph-cost-type", "leaked", "-p", "0", "-a", "0", "-T", "0"],
                             capture_output=True, text=True, timeout=300)
    peak = None
    m = re.search(r"peak heap memory consumption:\s*([\d.]+)([KMG]?)", printed.stdout)
    if m:
        peak = float(m.group(1)) * {"": 1, "K": 1e3, "M": 1e6, "G": 1e9}[m.group(2)]
    owners = collections.Counter()
    if os.path.exists(stacks):
        with open(stacks, errors="replace") as f:
            for row in f:
                frames, _, cost = row.rstrip("\n").rpartition(" ")
                if cost.isdigit():
                    owners[owner_of(frames.split(";"))] += int(cost)
    if os.environ.get("ZAN_BENCH_KEEP"):
        print(f"heap profile kept in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return owners, peak


def report_heap(profile):
    if profile is None:
        print("== heap profile: heaptrack is not installed")
        return
    owners, peak = profile
    total = sum(owners.values())
    print("== heap at its peak (heaptrack, start to ten keys with the piano open), by owner")
    if peak:
        print(f"  peak heap {peak / 1e6:.1f} MB")
    for owner, size in owners.most_common(14):
        print(f"  {size / 1e6:7.2f} MB  {100 * size / max(total, 1):5.1f} %  {owner}")


def peer_memory(rig):
    """The resident memory of the program users might pick instead, started on the same
    desktop and read after 3 s; None when it is not installed."""
    exe = shutil.which(PEER) if PEER else None
    if not exe:
        return None
    p = subprocess.Popen([exe], env=rig.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(5.0)
        return status(p.pid)["VmRSS"] / 1024
    finally:
        p.kill()
        p.wait()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    openings = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    print(f"Resident memory of {program}")
    print(f"machine: {os.cpu_count()} cores, {_cpu_model()}; {runs} runs, {openings} openings")
    desktops = [("PulseAudio", {}), ("PipeWire desktop", {"pipewire": True})]
    profile = None
    peer = None
    summaries = []
    for desktop, options in desktops:
        with Rig("membench", None, **options) as rig:
            b = Bench(rig, program)
            try:
                results = [one_run(b) for _ in range(runs)]
                marks = openings_run(b, openings) if openings > 0 else None
            finally:
                b.close()
            if not options:
                profile = heap_profile(rig, program)
                peer = peer_memory(rig)
        report(desktop, results, marks, openings)
        summaries.append((desktop, results))
    report_heap(profile)
    for desktop, results in summaries:
        goals(desktop, results)
    if peer is None:
        print("== no other program to compare (ZAN_BENCH_PEER unset or not installed)")
    else:
        print(f"== {PEER} on the same desktop, 5 s after its start: {peer:.1f} MB resident")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except RigError as exc:
        print(f"benchmark failed: {exc}")
        sys.exit(1)
