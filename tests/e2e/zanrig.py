"""A private desktop for driving the real program: X server, session bus with the
accessibility bus, and a sound server with a null sink, all started here and stopped
here by process id.

Nothing in here uses a fixed display number or the default runtime directories, so
several rigs (and other programs' servers) can run side by side.

    with Rig("name", outdir) as rig:
        app = rig.start_program()
        win = app.wait_window("ZAN Quintenzirkel")
        ...
"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM_NAME = "zan-quintenzirkel"
RATE = 48000
SINK = "zan_e2e"


class RigError(AssertionError):
    pass


# The rigs' own WirePlumber configuration, shared with the C++ tests and the benchmarks.
WIREPLUMBER_CONFIG = os.path.join(HERE, "..", "common", "wireplumber")


def install_wireplumber_config(config_home):
    """Copies the rigs' WirePlumber configuration into config_home/wireplumber (WirePlumber
    then works without systemd-logind too)."""
    dest = os.path.join(config_home, "wireplumber")
    shutil.copytree(WIREPLUMBER_CONFIG, dest, dirs_exist_ok=True)
    if not any(files for _root, _dirs, files in os.walk(dest)):
        raise RigError(f"no WirePlumber configuration in {WIREPLUMBER_CONFIG}")


def poll(what, fn, timeout=10.0, interval=0.02):
    """Calls fn until it returns a true value and returns that; fails after timeout."""
    deadline = time.monotonic() + timeout
    last_exc = None
    while True:
        try:
            value = fn()
            if value:
                return value
        except Exception as exc:  # the thing polled for may not exist yet
            last_exc = exc
        if time.monotonic() > deadline:
            extra = f" (last error: {last_exc!r})" if last_exc else ""
            raise RigError(f"timed out after {timeout:.1f} s waiting for {what}{extra}")
        time.sleep(interval)


def _children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def _descendants(pid):
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        for c in _children(p):
            out.append(c)
            todo.append(c)
    return out


def _alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ", 1)[1][0] != "Z"
    except OSError:
        return False


def _pids_with_token(token):
    """Processes whose environment carries this rig's token (found by pid in /proc)."""
    needle = f"ZAN_E2E_RIG={token}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if needle in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            pass
    return found


