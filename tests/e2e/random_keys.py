#!/usr/bin/python3
"""Random sequences of what a user and the desktop do to the running program, keys and
mouse buttons held throughout, checked after every step and at the end. Run like
scenarios.py (NAME, or --list)."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import a11y  # noqa: E402
import scenarios  # noqa: E402
from held_support import (click_at, escape_closes_at_first_press,  # noqa: E402
                          help_box_at_first_press, no_key_pressed, sustained_piano)
from scenarios import check  # noqa: E402
from session import K, MAIN, PIANO, Session  # noqa: E402
from zanrig import RigError, poll  # noqa: E402

# Only the scenarios of this file.
for name in list(scenarios.SCENARIOS):
    del scenarios.SCENARIOS[name]
scenario = scenarios.scenario


class KeysAtRandom:
    """What a user and the desktop do to the running program, one step at a time: keys
    pressed and released in either window or in another program, the instrument list and
    the pop-up menus opened with a click and closed with Escape, the help box, drags and a
    held mouse button on the keys, the keyboard moved between the windows, the piano
    minimised or hidden by the desktop and shown again. The test knows only what it holds
    down itself; what the program shows is read each time."""

    NOTE_KEYS = ("T", "U", "O", "Q", "D2", "Shift")

    def __init__(self, s: Session, rng):
        self.s, self.rig, self.rng = s, s.rig, rng
        self.held = []  # key codes the test holds down, in the order pressed
        self.mouse = False  # the mouse button held on a key
        self.other = None  # the window of another program
        self.last_up = None  # the key last let go
        self.log = []

    # ---- what the program shows
    def piano_shown(self):
        return s_showing(self.s, PIANO)

    def popups(self):
        """The program's visible X windows other than its two windows: lists, menus, boxes."""
        own = set(self.rig.visible_windows(PIANO)) | set(self.rig.visible_windows(MAIN))
        out = self.rig.xdotool("search", "--onlyvisible", "--pid", self.s.program.pid)
        return [int(w) for w in out.split() if int(w) not in own]

    def ensure_piano(self):
        if not self.piano_shown():
            self.s.focus(MAIN)
            self.s.click_button("Piano")
            self.s.piano()
        return self.s.xwindow(PIANO)

    def popup_closed_with_escape(self, what, open_it):
        """Opens a pop-up with a click, waits for it to show and closes it with Escape
        (Shift let go first: Shift+Escape is not Escape to Qt's lists and menus)."""
        if K["Shift"] in self.held:
            self.held.remove(K["Shift"])
            self.rig.key_up(K["Shift"])
        before = set(self.popups())
        since = self.s.mark()
        open_it()
        poll(f"{what} to open", lambda: set(self.popups()) - before, 5, 0.03)
        self.silent_elsewhere(since, f"{what} open")
        self.rig.key(K["Escape"])
        poll(f"{what} to close with Escape", lambda: not (set(self.popups()) - before), 5, 0.03)
        check(self.piano_shown(), f"Escape meant for {what} closed the piano")

    def silent_elsewhere(self, since, what):
        """With the keyboard gone from the piano, the keys it held are released there:
        nothing sounds unless Shift sustains or the mouse holds a key."""
        if K["Shift"] in self.held or self.mouse:
            return
        self.s.expect_silence(since, f"{what} after: {'; '.join(self.log)}")

    # ---- the steps; each returns what it did
    def press(self):
        free = [c for c in self.NOTE_KEYS if K[c] not in self.held]
        if not free:
            return self.release()
        code = K[self.rng.choice(free)]
        # Often the key just let go again (wherever it went up).
        if self.last_up in [K[c] for c in free] and self.rng.random() < 0.5:
            code = self.last_up
        # A note key pressed alone in the piano sounds at once, wherever it went up before.
        alone = code != K["Shift"] and not self.held and not self.mouse and \
            self.piano_shown() and self.rig.focused_window() == self.s.xwindow(PIANO)
        since = self.s.mark()
        self.rig.key_down(code)
        self.held.append(code)
        if alone:
            try:
                self.s.wait_sound(since)
            except RigError:
                raise AssertionError(f"key {code} pressed alone in the piano does not sound "
                                     f"after: {'; '.join(self.log)}")
        return f"key {code} down" + (", alone in the piano" if alone else "")

    def release(self):
        if not self.held:
            return self.press()
        code = self.held.pop(self.rng.randrange(len(self.held)))
        self.rig.key_up(code)
        self.last_up = code
        return f"key {code} up"

    def tap_in_main(self):
        # A digit or function key does nothing there; a letter opens (or shows) the piano.
        since = self.s.mark()
        self.s.focus(MAIN)
        self.silent_elsewhere(since, "the keyboard in the main window")
        code = K[self.rng.choice(("D1", "F2", "P", "W"))]
        self.rig.key(code)
        if code in (K["P"], K["W"]):
            self.s.piano()
        return f"key {code} in the main window"

    def focus_main(self):
        since = self.s.mark()
        self.s.focus(MAIN)
        self.silent_elsewhere(since, "the keyboard in the main window")
        return "keyboard to the main window"

    def focus_elsewhere(self):
        # Another program takes the keyboard: what is pressed or released meanwhile goes
        # there, unseen by the program.
        since = self.s.mark()
        if self.other is None:
            self.rig._spawn("other-program", ["xmessage", "-geometry", "+1100+950", "anderswo"])
            self.other = self.rig.wait_visible_window("xmessage")
        self.rig.focus(self.other)
        self.silent_elsewhere(since, "the keyboard in another program")
        if self.held and self.rng.random() < 0.7:
            return "keyboard to another program, " + self.release()
        return "keyboard to another program"

    def focus_piano(self):
        self.rig.focus(self.ensure_piano())
        return "keyboard to the piano"

    def instrument_list(self):
        self.rig.focus(self.ensure_piano())
        selector = a11y.find_one(self.s.piano(), role="combo box")
        self.popup_closed_with_escape("the instrument list", lambda: click_at(self.s, selector))
        return "instrument list opened and closed with Escape"

    def menu(self):
        self.rig.focus(self.ensure_piano())
        name = self.rng.choice(("Hilfe", "Instrumente"))
        self.popup_closed_with_escape(f"the menu of {name!r}",
                                      lambda: self.s.click_button(name, PIANO))
        return f"menu {name!r} opened and closed with Escape"

    def help_box(self):
        self.rig.focus(self.ensure_piano())
        help_box_at_first_press(self.s, "F1 in the random sequence")
        return "help box shown and closed"

    def drag(self):
        if self.mouse:
            return self.mouse_up()
        self.ensure_piano()
        a, b = self.rng.randrange(20, 45), self.rng.randrange(20, 45)
        self.rig.mouse_move(*self.s.piano_key_point(a))
        self.rig.mouse_down()
        self.rig.mouse_move(*self.s.piano_key_point(b))
        self.rig.mouse_up()
        return f"drag from key {a} to key {b}"

    def mouse_down(self):
        if self.mouse:
            return self.mouse_up()
        self.ensure_piano()
        index = self.rng.randrange(20, 45)
        self.rig.mouse_move(*self.s.piano_key_point(index))
        self.rig.mouse_down()
        self.mouse = True
        return f"mouse held on key {index}"

    def mouse_up(self):
        if not self.mouse:
            return self.mouse_down()
        self.rig.mouse_up()
        self.mouse = False
        return "mouse released"

    def minimise(self):
        self.ensure_piano()
        # Without a window manager the window stays mapped; the program takes it as
        # minimised. The main window's button shows it again.
        self.s.click_button("Minimieren", PIANO)
        time.sleep(0.2)
        self.s.focus(MAIN)
        self.s.click_button("Piano")
        self.s.piano()
        return "piano minimised and shown again"

    def hidden_by_desktop(self):
        # As a desktop hides a window (another workspace) and shows it again, the keyboard
        # gone with it; the keyboard then comes back to the piano.
        piano = self.ensure_piano()
        self.rig.xdotool("windowunmap", "--sync", piano)
        time.sleep(0.2)
        self.rig.xdotool("windowmap", "--sync", piano)
        self.rig.focus(piano)
        return "piano hidden by the desktop and shown again"

    # The steps a held mouse button allows (no clicks elsewhere while it is down).
    WITH_MOUSE = ("press", "release", "focus_main", "focus_piano", "help_box", "mouse_up")
    ALL = ("press",) * 5 + ("release",) * 5 + (
           "tap_in_main", "focus_main", "focus_piano", "focus_elsewhere", "focus_elsewhere",
           "instrument_list", "menu", "help_box", "drag", "mouse_down", "mouse_up", "minimise", "hidden_by_desktop")

    def step(self):
        name = self.rng.choice(self.WITH_MOUSE if self.mouse else self.ALL)
        did = getattr(self, name)()
        self.log.append(did)
        # Nothing held: no key is shown pressed.
        if not self.held and not self.mouse and self.piano_shown():
            try:
                poll("no key shown pressed", lambda: no_key_pressed(self.s), 3)
            except RigError:
                raise AssertionError(f"a key is shown pressed with nothing held after: "
                                     f"{'; '.join(self.log)}")

    def let_go_of_everything(self):
        if self.mouse:
            self.mouse_up()
        while self.held:
            self.rig.key_up(self.held.pop())


