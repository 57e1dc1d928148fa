"""A private JACK server and a MIDI keyboard on it, for the scenarios of the MIDI input and
the benchmark.

JACK keeps a machine-wide registry of its servers in /dev/shm with eight places, and a
server that did not end cleanly keeps its place until one of the same name starts. So a
run first takes a /dev/shm of its own (a private mount namespace, where the process may
make one: as root), and in any case its server has one fixed name and is ended with
SIGTERM: a run that dies leaves a place the next run of the same name takes back.

    private_shm()                      first thing in main, before any thread starts
    with JackServer(rig, "zan-e2e") as jack:
        keys = MidiSource(rig, jack, "zan-e2e-keys")
        keys.send("on 60 100")
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import time

from zanrig import RigError, poll, stop_pid

CLONE_NEWNS = 0x00020000
MS_NOSUID, MS_NODEV, MS_REC, MS_PRIVATE = 2, 4, 1 << 14, 1 << 18


def private_shm():
    """Gives this process (and everything it starts) a /dev/shm of its own; False where
    the process may not (not root), and then the machine's is used."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.mount.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulong,
                           ctypes.c_char_p]
    if libc.unshare(CLONE_NEWNS) != 0:
        return False
    if libc.mount(b"none", b"/", None, MS_REC | MS_PRIVATE, None) != 0:
        return False
    return libc.mount(b"tmpfs", b"/dev/shm", b"tmpfs", MS_NOSUID | MS_NODEV, b"mode=1777") == 0


def missing_tools():
    return [t for t in ("jackd", "jack_wait", "jack_lsp") if shutil.which(t) is None]


def source_program():
    exe = os.environ.get("ZAN_MIDI_SOURCE")
    if exe and os.access(exe, os.X_OK):
        return exe
    here = os.path.dirname(os.path.abspath(__file__))
    cand = os.path.join(here, "..", "..", "build", "tests", "e2e", "zan-e2e-midi-source")
    if os.access(cand, os.X_OK):
        return os.path.abspath(cand)
    raise RigError("set ZAN_MIDI_SOURCE to the built zan-e2e-midi-source")


class JackServer:
    """jackd with the dummy backend under a fixed name; its environment (env) is what the
    program and the clients need to find it."""

    def __init__(self, rig, name, period=256, rate=48000):
        self.rig = rig
        self.name = name
        self.period = period
        self.rate = rate
        self.env = dict(rig.env, JACK_DEFAULT_SERVER=name, JACK_NO_START_SERVER="1")
        self.proc = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        if self.running():
            raise RigError(f"a JACK server named {self.name} runs already")
        self.proc = self.rig._spawn(
            "jackd", ["jackd", "-n", self.name, "-t", "5000", "-d", "dummy", "-r", str(self.rate),
                      "-p", str(self.period)], env=self.env)
        poll("the JACK server", self.running, 15, 0.1)

    def running(self):
        out = subprocess.run(["jack_wait", "-c"], env=self.env, capture_output=True,
                             text=True, timeout=10)
        return "running" in out.stdout and "not running" not in out.stdout

    def connections(self):
        """{port: [ports connected to it]} as jack_lsp -c lists them."""
        out = subprocess.run(["jack_lsp", "-c"], env=self.env, capture_output=True, text=True,
                             timeout=10)
        result, current = {}, None
        for line in out.stdout.splitlines():
            if not line.strip():
                continue
            if line[0] in " \t":
                if current is not None:
                    result[current].append(line.strip())
            else:
                current = line.strip()
                result[current] = []
        return result

    def stop(self):
        # SIGTERM: the server gives its place in the registry back.
        if self.proc is not None:
            stop_pid(self.proc.pid, signal.SIGTERM, 5)
            self.proc = None


class MidiSource:
    """Our MIDI keyboard (zan-e2e-midi-source) as a JACK client named name."""

    def __init__(self, rig, jack, name, physical=False):
        self.name = name
        self.port = f"{name}:out"
        argv = [source_program(), *(["--physical"] if physical else []), name]
        self.proc = subprocess.Popen(argv, env=jack.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE,
                                     stderr=open(rig.log_path(f"source-{name}.log"), "ab"),
                                     bufsize=0)
        self.count = 0
        self._buf = b""
        line = self._line(10)
        if line != "ready":
            self.kill()
            raise RigError(f"the MIDI source {name} did not start: {line!r}")

    def _line(self, timeout):
        deadline = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while b"\n" not in self._buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise RigError(f"no answer from the MIDI source {self.name}")
            r, _, _ = select.select([fd], [], [], left)
            if r:
                chunk = os.read(fd, 4096)
                if not chunk:
                    raise RigError(f"the MIDI source {self.name} ended")
                self._buf += chunk
        line, self._buf = self._buf.split(b"\n", 1)
        return line.decode().strip()

    def send(self, *commands):
        """Plays the commands ("on 60 100", "off 60", "pc 44", ...) in order; returns the
        monotonic time at which the last one went out on the port."""
        t = None
        for command in commands:
            self.proc.stdin.write(command.encode() + b"\n")
            self.count += 1
            while True:
                words = self._line(5).split()
                if words[:2] == ["error", str(self.count)]:
                    raise RigError(f"the MIDI source did not take {command!r}")
                if words[0] == "sent" and int(words[1]) == self.count:
                    t = float(words[2])
                    break
        return t

    def kill(self):
        """Ends the client at once (SIGKILL): its port vanishes as an unplugged
        keyboard's does."""
        stop_pid(self.proc.pid, signal.SIGKILL, 2)
        self.proc.wait(2)

    def quit(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write(b"quit\n")
                self.proc.wait(3)
            except (OSError, subprocess.TimeoutExpired):
                self.kill()
