#!/usr/bin/python3
"""Scenarios of the scales on the piano's keys and of what the circle's blocks play: the
right-click menus opened with the mouse and read as a screen reader reads them (the focus
events of their items), chosen with the pointer; the keys' marks and names read from their
accessible descriptions; the chord modes, the scale row's directions and the cadence heard
on the null sink, their pitches and onsets measured. The expected scales and chords come
from the music theory below, not from the program. Run like scenarios.py (NAME, or --list)."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np  # noqa: E402

import a11y  # noqa: E402
import audio  # noqa: E402
import scenarios  # noqa: E402
from scenarios import centre_name, check, equal, open_piano  # noqa: E402
from session import ABOUT, K, MAIN, PIANO, Session  # noqa: E402
from theory_names import Circle, letter_of, note_name  # noqa: E402
from zanrig import RigError, poll  # noqa: E402

for _name in list(scenarios.SCENARIOS):
    del scenarios.SCENARIOS[_name]
scenario = scenarios.scenario

DOWN = 116  # the arrow key: moves into a menu that has just opened

# ---- menus as a screen reader meets them -----------------------------------------------------


class Menus:
    """Hears the program's focus events as a screen reader does. A pop-up menu is no child
    of the application's windows: it is met through the focus event of its item."""

    def __init__(self):
        import pyatspi
        from gi.repository import GLib

        self.context = GLib.MainContext.default()
        self.heard = []
        self.lost = 0  # focus losses heard: a menu that opens takes the keyboard
        pyatspi.Registry.registerEventListener(self._heard, "object:state-changed:focused")

    def _heard(self, event):
        if event.detail1:
            self.heard.append(event.source)
        else:
            self.lost += 1

    def pump(self):
        while self.context.iteration(False):
            pass

    def focused_item(self, timeout=5):
        """The next menu item to take the focus, pressing Down until one does (the menu
        takes the keyboard once it shows)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.pump()
            self.heard.clear()
            self.rig.key(DOWN)
            until = time.monotonic() + 0.4
            while time.monotonic() < until:
                self.pump()
                for acc in self.heard:
                    try:
                        if acc.getRoleName() == "menu item":
                            return acc
                    except Exception:
                        pass
                time.sleep(0.01)
        raise RigError("no menu item took the focus")

    def open(self, rig, x, y):
        """Right click at (x, y); the items of the menu that opens, as nodes."""
        self.rig = rig
        self.pump()
        lost = self.lost
        rig.click(x, y, button=3)
        # The arrow key only once the menu has the keyboard (in a window it would move
        # among the circle's keys).
        deadline = time.monotonic() + 2
        while self.lost == lost and time.monotonic() < deadline:
            self.pump()
            time.sleep(0.01)
        item = self.focused_item()
        return items_of(item.parent)


def items_of(menu_acc):
    out = []
    for i in range(menu_acc.childCount):
        n = a11y.Node(menu_acc.getChildAtIndex(i), 0, None)
        if n.role == "menu item":
            out.append(n)
    return out


def item(items, name):
    hits = [n for n in items if n.name == name]
    check(len(hits) == 1, f"menu item {name!r} among {[n.name for n in items]}")
    return hits[0]


def submenu(rig, items, name):
    """Moves the pointer onto the item `name`; the items of the submenu it opens."""
    parent = item(items, name)
    rig.mouse_move(parent.cx, parent.cy)

    def opened():
        if parent.acc.childCount < 1:
            return None
        sub = items_of(parent.acc.getChildAtIndex(0))
        return sub if sub and all(n.showing for n in sub) else None

    return poll(f"the submenu {name!r}", opened, 5, 0.05)


def choose(rig, items, name):
    n = item(items, name)
    rig.click(n.cx, n.cy)


def menu_state(items):
    return [(n.name, n.checked) for n in items]


# ---- scales ------------------------------------------------------------------------------------

# Intervals above the scale's own tonic, and where that tonic lies above the selected key's.
SCALES = {
    "Dur": (0, [0, 2, 4, 5, 7, 9, 11]),
    "Natürliches Moll": (9, [0, 2, 3, 5, 7, 8, 10]),
    "Harmonisches Moll": (9, [0, 2, 3, 5, 7, 8, 11]),
    "Melodisches Moll": (9, [0, 2, 3, 5, 7, 9, 11]),
    "Dorisch": (0, [0, 2, 3, 5, 7, 9, 10]),
    "Phrygisch": (0, [0, 1, 3, 5, 7, 8, 10]),
    "Lydisch": (0, [0, 2, 4, 6, 7, 9, 11]),
    "Mixolydisch": (0, [0, 2, 4, 5, 7, 9, 10]),
    "Lokrisch": (0, [0, 1, 3, 5, 6, 8, 10]),
}
SCALE_ORDER = list(SCALES)
BLACK = {1, 3, 6, 8, 10}


def spelled_scale(circle: Circle, kind, key):
    """(tonic pitch class, {pitch class: name}) of the scale: one letter per degree from
    the tonic's letter as the circle writes it (the relative minor on the inner ring)."""
    offset, steps = SCALES[kind]
    tonic = (key + offset) % 12
    written = circle.inner(tonic) if offset else circle.outer(tonic)
    if circle.notation == "#":
        return tonic, {(tonic + i) % 12: circle.table()[(tonic + i) % 12] for i in steps}
    letter = letter_of(written)
    names = {}
    for degree, i in enumerate(steps):
        pc = (tonic + i) % 12
        lt = (letter + degree) % 7
        names[pc] = note_name(lt, (pc - [0, 2, 4, 5, 7, 9, 11][lt] + 18) % 12 - 6)
    return tonic, names


