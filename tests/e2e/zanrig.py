"""A private desktop for driving the real program: X server, session bus with the
accessibility bus, and a sound server with a null sink, all started here and stopped
here by process id. The sound servers and the recorder are in sound_servers.py, the
handling of processes in rig_procs.py, the timing of key events and window maps in
x_timing.py; their names are importable from here too.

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
import time

from rig_procs import (RigError, children, descendants, die_with_parent, pids_with_token, poll,
                       stop_pid)
from sound_servers import (RATE, SINK, WIREPLUMBER_CONFIG, Recorder, SoundServers,
                           install_wireplumber_config)
from x_timing import MapWatcher, XTest

# What the tests and benchmarks take from here, wherever it is defined.
__all__ = ["RATE", "SINK", "WIREPLUMBER_CONFIG", "MapWatcher", "Program", "Recorder", "Rig",
           "RigError", "XTest", "find_program", "install_wireplumber_config", "poll", "stop_pid"]

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM_NAME = "zan-quintenzirkel"


class Rig(SoundServers):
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
        kw.setdefault("preexec_fn", die_with_parent)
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
        self.dbus_daemons = [c for c in children(p.pid) if c != self.dbus_sleeper]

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

    # ---- stop ----------------------------------------------------------------
    def stop(self):
        for r in list(self.recorders):
            r.stop()
        for prog in list(self.programs):
            prog.kill()
        # Everything below each process we started, collected before anything is stopped.
        tree = []
        for _, p in self.procs:
            tree.extend(descendants(p.pid))
        tree.extend(children(os.getpid()))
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
            for pid in pids_with_token(self.token):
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
            for pid in descendants(self.pid):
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