def s_showing(s: Session, title):
    return any(w.name == title and w.showing and w.role not in ("alert", "dialog")
               for w in a11y.windows(s.app))


@scenario
def keys_at_random(s: Session):
    """Random sequences (seeded; ZAN_E2E_SEED repeats one) of what a user and the desktop
    do to the program: keys pressed and released in either window or in another program, the instrument list and
    the pop-up menus opened with a click and closed with Escape, the help box, drags and a
    held mouse button on the keys, the keyboard moved between the windows, the piano
    minimised or hidden by the desktop and shown. With nothing held no key shows pressed; at the end, with every key
    and button let go, nothing sounds, F1 in the piano shows the help at the first press
    and Escape closes it at the first press."""
    import random

    seed = int(os.environ.get("ZAN_E2E_SEED") or random.randrange(1 << 32))
    print(f"seed {seed} (ZAN_E2E_SEED={seed} repeats this sequence)", flush=True)
    rng = random.Random(seed)
    sustained_piano(s)
    walk = KeysAtRandom(s, rng)
    try:
        for _ in range(rng.randrange(40, 61)):
            walk.step()
    except BaseException:
        print("steps:", "; ".join(walk.log))
        raise
    finally:
        walk.let_go_of_everything()
    what = f"after {len(walk.log)} steps of seed {seed}"
    s.expect_silence(s.mark(), f"every key and button let go {what}")
    walk.rig.focus(walk.ensure_piano())
    poll(f"no key shown pressed {what}", lambda: no_key_pressed(s), 3)
    help_box_at_first_press(s, what)
    escape_closes_at_first_press(s, what)
    s.expect_no_sound(s.mark(), 0.5, f"the piano closed {what}")
    print("steps:", "; ".join(walk.log))


if __name__ == "__main__":
    sys.exit(scenarios.main())