def key_faces(s: Session):
    """{key index: description} of the piano's 65 keys (names as "C 4": index 36 is C 4 at
    the default octave offset)."""
    out = {}
    for n in a11y.find(s.keybed()):
        words = n.name.split(" ")
        if len(words) == 2 and n.description.split(", ")[0] in ("gedrückt", "nicht gedrückt"):
            pc = Circle.SHARPS.index(words[0])
            out[(int(words[1]) + 1) * 12 + pc - 24] = n.description
    return out


def expected_faces(circle, kind, key, names, black_names):
    tonic, spelled = spelled_scale(circle, kind, key)
    out = {}
    for i in range(65):
        pc = i % 12
        d = "nicht gedrückt"
        if pc in spelled:
            d += ", Tonleiter"
        if pc == tonic:
            d += ", Grundton"
        if names and (pc not in BLACK or black_names):
            label = spelled.get(pc) or circle.table()[pc]
            if label == "C":
                label += str((i + 24) // 12 - 1)
            d += ", Beschriftung " + label
        out[i] = d
    return out


class Piano:
    def __init__(self, s: Session):
        self.s, self.menus, self.circle = s, Menus(), Circle()
        self.kind, self.names, self.black = "Dur", False, False

    def key_menu(self):
        bed = self.s.keybed()
        # Low on a white key, below the black keys.
        return self.menus.open(self.s.rig, bed.x + 100, bed.y + bed.h - 8)

    def check_menu(self, what):
        items = self.key_menu()
        # The items of what the keys show, in their order; the menu's other items (language,
        # MIDI ports) are not this scenario's.
        shown = ("Tonleiter anzeigen", "Tonleiter", "Notennamen anzeigen", "Auch schwarze Tasten")
        equal([i for i in menu_state(items) if i[0] in shown],
              [("Tonleiter anzeigen", True), ("Tonleiter", False),
               ("Notennamen anzeigen", self.names), ("Auch schwarze Tasten", self.black)],
              f"{what}: the keys' menu")
        sub = submenu(self.s.rig, items, "Tonleiter")
        equal(menu_state(sub), [(k, k == self.kind) for k in SCALE_ORDER],
              f"{what}: the scale menu")
        self.s.rig.key(K["Escape"])
        self.s.rig.key(K["Escape"])

    def scale(self, kind):
        items = self.key_menu()
        choose(self.s.rig, submenu(self.s.rig, items, "Tonleiter"), kind)
        self.kind = kind

    def toggle(self, name):
        choose(self.s.rig, self.key_menu(), name)
        if name == "Notennamen anzeigen":
            self.names = not self.names
        else:
            self.black = not self.black
            self.names = self.names or self.black

    def select(self, key):
        self.circle.select(key)
        self.s.select_key(key)

    def expect(self, what):
        want = expected_faces(self.circle, self.kind, self.circle.key, self.names, self.black)
        try:
            poll(f"{what}: the keys' descriptions", lambda: key_faces(self.s) == want, 5)
        except RigError:
            got = key_faces(self.s)
            wrong = [(i, got.get(i), want[i]) for i in range(65) if got.get(i) != want[i]]
            raise AssertionError(f"{what}: keys (index, description, expected): {wrong[:6]}")


@scenario
def scales_on_the_keys(s: Session):
    """The piano's right-click menu: "Tonleiter" with its nine scales (Dur checked at
    first), the names of the notes and of the black keys. Marks and names read from the
    keys for D-Dorisch, Es-Lydisch, e-Moll harmonisch (for G), Fis-Dur and H-Phrygisch;
    the choices kept for the next start."""
    open_piano(s)
    p = Piano(s)
    p.check_menu("at first start")
    p.expect("C-Dur at first start")
    p.scale("Dorisch")
    p.select(2)
    p.expect("D-Dorisch")
    p.toggle("Notennamen anzeigen")
    p.expect("D-Dorisch with the names")
    p.scale("Lydisch")
    p.select(3)
    p.expect("Es-Lydisch with the names")
    p.toggle("Auch schwarze Tasten")
    p.expect("Es-Lydisch with the black keys' names")
    p.scale("Harmonisches Moll")
    p.select(7)
    p.expect("e-Moll harmonisch for G")
    p.scale("Dur")
    p.select(6)  # after G: Fis-Dur with sharps, its F key is Eis
    p.expect("Fis-Dur")
    p.scale("Phrygisch")
    p.select(11)
    p.expect("H-Phrygisch")
    p.check_menu("after the choices")
    # The next start keeps the scale and the names; the key is C again.
    workdir = s.program.dir
    s.focus(MAIN)
    s.rig.key(K["Escape"])
    equal(s.wait_exit(10), 0, "exit status")
    s.start(workdir=workdir)
    s.window(ABOUT)
    s.close_about()
    s.open_piano_by_key("P")
    s.piano_focus()
    p.circle = Circle()
    p.expect("H-Phrygisch kept: C-Phrygisch after the next start")
    p.check_menu("after the next start")


# ---- hearing -------------------------------------------------------------------------------------

FRAME, HOP = 4096, 240


def note_levels(x, notes):
    """{note: level of its fundamental per hop (5 ms)}, frames centred on the hop."""
    pad = np.concatenate([np.zeros(FRAME // 2), x, np.zeros(FRAME // 2)])
    n = 1 + (len(pad) - FRAME) // HOP
    idx = np.arange(FRAME)[None, :] + HOP * np.arange(n)[:, None]
    spectrum = np.abs(np.fft.rfft(pad[idx] * np.hanning(FRAME), axis=1))
    freqs = np.fft.rfftfreq(FRAME, 1 / audio.RATE)
    out = {}
    for note in set(notes):
        f = audio.midi_to_hz(note)
        band = (freqs > f * 2 ** (-0.4 / 12)) & (freqs < f * 2 ** (0.4 / 12))
        out[note] = spectrum[:, band].max(axis=1)
    return out


def onsets(x, steps, pace):
    """The time (s into x) at which each step's notes start: for each step, the first hop
    after the previous step's onset plus half a pace where a note of the step that the
    previous step lacks rises above half its loudest in the pace and a half that follows."""
    levels = note_levels(x, [n for step in steps for n in step])
    out, prev_time, prev = [], -pace, set()
    for step in steps:
        new = [n for n in step if n not in prev] or list(step)
        start = max(0, int((prev_time + pace / 2) * audio.RATE / HOP))
        end = start + int(2 * pace * audio.RATE / HOP)
        times = []
        for note in new:
            lv = levels[note][start:end]
            if not len(lv):
                return out
            rise = np.flatnonzero(lv > lv.max() / 2)
            times.append((start + int(rise[0])) * HOP / audio.RATE)
        prev_time, prev = min(times), set(step)
        out.append(round(prev_time, 3))
    return out


def expect_steps(x, steps, pace, what, tolerance, held=False):
    """Each step starts one pace after the one before (within the tolerance) and sounds
    its own notes (held: with those of the steps before)."""
    times = onsets(x, steps, pace)
    equal(len(times), len(steps), f"{what}: steps heard")
    gaps = [round(b - a, 3) for a, b in zip(times, times[1:])]
    check(all(abs(g - pace) <= tolerance for g in gaps),
          f"{what}: steps {pace} s apart expected, onsets at {times}")
    for i, (t, step) in enumerate(zip(times, steps)):
        a = int((t + 0.06) * audio.RATE)
        b = int((t + min(pace, 0.5) - 0.04) * audio.RATE)
        sounding = sorted({n for st in steps[:i + 1] for n in st}) if held else step
        complaint = audio.check_notes(x[a:b], sounding)
        check(complaint is None, f"{what}: step {i + 1} at {t} s ({step}): {complaint}")
    return times


def block_menu(s: Session, menus, head_name):
    head = a11y.find_one(s.window(MAIN), name=head_name)
    return menus.open(s.rig, head.cx, head.cy), head


def press_and_hold(s: Session, node, seconds):
    """Mouse pressed on node for seconds of sound; the recording from the first sound."""
    s.rig.mouse_move(node.cx, node.cy)
    since = s.mark()
    s.rig.mouse_down()
    on = s.wait_sound(since)
    x = s.listen(on, seconds)
    return on, x


def release(s: Session, what):
    released = s.mark()
    s.rig.mouse_up()
    s.expect_silence(released, what)


# Key G (7) from the middle octave: chord blocks G H D F and e G H D, its scale G..G.
G_MAJOR_BLOCK = [67, 71, 74, 77]
E_MINOR_BLOCK = [64, 67, 71, 74]
G_SCALE = [67, 69, 71, 72, 74, 76, 78, 79]


@scenario
def chord_and_row_modes(s: Session):
    """The chord blocks' menu ("Dreiklang", "Vierklang" checked, "Gebrochen", "Kadenz
    spielen") and the scale row's ("Aufwärts" checked, "Abwärts", "Auf und ab", "Kadenz
    spielen") read and chosen; with G chosen: the triad of the major block, the minor block
    broken (0.2 s apart, all held until release), the scale downwards and up and down
    (0.3 s a note), each heard, named in the centre and silent after."""
    menus = Menus()
    s.recorder()
    s.start_to_main()
    s.select_key(7)
    items, head = block_menu(s, menus, "Dur Akkord")
    equal(menu_state(items), [("Dreiklang", False), ("Vierklang", True), ("Gebrochen", False),
                              ("Kadenz spielen", False)], "the chord blocks' menu")
    choose(s.rig, items, "Dreiklang")
    on, x = press_and_hold(s, head, 0.6)
    complaint = audio.check_notes(x[int(0.1 * audio.RATE):], G_MAJOR_BLOCK[:3])
    check(complaint is None, f"the major block as a triad: {complaint}")
    poll("'G' in the centre for the triad", lambda: centre_name(s) == "G", 5)
    release(s, "the triad released")

    items, head = block_menu(s, menus, "Moll Akkord")
    equal(menu_state(items)[:3], [("Dreiklang", True), ("Vierklang", False),
                                  ("Gebrochen", False)], "the chord menu after Dreiklang")
    choose(s.rig, items, "Gebrochen")
    on, x = press_and_hold(s, head, 1.2)
    expect_steps(x[:int(0.8 * audio.RATE)], [[n] for n in E_MINOR_BLOCK], 0.2,
                 "the minor block broken", 0.08, held=True)
    complaint = audio.check_notes(x[int(0.85 * audio.RATE):], E_MINOR_BLOCK)
    check(complaint is None, f"the broken minor block held: {complaint}")
    poll("'e7' in the centre for the broken block", lambda: centre_name(s) == "e7", 5)
    release(s, "the broken block released")

    caption = a11y.find_one(s.window(MAIN), name="G - Dur :")
    items = menus.open(s.rig, caption.cx, caption.cy)
    equal(menu_state(items), [("Aufwärts", True), ("Abwärts", False), ("Auf und ab", False),
                              ("Kadenz spielen", False)], "the scale row's menu")
    s.rig.key(K["Escape"])  # closed unchosen
    for mode, notes in (("Abwärts", G_SCALE[::-1]), ("Auf und ab", G_SCALE + G_SCALE[-2::-1])):
        items = menus.open(s.rig, caption.cx, caption.cy)
        choose(s.rig, items, mode)
        on, x = press_and_hold(s, caption, 0.3 * len(notes) + 0.1)
        expect_steps(x, [[n] for n in notes], 0.3, f"the scale row {mode}", 0.1)
        release(s, f"the scale row {mode} released")
    items = menus.open(s.rig, caption.cx, caption.cy)
    equal(menu_state(items)[:3], [("Aufwärts", False), ("Abwärts", False),
                                  ("Auf und ab", True)], "the scale row's menu at the end")
    s.rig.key(K["Escape"])


# The cadence I IV V7 I of D from the middle octave, in close position on each root.
D_CADENCE = [[62, 66, 69], [67, 71, 74], [69, 73, 76, 79], [62, 66, 69]]
D_CADENCE_NAMES = ["D", "G", "A7", "D"]


@scenario
def cadence(s: Session):
    """"Kadenz spielen" from the chord blocks' menu with D chosen: D G A7 D, 0.8 s each,
    named in the centre as they sound, then silence. Started from the scale row's menu it
    stops at Escape (which then closes nothing), at a click and at a key of the piano (which
    then plays nothing), and nothing keeps sounding."""
    menus = Menus()
    s.recorder()
    s.start_to_main()
    s.select_key(2)
    items, head = block_menu(s, menus, "Dur Akkord")
    since = s.mark()
    choose(s.rig, items, "Kadenz spielen")
    on = s.wait_sound(since)
    seen = []
    deadline = time.monotonic() + 4
    while time.monotonic() < deadline and len(seen) < 5:
        name = centre_name(s)
        if name and (not seen or seen[-1] != name):
            seen.append(name)
        if seen == D_CADENCE_NAMES:
            break
    equal(seen, D_CADENCE_NAMES, "the cadence named in the centre")
    x = s.listen(on, 3.4)
    expect_steps(x, D_CADENCE, 0.8, "the cadence of D", 0.15)
    s.expect_silence(on + int(3.2 * audio.RATE), "the end of the cadence", within=1.0)
    poll("an empty centre after the cadence", lambda: centre_name(s) == "", 5)

    caption = a11y.find_one(s.window(MAIN), name="D - Dur :")
    circle = a11y.find_one(s.window(MAIN), name="Quintenzirkel")
    stops = [("Escape", lambda: s.rig.key(K["Escape"])),
             ("a click", lambda: s.rig.click(circle.x + 20, circle.y + circle.h - 20)),
             ("a key of the piano", lambda: (s.piano_focus(), s.rig.key(K["T"])))]
    for what, stop in stops:
        items = menus.open(s.rig, caption.cx, caption.cy)
        since = s.mark()
        choose(s.rig, items, "Kadenz spielen")
        s.wait_sound(since)
        stopped = s.mark()
        stop()
        s.expect_silence(stopped, f"the cadence stopped by {what}", within=1.0)
        check(s.program.running() and s.showing(MAIN) and s.showing(PIANO),
              f"{what} that stopped the cadence closed a window")
        s.expect_no_sound(s.mark(), 0.5, f"after {what} stopped the cadence")
    s.focus(MAIN)
    s.rig.key(K["Escape"])
    equal(s.wait_exit(10), 0, "exit status after the cadences")


def main():
    return scenarios.main()


if __name__ == "__main__":
    sys.exit(main())
