"""The rig's sound servers: PulseAudio with a null sink, or PipeWire with its session
manager (WirePlumber) and PulseAudio layer in its place, and the recorder of what the
sink plays."""

import os
import shutil
import signal
import subprocess
import threading
import time

from rig_procs import RigError, poll, stop_pid

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 48000
SINK = "zan_e2e"


# The rigs' own WirePlumber configuration, shared with the C++ tests and the benchmarks.
WIREPLUMBER_CONFIG = os.path.join(HERE, "..", "common", "wireplumber")


def install_wireplumber_config(config_home):
    """Copies the rigs' WirePlumber configuration into config_home/wireplumber (WirePlumber
    then works without systemd-logind too)."""
    dest = os.path.join(config_home, "wireplumber")
    shutil.copytree(WIREPLUMBER_CONFIG, dest, dirs_exist_ok=True)
    if not any(files for _root, _dirs, files in os.walk(dest)):
        raise RigError(f"no WirePlumber configuration in {WIREPLUMBER_CONFIG}")


class SoundServers:
    """The sound servers of a Rig (a part of it): started in its environment with its
    _spawn, so that they are stopped with the rest of its processes."""

    def _start_pulse(self):
        self.env["PULSE_SERVER"] = f"unix:{self.runtime}/pulse/native"
        self._spawn(
            "pulseaudio",
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--disallow-exit",
             "--use-pid-file=false", "--log-target=stderr",
             f"--load=module-null-sink sink_name={SINK} norewinds=1 rate={RATE}",
             "--load=module-native-protocol-unix auth-anonymous=1"],
        )

        def ready():
            out = subprocess.run(["pactl", "list", "short", "sinks"], env=self.env,
                                 capture_output=True, text=True, timeout=5)
            return out.returncode == 0 and SINK in out.stdout

        poll("the sound server", ready, 15, 0.05)

    PIPEWIRE_PROGRAMS = ("pipewire", "wireplumber", "pipewire-pulse")

    def _start_pipewire(self):
        conf = os.path.join(self.env["XDG_CONFIG_HOME"], "pipewire", "pipewire.conf.d")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "10-null-sink.conf"), "w") as f:
            f.write("context.objects = [\n"
                    "  { factory = adapter\n"
                    f"    args = {{ factory.name = support.null-audio-sink node.name = {SINK}\n"
                    f"             media.class = Audio/Sink audio.rate = {RATE}\n"
                    "             audio.position = [ FL FR ] } }\n"
                    "]\n")
        install_wireplumber_config(self.env["XDG_CONFIG_HOME"])
        self.env["PIPEWIRE_RUNTIME_DIR"] = self.runtime
        self.env["PULSE_SERVER"] = f"unix:{self.runtime}/pulse/native"
        self.start_pipewire()

    def start_pipewire(self):
        """Starts the PipeWire server, its session manager and its PulseAudio layer (again,
        after kill_pipewire) and waits until the sink answers through the layer."""
        self._spawn("pipewire", ["pipewire"])

        def server_answers():
            out = subprocess.run(["pw-cli", "info", "0"], env=self.env, capture_output=True,
                                 text=True, timeout=5)
            return out.returncode == 0 and "id: 0" in out.stdout

        poll("the PipeWire server", server_answers, 15, 0.02)
        self._spawn("wireplumber", ["wireplumber"])
        self._spawn("pipewire-pulse", ["pipewire-pulse"])

        def ready():
            out = subprocess.run(["pactl", "list", "short", "sinks"], env=self.env,
                                 capture_output=True, text=True, timeout=5)
            return out.returncode == 0 and SINK in out.stdout

        poll("the PipeWire sink through the PulseAudio layer", ready, 15, 0.05)

    def kill_pipewire(self):
        """Kills the PipeWire processes at once, as a crash does."""
        for label, p in [lp for lp in self.procs if lp[0] in self.PIPEWIRE_PROGRAMS]:
            try:
                p.kill()
            except ProcessLookupError:
                pass
        for label, p in [lp for lp in self.procs if lp[0] in self.PIPEWIRE_PROGRAMS]:
            try:
                p.wait(3)
            except subprocess.TimeoutExpired:
                pass
            self.procs.remove((label, p))

    def pw_dump(self):
        """The PipeWire server's objects, as pw-dump gives them."""
        import json

        out = subprocess.run(["pw-dump"], env=self.env, capture_output=True, text=True,
                             timeout=10, check=True)
        return json.loads(out.stdout)

    def recorder(self, latency_msec=20):
        r = Recorder(self, latency_msec)
        self.recorders.append(r)
        return r


class Recorder:
    """Records the null sink's monitor (what the sink plays) as mono 16-bit samples,
    streamed into memory with the arrival time of every block."""

    BLOCK = 480 * 2  # 10 ms of mono s16

    def __init__(self, rig, latency_msec=20):
        self.rig = rig
        self.data = bytearray()
        self.arrivals = []  # (monotonic time after the block arrived, samples so far)
        self.lock = threading.Lock()
        self.proc = subprocess.Popen(
            ["parecord", f"--latency-msec={latency_msec}", f"--device={SINK}.monitor", "--raw",
             "--format=s16le", f"--rate={RATE}", "--channels=1", "--client-name=zan-e2e"],
            env=rig.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        poll("the recorder to deliver", lambda: self.count() > 0, 10, 0.01)

    def _run(self):
        fd = self.proc.stdout.fileno()
        while True:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            now = time.monotonic()
            with self.lock:
                self.data += chunk
                self.arrivals.append((now, len(self.data) // 2))

    def count(self):
        with self.lock:
            return len(self.data) // 2

    def samples(self, start=0, end=None):
        import numpy as np

        with self.lock:
            n = len(self.data) // 2
            end = n if end is None else min(end, n)
            raw = bytes(self.data[start * 2:end * 2])
        return np.frombuffer(raw, dtype="<i2").astype(np.float64) / 32768.0

    def time_of(self, sample_index):
        """Monotonic time at which a sample reached the sink, estimated from the block
        arrivals: the earliest arrival relative to the sample count marks the clock."""
        with self.lock:
            arr = list(self.arrivals)
        t0 = min(t - n / RATE for t, n in arr)
        return t0 + sample_index / RATE

    def index_at(self, t):
        with self.lock:
            arr = list(self.arrivals)
        t0 = min(tt - n / RATE for tt, n in arr)
        return max(0, int(round((t - t0) * RATE)))

    def wait_samples(self, n, timeout=5):
        poll(f"{n} recorded samples", lambda: self.count() >= n, timeout, 0.005)

    def stop(self):
        if self.proc.poll() is None:
            stop_pid(self.proc.pid, signal.SIGINT, 2)
        try:
            self.proc.wait(2)
        except subprocess.TimeoutExpired:
            pass
        self.thread.join(2)
        if self in self.rig.recorders:
            self.rig.recorders.remove(self)

    def save_wav(self, path):
        import wave

        with self.lock:
            raw = bytes(self.data)
        with wave.open(path, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(raw)
