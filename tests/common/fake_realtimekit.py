#!/usr/bin/python3
"""A RealtimeKit of the tests' own on a private bus: it owns org.freedesktop.RealtimeKit1,
tells its limits as properties, checks each request as the real service does (the thread
belongs to the caller, the caller's RLIMIT_RTTIME is set and within the limit) and writes every
request to a log, one line each:

    METHOD PID TID VALUE RTTIME_LIMIT OUTCOME

OUTCOME is "granted" (and the thread then runs SCHED_RR, or at the nice level, where this
process may set it), "applied-not" (granted, but this process lacks the right to apply it),
or "refused:WHY".

    fake_realtimekit.py BUS_ADDRESS LOG MODE
MODE: grant (both methods answer), no-realtime (MakeThreadRealtime is refused),
refuse (both are refused).
"""
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.RealtimeKit1"
PATH = "/org/freedesktop/RealtimeKit1"
MAX_PRIORITY = 15
MIN_NICE = -7
RTTIME_MAX = 200000


class Refused(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.AccessDenied"


def rttime_limit(pid):
    """The soft RLIMIT_RTTIME of `pid` in microseconds, or None when unlimited."""
    with open(f"/proc/{pid}/limits") as limits:
        for line in limits:
            if line.startswith("Max realtime timeout"):
                soft = line.split()[3]
                return None if soft == "unlimited" else int(soft)
    return None


class Service(dbus.service.Object):
    def __init__(self, bus, log, mode):
        super().__init__(bus, PATH)
        self.bus = bus
        self.log = log
        self.mode = mode

    def record(self, method, pid, tid, value, outcome):
        limit = rttime_limit(pid)
        with open(self.log, "a") as out:
            out.write(f"{method} {pid} {tid} {value} {limit} {outcome}\n")

    def check(self, method, sender, tid, value):
        pid = int(self.bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                         "s", (sender,)))
        limit = rttime_limit(pid)
        why = None
        if not os.path.exists(f"/proc/{pid}/task/{tid}"):
            why = "not a thread of the caller"
        elif method == "MakeThreadRealtime" and (limit is None or limit > RTTIME_MAX):
            why = "RLIMIT_RTTIME not set"
        elif method == "MakeThreadRealtime" and not 0 < value <= MAX_PRIORITY:
            why = "priority out of range"
        elif method == "MakeThreadHighPriority" and not MIN_NICE <= value < 0:
            why = "nice level out of range"
        elif self.mode == "refuse" or (self.mode == "no-realtime" and method == "MakeThreadRealtime"):
            why = "not allowed"
        if why:
            self.record(method, pid, tid, value, "refused:" + why.replace(" ", "-"))
            raise Refused(why)
        return pid

    @dbus.service.method(NAME, in_signature="tu", sender_keyword="sender")
    def MakeThreadRealtime(self, tid, priority, sender=None):
        pid = self.check("MakeThreadRealtime", sender, int(tid), int(priority))
        try:
            os.sched_setscheduler(int(tid), os.SCHED_RR | os.SCHED_RESET_ON_FORK,
                                  os.sched_param(int(priority)))
            outcome = "granted"
        except PermissionError:
            outcome = "applied-not"
        self.record("MakeThreadRealtime", pid, int(tid), int(priority), outcome)

    @dbus.service.method(NAME, in_signature="ti", sender_keyword="sender")
    def MakeThreadHighPriority(self, tid, nice, sender=None):
        pid = self.check("MakeThreadHighPriority", sender, int(tid), int(nice))
        try:
            os.setpriority(os.PRIO_PROCESS, int(tid), int(nice))
            outcome = "granted"
        except PermissionError:
            outcome = "applied-not"
        self.record("MakeThreadHighPriority", pid, int(tid), int(nice), outcome)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        values = {"MaxRealtimePriority": dbus.Int32(MAX_PRIORITY),
                  "MinNiceLevel": dbus.Int32(MIN_NICE),
                  "RTTimeUSecMax": dbus.Int64(RTTIME_MAX)}
        if interface != NAME or prop not in values:
            raise dbus.DBusException("no such property",
                                     name="org.freedesktop.DBus.Error.UnknownProperty")
        return values[prop]


def main():
    address, log, mode = sys.argv[1:4]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    service = Service(bus, log, mode)
    # The name last: whoever waits for it finds the service ready.
    name = dbus.service.BusName(NAME, bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del service, name


if __name__ == "__main__":
    main()
