"""Key events and window maps timed on the X server itself, for measurements: key events
sent through XTEST, and the times at which windows are mapped."""

import ctypes
import os
import subprocess
import threading
import time

from rig_procs import RigError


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
