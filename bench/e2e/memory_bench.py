#!/usr/bin/python3
"""Resident memory of the built program over a piano session, on the private rig of the
end-to-end tests (Xvfb, session bus, PulseAudio null sink):

  main      the main window alone, after the About window closed
  playing   the piano window open, notes played on two instruments and still sounding
  closed    the piano window closed again with Escape, back at the main window
  again     the piano opened and closed a second time (what a second session keeps)

For every phase: VmRSS and VmLck from /proc/PID/status, and from /proc/PID/smaps_rollup
the resident pages split into anonymous and file-backed, private and shared, and
locked. Then where the growth from the main window lies, mapping by mapping (the heap,
anonymous mappings such as thread arenas and stacks, shared memory, each library).

    memory_bench.py PROGRAM [RUNS]

Every figure is the median over RUNS fresh starts (minimum and maximum beside it)."""

import collections
import os
import re
import shutil
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from bench_e2e import Bench, _cpu_model  # noqa: E402
from zanrig import Rig, RigError, poll  # noqa: E402

KEY_T, KEY_Z, KEY_U, KEY_O = 28, 29, 30, 32
KEY_F3, KEY_F5, KEY_ESCAPE = 69, 71, 9
PHASES = ["main", "playing", "closed", "again"]
ROLLUP = ["Rss", "Anonymous", "Private", "Shared", "Locked"]


def status(pid):
    out = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmLck", "RssAnon", "RssFile", "RssShmem", "Threads"):
                out[key] = int(value.split()[0])
    return out


def rollup(pid):
    """smaps_rollup in KiB: Rss, Anonymous, Locked, Private (clean + dirty), Shared."""
    values = collections.Counter()
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            m = re.match(r"(\w+):\s+(\d+) kB", line)
            if m:
                values[m.group(1)] += int(m.group(2))
    values["Private"] = values["Private_Clean"] + values["Private_Dirty"]
    values["Shared"] = values["Shared_Clean"] + values["Shared_Dirty"]
    return values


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
    return {"status": status(pid), "rollup": rollup(pid), "maps": by_mapping(pid)}


def play(b, prog):
    """A chord and a run on the first instrument, then on two others (F3, F5 choose
    them), each while the notes before still ring."""
    for instrument in (None, KEY_F3, KEY_F5):
        if instrument:
            b.xt.key(instrument, True)
            b.xt.key(instrument, False)
            time.sleep(0.1)
        for key in (KEY_T, KEY_Z, KEY_U, KEY_O):
            b.xt.key(key, True)
            time.sleep(0.08)
        time.sleep(0.3)
        for key in (KEY_T, KEY_Z, KEY_U, KEY_O):
            b.xt.key(key, False)
        time.sleep(0.1)


def close_piano(b, prog):
    b.xt.key(KEY_ESCAPE, True)
    b.xt.key(KEY_ESCAPE, False)
    poll("piano window closed", lambda: not b.rig.visible_windows("ZAN Midi Piano"), 10, 0.01)
    b.rig.focus(b.rig.visible_windows("ZAN Quintenzirkel")[0])


def one_run(b):
    prog = b.start(trace=False)
    phases = {}
    try:
        b.to_main(prog)
        time.sleep(0.5)
        phases["main"] = sample(prog.pid)
        b.open_piano(prog)
        time.sleep(0.4)
        play(b, prog)
        phases["playing"] = sample(prog.pid)  # the last notes still ring
        close_piano(b, prog)
        time.sleep(0.8)
        phases["closed"] = sample(prog.pid)
        b.open_piano(prog)
        time.sleep(0.4)
        play(b, prog)
        close_piano(b, prog)
        time.sleep(0.8)
        phases["again"] = sample(prog.pid)
    finally:
        prog.kill()
        shutil.rmtree(prog.dir, ignore_errors=True)
    return phases


def line(name, values, unit="MB"):
    med = statistics.median(values)
    print(f"  {name:40s} median {med:6.1f} {unit}   min {min(values):6.1f}   "
          f"max {max(values):6.1f}   (n={len(values)})")


def report(runs):
    for phase in PHASES:
        print(f"== {phase}")
        line("VmRSS", [r[phase]["status"]["VmRSS"] / 1024 for r in runs])
        line("  anonymous (RssAnon)", [r[phase]["status"]["RssAnon"] / 1024 for r in runs])
        line("  file-backed (RssFile)", [r[phase]["status"]["RssFile"] / 1024 for r in runs])
        line("  shared memory (RssShmem)", [r[phase]["status"]["RssShmem"] / 1024 for r in runs])
        for key in ("Private", "Shared", "Locked"):
            line(f"  {key} (smaps_rollup)", [r[phase]["rollup"][key] / 1024 for r in runs])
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


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    print(f"Resident memory of {program}")
    print(f"machine: {os.cpu_count()} cores, {_cpu_model()}; {runs} runs")
    with Rig("membench", None) as rig:
        b = Bench(rig, program)
        try:
            results = [one_run(b) for _ in range(runs)]
        finally:
            b.close()
    report(results)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except RigError as exc:
        print(f"benchmark failed: {exc}")
        sys.exit(1)