def stop_pid(pid, sig=signal.SIGTERM, grace=2.0):
    """Sends sig to one process and waits for it to go; SIGKILL after the grace time."""
    if pid is None or not _alive(pid):
        return
    try:
        os.kill(pid, sig)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + grace
    while _alive(pid) and time.monotonic() < deadline:
        _reap(pid)
        time.sleep(0.01)
    if _alive(pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        deadline = time.monotonic() + 2
        while _alive(pid) and time.monotonic() < deadline:
            _reap(pid)
            time.sleep(0.01)
    _reap(pid)


def _reap(pid):
    try:
        os.waitpid(pid, os.WNOHANG)
    except ChildProcessError:
        pass


class Rig:
    def __init__(self, name, outdir=None, width=1280, height=1024, pulse=True, layout=None,
                 pipewire=False):
        self.name = name
        # A PipeWire server (with its session manager and PulseAudio layer) in place of
        # PulseAudio: the recorder reaches its sink through the PulseAudio layer.
        self.want_pipewire = pipewire
        self.layout = layout  # an XKB symbols file name (e.g. "de") the X server uses
        self.outdir = outdir
        self.width, self.height = width, height
        self.want_pulse = pulse
        self.token = f"{os.getpid()}-{time.monotonic_ns()}"
        self.root = tempfile.mkdtemp(prefix=f"zan-e2e-{name}-")
        self.runtime = os.path.join(self.root, "run")
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.runtime, mode=0o700)
        os.chmod(self.runtime, 0o700)
        os.makedirs(self.home)
        self.procs = []  # (label, Popen) in start order
        self.programs = []
        self.started = 0
        self.recorders = []
        self.display = None
        self.env = None
        self._log_files = []

    # ---- start ---------------------------------------------------------------
    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def log_path(self, what):
        base = self.outdir or self.root
        os.makedirs(base, exist_ok=True)
        return os.path.join(base, what)

    def _spawn(self, label, argv, **kw):
        kw.setdefault("env", self.env)
        kw.setdefault("stdin", subprocess.DEVNULL)
        kw.setdefault("preexec_fn", _die_with_parent)
        if "stdout" not in kw:
            f = open(self.log_path(f"{label}.log"), "wb")
            self._log_files.append(f)
            kw["stdout"] = f
            kw.setdefault("stderr", subprocess.STDOUT)
        p = subprocess.Popen(argv, **kw)
        self.procs.append((label, p))
        return p

    def start(self):
        # Orphans of the servers (services a bus started, daemons that fork) come to this
        # process instead of init, so they stay in reach and are reaped here.
        try:
            libc = ctypes.CDLL(None, use_errno=True)
            libc.prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
        except Exception:
            pass
        base_env = {
            k: v
            for k, v in os.environ.items()
            if k in ("PATH", "LANG", "LC_ALL", "TZ", "TMPDIR", "USER", "LOGNAME", "SHELL",
                     "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")
        }
        base_env.setdefault("LANG", "C.UTF-8")
        base_env.update(
            HOME=self.home,
            XDG_RUNTIME_DIR=self.runtime,
            XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
            XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
            XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
            ZAN_E2E_RIG=self.token,
            NO_AT_BRIDGE="0",
        )
        self.env = base_env
        self._start_x()
        self._start_dbus()
        self._start_atspi()
        if self.want_pipewire:
            self._start_pipewire()
        elif self.want_pulse:
            self._start_pulse()
        # This process reads the accessibility tree and sends input on the same desktop.
        for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "PULSE_SERVER"):
            if k in self.env:
                os.environ[k] = self.env[k]
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)

    def _xkb_dir(self):
        """A copy of the XKB data whose default layout (us) is self.layout: Xvfb takes no
        layout of its own, and a keymap loaded later does not reach it."""
        xkb = os.path.join(self.root, "xkb")
        shutil.copytree("/usr/share/X11/xkb", xkb)
        shutil.copyfile(os.path.join(xkb, "symbols", self.layout),
                        os.path.join(xkb, "symbols", "us"))
        return xkb

    def _start_x(self):
        rfd, wfd = os.pipe()
        layout = ["-xkbdir", self._xkb_dir()] if self.layout else []
        self._spawn(
            "xvfb",
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", f"{self.width}x{self.height}x24",
             "-nolisten", "tcp", "-noreset", *layout],
            pass_fds=(wfd,),
        )
        os.close(wfd)
        buf = b""
        deadline = time.monotonic() + 15
        import select

        while not buf.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise RigError("Xvfb did not report its display")
            r, _, _ = select.select([rfd], [], [], 0.5)
            if r:
                chunk = os.read(rfd, 64)
                if not chunk:
                    raise RigError("Xvfb exited before reporting its display")
                buf += chunk
        os.close(rfd)
        self.display = ":" + buf.decode().strip()
        self.env["DISPLAY"] = self.display

    def _start_dbus(self):
        # dbus-run-session owns the bus daemon and stops it when its child ends. The child
        # waits for the end of a pipe from this process: it ends when we close the pipe or
        # when this process dies, however it dies.
        p = self._spawn(
            "dbus",
            ["dbus-run-session", "--", "/bin/sh", "-c",
             'echo "$$"; echo "$DBUS_SESSION_BUS_ADDRESS"; exec cat >/dev/null'],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            preexec_fn=None,
        )
        self.dbus_sleeper = int(p.stdout.readline())
        address = p.stdout.readline().decode().strip()
        if not address:
            raise RigError("dbus-run-session gave no bus address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.dbus_daemons = [c for c in _children(p.pid) if c != self.dbus_sleeper]

    def _name_has_owner(self, name):
        out = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
            env=self.env, capture_output=True, text=True, timeout=5,
        )
        return "boolean true" in out.stdout

    def _start_atspi(self):
        self._spawn("atspi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        poll("the accessibility bus", lambda: self._name_has_owner("org.a11y.Bus"), 10)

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

    # ---- stop ----------------------------------------------------------------
    def stop(self):
        for r in list(self.recorders):
            r.stop()
        for prog in list(self.programs):
            prog.kill()
        # Everything below each process we started, collected before anything is stopped.
        tree = []
        for _, p in self.procs:
            tree.extend(_descendants(p.pid))
        tree.extend(_children(os.getpid()))
        for label, p in reversed(self.procs):
            if label == "dbus":
                try:
                    p.stdin.close()
                except Exception:
                    pass
                try:
                    p.wait(3)
                except subprocess.TimeoutExpired:
                    pass
                stop_pid(getattr(self, "dbus_sleeper", None))
                try:
                    p.wait(3)
                except subprocess.TimeoutExpired:
                    pass
                for d in getattr(self, "dbus_daemons", []):
                    stop_pid(d)
            stop_pid(p.pid)
            try:
                p.wait(1)
            except subprocess.TimeoutExpired:
                pass
            if p.stdout and p.stdout is not subprocess.PIPE:
                try:
                    p.stdout.close()
                except Exception:
                    pass
        for pid in tree:
            stop_pid(pid, signal.SIGKILL, 1)
        # Services the buses started on their own (they carry this rig's token).
        if self.env is not None:
            for pid in _pids_with_token(self.token):
                stop_pid(pid, signal.SIGKILL, 1)
        while True:
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                break
            if pid == 0:
                break
        for f in self._log_files:
            f.close()
        self._log_files = []
        self.procs = []
        shutil.rmtree(self.root, ignore_errors=True)

    # ---- helpers ---------------------------------------------------------------
    def screenshot(self, path):
        try:
            subprocess.run(["import", "-display", self.display, "-window", "root", path],
                           env=self.env, timeout=20, capture_output=True)
        except Exception as exc:
            print(f"screenshot failed: {exc!r}", file=sys.stderr)

    def start_program(self, executable=None, workdir=None, extra_env=None, copy=True, args=()):
        prog = Program(self, executable or find_program(), workdir, extra_env, copy, args)
        self.programs.append(prog)
        return prog

    def recorder(self, latency_msec=20):
        r = Recorder(self, latency_msec)
        self.recorders.append(r)
        return r

    def xdotool(self, *args, timeout=10):
        out = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True,
                             text=True, timeout=timeout)
        if out.returncode != 0:
            raise RigError(f"xdotool {' '.join(map(str, args))} failed: {out.stderr.strip()}")
        return out.stdout

    def windows(self, name):
        """X windows whose name is exactly name (mapped or not)."""
        out = subprocess.run(["xdotool", "search", "--name", f"^{_regex(name)}$"], env=self.env,
                             capture_output=True, text=True, timeout=10)
        return [int(w) for w in out.stdout.split()]

    def visible_windows(self, name):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                              f"^{_regex(name)}$"], env=self.env, capture_output=True,
                             text=True, timeout=10)
        return [int(w) for w in out.stdout.split()]

    def wait_visible_window(self, name, timeout=10):
        return poll(f"visible window {name!r}", lambda: self.visible_windows(name), timeout,
                    0.03)[0]

    def focus(self, wid):
        self.xdotool("windowfocus", "--sync", wid)

    def key(self, *codes, delay_ms=30):
        """Presses and releases keys given as X key codes (physical keys)."""
        for c in codes:
            self.xdotool("key", "--delay", delay_ms, _keyarg(c))

    def key_down(self, code):
        self.xdotool("keydown", _keyarg(code))

    def key_up(self, code):
        self.xdotool("keyup", _keyarg(code))

    def keysyms(self, code):
        """The key symbols the X server's keymap has on a key code (all levels)."""
        out = subprocess.run(["xkbcomp", "-xkb", self.display, "-"], env=self.env,
                             capture_output=True, text=True, timeout=10)
        names = dict(re.findall(r"^\s*<(\w+)>\s*=\s*(\d+);", out.stdout, re.M))
        key = next((k for k, v in names.items() if int(v) == code), None)
        if key is None:
            return []
        m = re.search(r"key <" + key + r">\s*\{([^}]*)\}", out.stdout)
        return re.findall(r"[A-Za-z_0-9]+", m.group(1).split("[", 2)[-1]) if m else []

    def focused_window(self):
        return int(self.xdotool("getwindowfocus").strip())

    def pointer(self):
        out = self.xdotool("getmouselocation", "--shell")
        vals = dict(line.split("=", 1) for line in out.split())
        return int(vals["X"]), int(vals["Y"])

    def mouse_move(self, x, y):
        # --sync waits for the pointer to move, which it never does if it is there already.
        x, y = int(x), int(y)
        if self.pointer() != (x, y):
            self.xdotool("mousemove", "--sync", x, y)

    def click(self, x, y, button=1):
        self.mouse_move(x, y)
        self.xdotool("click", button)

    def mouse_down(self, button=1):
        self.xdotool("mousedown", button)

    def mouse_up(self, button=1):
        self.xdotool("mouseup", button)


