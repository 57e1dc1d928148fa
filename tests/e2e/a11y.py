"""Reading the running program's windows through the accessibility tree (AT-SPI)."""

from zanrig import RigError, poll

_pyatspi = None


def at():
    global _pyatspi
    if _pyatspi is None:
        import pyatspi

        _pyatspi = pyatspi
    return _pyatspi


class Node:
    """One accessible object; its states, position and description are read when first
    asked for (each is a round trip to the program)."""

    __slots__ = ("acc", "name", "role", "depth", "parent", "_states", "_extents", "_desc")

    def __init__(self, acc, depth, parent):
        self.acc = acc
        self.depth = depth
        self.parent = parent
        self.name = acc.name or ""
        self.role = acc.getRoleName()
        self._states = self._extents = self._desc = None

    @property
    def states(self):
        if self._states is None:
            pa = at()
            st = self.acc.getState()
            self._states = {s for s in ("showing", "visible", "enabled", "focused", "checked",
                                        "pressed", "active", "sensitive", "selected",
                                        "focusable")
                            if st.contains(getattr(pa, "STATE_" + s.upper()))}
        return self._states

    @property
    def description(self):
        if self._desc is None:
            self._desc = self.acc.description or ""
        return self._desc

    def _ext(self):
        if self._extents is None:
            try:
                e = self.acc.queryComponent().getExtents(at().DESKTOP_COORDS)
                self._extents = (e.x, e.y, e.width, e.height)
            except Exception:
                self._extents = (0, 0, 0, 0)
        return self._extents

    x = property(lambda self: self._ext()[0])
    y = property(lambda self: self._ext()[1])
    w = property(lambda self: self._ext()[2])
    h = property(lambda self: self._ext()[3])

    @property
    def cx(self):
        return self.x + self.w / 2

    @property
    def cy(self):
        return self.y + self.h / 2

    @property
    def showing(self):
        return "showing" in self.states

    @property
    def enabled(self):
        return "enabled" in self.states

    @property
    def checked(self):
        return "checked" in self.states

    def value(self):
        return self.acc.queryValue().currentValue

    def text(self):
        t = self.acc.queryText()
        return t.getText(0, t.characterCount)

    def press(self):
        """Runs the object's first action (Press / Toggle)."""
        self.acc.queryAction().doAction(0)

    def __repr__(self):
        return (f"<{self.role} {self.name!r} {sorted(self.states)} "
                f"{self.x},{self.y} {self.w}x{self.h}>")


def applications(name):
    desktop = at().Registry.getDesktop(0)
    out = []
    for i in range(desktop.childCount):
        try:
            a = desktop.getChildAtIndex(i)
            if a is not None and a.name == name:
                out.append(a)
        except Exception:
            pass
    return out


def application_of(pid, name, timeout=15):
    """The accessible application of the process pid."""

    def find():
        for a in applications(name):
            try:
                if a.get_process_id() == pid:
                    return a
            except Exception:
                pass
        return None

    return poll(f"the accessible application of pid {pid}", find, timeout, 0.05)


# Roles whose children are left out of a walk: a drop-down list's 128 entries make every
# read of the piano window slow and are never looked at.
PRUNED = {"combo box"}


def walk(acc, depth=0, parent=None, limit=4000):
    out = []
    stack = [(acc, depth, parent)]
    while stack and len(out) < limit:
        a, d, p = stack.pop()
        try:
            node = Node(a, d, p)
        except Exception:
            continue
        out.append(node)
        try:
            n = 0 if node.role in PRUNED else a.childCount
        except Exception:
            n = 0
        kids = []
        for i in range(n):
            try:
                c = a.getChildAtIndex(i)
            except Exception:
                c = None
            if c is not None:
                kids.append((c, d + 1, node))
        stack.extend(reversed(kids))
    return out


def windows(app):
    """Top-level windows of the application (frames, dialogs), as nodes."""
    out = []
    for i in range(app.childCount):
        try:
            out.append(Node(app.getChildAtIndex(i), 1, None))
        except Exception:
            pass
    return out


def window(app, title, timeout=10, showing=True):
    def find():
        for w in windows(app):
            if w.name == title and (not showing or w.showing):
                return w
        return None

    return poll(f"window {title!r}", find, timeout, 0.03)


def no_window(app, title, timeout=10):
    def gone():
        return not any(w.name == title and w.showing for w in windows(app))

    poll(f"window {title!r} to close", gone, timeout, 0.03)


def find(root, name=None, role=None, pred=None, showing=True):
    nodes = walk(root.acc if isinstance(root, Node) else root)
    return [n for n in nodes
            if (name is None or n.name == name) and (role is None or n.role == role)
            and (pred is None or pred(n)) and (not showing or n.showing)]


def find_one(root, name=None, role=None, pred=None, timeout=5, showing=True):
    def one():
        hits = find(root, name, role, pred, showing)
        return hits[0] if hits else None

    desc = " ".join(x for x in (role and f"role {role!r}", name is not None and f"name {name!r}")
                    if x)
    return poll(f"control with {desc or 'predicate'}", one, timeout, 0.03)


def dump(app):
    lines = []
    try:
        for n in walk(app):
            lines.append("  " * n.depth + repr(n))
    except Exception as exc:
        lines.append(f"(tree unreadable: {exc!r})")
    return "\n".join(lines)


def right_of(nodes, anchor, tolerance=6):
    """The node right of anchor in the same row, nearest first."""
    row = [n for n in nodes if n is not anchor and abs(n.cy - anchor.cy) <= tolerance
           and n.x >= anchor.x + anchor.w - tolerance and n.w > 0]
    row.sort(key=lambda n: n.x)
    return row


__all__ = ["Node", "applications", "application_of", "walk", "windows", "window", "no_window",
           "find", "find_one", "dump", "right_of", "RigError"]


class Listener:
    """An accessibility client that listens as a screen reader (Orca) does: a process of its
    own registers for window activation, focus and showing changes on the bus, and for every
    key press and release, synchronously and preemptively (it answers each key before the
    program may go on; it takes none). That makes Qt's bridge hand every key event to the
    bus first and deliver it to the program only when the answer comes."""

    CODE = ("import pyatspi\n"
            "def heard(event):\n"
            "    print('event', flush=True)\n"
            "def key(event):\n"
            "    print('key', flush=True)\n"
            "    return False\n"
            "for kind in ('window:activate', 'focus:', 'object:state-changed:focused',\n"
            "             'object:state-changed:showing'):\n"
            "    pyatspi.Registry.registerEventListener(heard, kind)\n"
            "pyatspi.Registry.registerKeystrokeListener(\n"
            "    key, mask=pyatspi.allModifiers(),\n"
            "    kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),\n"
            "    synchronous=True, preemptive=True)\n"
            "print('listening', flush=True)\n"
            "pyatspi.Registry.start()\n")

    def __init__(self, env):
        import subprocess

        self.proc = subprocess.Popen(["/usr/bin/python3", "-c", self.CODE], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = self.proc.stdout.readline()
        if line.strip() != b"listening":
            self.close()
            raise RigError("the accessibility listener did not start")
        import threading

        self.events = 0
        self.keys = 0
        threading.Thread(target=self._count, daemon=True).start()

    def _count(self):
        for line in self.proc.stdout:
            if line.strip() == b"event":
                self.events += 1
            elif line.strip() == b"key":
                self.keys += 1

    def heard(self):
        """How many events of the program the client has heard."""
        return self.events

    def keys_heard(self):
        """How many key presses and releases the bus passed to the client."""
        return self.keys

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(3)
            except Exception:
                self.proc.kill()
