#!/usr/bin/python3
"""What the built program costs while nothing sounds, on the rig of the end-to-end tests
(Xvfb, session bus) with a private PulseAudio server, and with a private PipeWire server
(session manager, PulseAudio layer; the program takes its native stream there):

  the program's CPU share and its wake-ups a second (voluntary and involuntary context
  switches of all its threads), with the main window only and with the piano window open
  (its synthesizer loaded, its stream paused after two seconds of silence), and the sound
  server's CPU share beside each; on PulseAudio also with the server's suspend-on-idle,
  which desktops load and which suspends a sink whose streams are all paused

    bench_idle.py PROGRAM [SECONDS] [RUNS]

Each figure is the median over RUNS windows of SECONDS each."""

import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, HERE)

from bench_e2e import Bench  # noqa: E402
from zanrig import Rig, RigError, install_wireplumber_config, poll  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")
NULL_SINK = """context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = t
             media.class = Audio/Sink audio.rate = 48000 audio.position = [ FL FR ] } }
]
"""


def cpu_seconds(pid):
    """User and system time of a process, all its threads."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK
    except OSError:
        return 0.0


def switches(pid):
    """Context switches of all the process's threads so far."""
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return 0
    for tid in tasks:
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def threads(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/task"))
    except OSError:
        return 0


def window(pid, servers, seconds):
    """CPU %, wake-ups a second of pid, and the CPU % of the servers together, over
    seconds."""
    c0, s0 = cpu_seconds(pid), switches(pid)
    v0 = sum(cpu_seconds(p) for p in servers)
    t0 = time.monotonic()
    time.sleep(seconds)
    dt = time.monotonic() - t0
    c1, s1 = cpu_seconds(pid), switches(pid)
    v1 = sum(cpu_seconds(p) for p in servers)
    return 100 * (c1 - c0) / dt, (s1 - s0) / dt, 100 * (v1 - v0) / dt


class PipeWireRig(Rig):
    """The rig with a private PipeWire server in place of PulseAudio."""

    def __init__(self, name):
        super().__init__(name, None, pulse=False)

    def start(self):
        super().start()
        conf = os.path.join(self.env["XDG_CONFIG_HOME"], "pipewire", "pipewire.conf.d")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "10-null-sink.conf"), "w") as f:
            f.write(NULL_SINK)
        install_wireplumber_config(self.env["XDG_CONFIG_HOME"])
        self.env["PIPEWIRE_RUNTIME_DIR"] = self.runtime
        self.env["PULSE_SERVER"] = f"unix:{self.runtime}/pulse/native"
        self._spawn("pipewire", ["pipewire"])
        poll("the PipeWire socket",
             lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")), 10, 0.02)
        self._spawn("wireplumber", ["wireplumber"])
        self._spawn("pipewire-pulse", ["pipewire-pulse"])

        def ready():
            out = subprocess.run(["pactl", "list", "short", "sinks"], env=self.env,
                                 capture_output=True, text=True, timeout=5)
            return out.returncode == 0 and "\tt\t" in out.stdout

        poll("the PipeWire null sink", ready, 15, 0.05)
        for k in ("PIPEWIRE_RUNTIME_DIR", "PULSE_SERVER"):
            os.environ[k] = self.env[k]


def server_pids(rig):
    names = ("pulseaudio", "pipewire", "wireplumber", "pipewire-pulse")
    return [p.pid for label, p in rig.procs if label in names]


def pactl(rig, *args):
    subprocess.run(["pactl", *args], env=rig.env, capture_output=True, timeout=10, check=True)


def measure(rig, program, seconds, runs, suspend=False):
    """suspend: a third window with the server's suspend-on-idle loaded, as desktop
    PulseAudio configurations load it (the private server of the rig does not)."""
    b = Bench(rig, program)
    servers = server_pids(rig)
    rows = {"main": [], "piano": [], "suspend": []}
    try:
        for _ in range(runs):
            prog = b.start(trace=False)
            try:
                b.to_main(prog)
                time.sleep(3)
                rows["main"].append(window(prog.pid, servers, seconds) + (threads(prog.pid),))
                b.open_piano(prog)
                time.sleep(3)  # two seconds of silence pause the stream
                rows["piano"].append(window(prog.pid, servers, seconds) + (threads(prog.pid),))
                if suspend:
                    pactl(rig, "load-module", "module-suspend-on-idle", "timeout=1")
                    time.sleep(3)
                    rows["suspend"].append(window(prog.pid, servers, seconds) +
                                           (threads(prog.pid),))
                    pactl(rig, "unload-module", "module-suspend-on-idle")
            finally:
                prog.kill()
    finally:
        b.close()
    return rows


def report(label, rows):
    for state, caption in (("main", "main window only"), ("piano", "piano open, silent"),
                           ("suspend", "the same, suspend-on-idle")):
        r = rows[state]
        if not r:
            continue
        cpu = statistics.median(x[0] for x in r)
        wake = statistics.median(x[1] for x in r)
        server = statistics.median(x[2] for x in r)
        n = statistics.median(x[3] for x in r)
        print(f"{label:11s} {caption:20s} program CPU {cpu:5.2f} %  wake-ups {wake:6.1f}/s  "
              f"({n:.0f} threads)   server CPU {server:5.2f} %   (median of {len(r)})")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    print(f"Idle costs of {program}: {runs} windows of {seconds:.0f} s each")
    with Rig("bench-idle") as rig:
        report("PulseAudio", measure(rig, program, seconds, runs, suspend=True))
    with PipeWireRig("bench-idle-pw") as rig:
        report("PipeWire", measure(rig, program, seconds, runs))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except RigError as exc:
        print(f"benchmark failed: {exc}")
        sys.exit(1)