# xdotool reads a bare number as a key code unless it also names a key symbol: the digits
# 0..9 are symbols, so key code 9 (Escape) is given by name.
_LOW_KEYCODES = {9: "Escape"}


def _keyarg(code):
    if isinstance(code, int) and code < 10:
        return _LOW_KEYCODES[code]
    return code


def _die_with_parent():
    # Should this process be killed outright, the servers go with it.
    try:
        ctypes.CDLL(None).prctl(1, signal.SIGTERM, 0, 0, 0)  # PR_SET_PDEATHSIG
    except Exception:
        pass


def _regex(text):
    import re

    return re.escape(text)


def find_program():
    exe = os.environ.get("ZAN_PROGRAM")
    if exe:
        return exe
    for cand in (os.path.join(HERE, "..", "..", "build", PROGRAM_NAME),):
        if os.path.exists(cand):
            return os.path.abspath(cand)
    raise RigError("set ZAN_PROGRAM to the built program")


class Program:
    """The program, copied into a fresh directory of its own and started there."""

    def __init__(self, rig, executable, workdir, extra_env, copy, args=()):
        self.rig = rig
        self.dir = workdir or tempfile.mkdtemp(prefix="prog-", dir=rig.root)
        os.makedirs(self.dir, exist_ok=True)
        if copy:
            self.exe = os.path.join(self.dir, PROGRAM_NAME)
            if not os.path.exists(self.exe):
                shutil.copy2(executable, self.exe)
        else:
            self.exe = executable
        env = dict(rig.env)
        env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   QT_QPA_PLATFORM="xcb")
        env.update(extra_env or {})
        self.env = env
        rig.started += 1
        n = rig.started
        self.log = rig.log_path(f"program-{n}.log")
        self._logf = open(self.log, "wb")
        self.t_start = time.monotonic()
        self.proc = subprocess.Popen([self.exe, *args], cwd=self.dir, env=env,
                                     stdin=subprocess.DEVNULL,
                                     stdout=self._logf, stderr=subprocess.STDOUT)
        self.pid = self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=10):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise RigError(f"the program did not end within {timeout} s")

    def kill(self):
        if self.proc.poll() is None:
            for pid in _descendants(self.pid):
                stop_pid(pid, signal.SIGKILL, 1)
            stop_pid(self.pid, signal.SIGTERM, 2)
        try:
            self.proc.wait(2)
        except subprocess.TimeoutExpired:
            pass
        self._logf.close()
        if self in self.rig.programs:
            self.rig.programs.remove(self)

    def output(self):
        self._logf.flush()
        try:
            with open(self.log, "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def files(self):
        return sorted(f for f in os.listdir(self.dir) if f != PROGRAM_NAME)

    def rss_kib(self):
        """Resident set size of the process in KiB."""
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0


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


class XTest:
    """Key events sent straight through the XTEST extension, for timing: the time taken
    right after the request is flushed to the server is the key event's time."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RigError(f"cannot open display {display}")

    def key(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        self.x11.XFlush(self.dpy)
        return time.monotonic()

    def sync(self):
        self.x11.XSync(self.dpy, 0)

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None


class MapWatcher:
    """Notes the time at which each top-level window is mapped (a MapNotify on the root
    window; with no window manager the program's windows are the root's children)."""

    class XMapEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                    ("override_redirect", ctypes.c_int)]

    def __init__(self, display):
        x = ctypes.CDLL("libX11.so.6")
        self.x = x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                 ctypes.POINTER(ctypes.c_char_p)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RigError(f"cannot open display {display}")
        root = x.XDefaultRootWindow(self.dpy)
        x.XSelectInput(self.dpy, root, 1 << 19)  # SubstructureNotifyMask
        x.XFlush(self.dpy)
        self.maps = []  # (monotonic time, window id)
        self.lock = threading.Lock()
        self.running = True
        self.fd = x.XConnectionNumber(self.dpy)
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        import select

        ev = ctypes.create_string_buffer(192)
        while self.running:
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, ev)
                now = time.monotonic()
                e = MapWatcher.XMapEvent.from_buffer(ev)
                if e.type == 19:  # MapNotify
                    with self.lock:
                        self.maps.append((now, e.window))
            select.select([self.fd], [], [], 0.05)

    def mapped(self, title, after=0.0):
        """Time of the first map after `after` of a window whose name is title, or None."""
        with self.lock:
            maps = [m for m in self.maps if m[0] >= after]
        for t, w in maps:
            if self._name(w) == title:
                return t
        return None

    def _name(self, window):
        # Names are read on a connection of their own: the watcher's belongs to its thread.
        out = subprocess.run(["xprop", "-id", str(window), "WM_NAME"], capture_output=True,
                             text=True, env={**os.environ}, timeout=5)
        line = out.stdout.strip()
        if "=" not in line:
            return None
        return line.split("=", 1)[1].strip().strip('"')

    def close(self):
        self.running = False
        self.thread.join(1)
        self.x.XCloseDisplay(self.dpy)
