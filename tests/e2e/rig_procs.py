"""The rig's processes: waiting for a condition, and finding and stopping processes by id
through /proc (never by name), so that only what a rig started is stopped."""

import ctypes
import os
import signal
import time


class RigError(AssertionError):
    pass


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


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def descendants(pid):
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        for c in children(p):
            out.append(c)
            todo.append(c)
    return out


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ", 1)[1][0] != "Z"
    except OSError:
        return False


def pids_with_token(token):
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
    if pid is None or not alive(pid):
        return
    try:
        os.kill(pid, sig)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + grace
    while alive(pid) and time.monotonic() < deadline:
        reap(pid)
        time.sleep(0.01)
    if alive(pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        deadline = time.monotonic() + 2
        while alive(pid) and time.monotonic() < deadline:
            reap(pid)
            time.sleep(0.01)
    reap(pid)


def reap(pid):
    try:
        os.waitpid(pid, os.WNOHANG)
    except ChildProcessError:
        pass


def die_with_parent():
    # Should this process be killed outright, the servers go with it.
    try:
        ctypes.CDLL(None).prctl(1, signal.SIGTERM, 0, 0, 0)  # PR_SET_PDEATHSIG
    except Exception:
        pass
