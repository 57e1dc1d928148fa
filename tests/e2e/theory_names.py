#!/usr/bin/python3
"""Scenarios of the circle's centre as a teacher: chords and intervals from a MIDI keyboard of
ours (a JACK client) named in the centre as a German musician names them, with their function
in the key selected on the circle, the root highlighted on the ring and the keys that fit the
sounding notes marked, all read as a screen reader reads them (the accessibility tree) and
from the screen. The expected texts come from the music theory below, not from the program.
Run like scenarios.py (NAME, or --list)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import a11y  # noqa: E402
import midi_input  # noqa: E402
import scenarios  # noqa: E402
from desktops import Shot  # noqa: E402
from midi_rig import JackServer, MidiSource  # noqa: E402
from scenarios import TWIPS, centre_labels, equal  # noqa: E402
from session import MAIN, Session  # noqa: E402
from zanrig import RigError, poll  # noqa: E402

# Only the scenarios of this file.
for _name in list(scenarios.SCENARIOS):
    del scenarios.SCENARIOS[_name]
scenario = scenarios.scenario

# ---- German note names ---------------------------------------------------------------------

LETTERS = "CDEFGAH"
LETTER_PITCH = [0, 2, 4, 5, 7, 9, 11]


def note_name(letter, alteration):
    """The German name of a letter (0 C .. 6 H) raised (+) or lowered (-) by semitones."""
    base = LETTERS[letter]
    if alteration == 0:
        return base
    if alteration > 0:
        return base + "is" * alteration
    if base == "H":
        return "B" if alteration == -1 else "Heses"
    if base in "EA":  # Es, As; Eses, Asas
        return base + "s" + ("es" if base == "E" else "as") * (-alteration - 1)
    return base + "es" * -alteration


def letter_of(name):
    return 6 if name.upper() == "B" else LETTERS.index(name[0].upper())


def alteration_of(name):
    letter = letter_of(name)
    return next(a for a in range(-2, 3) if note_name(letter, a).lower() == name.lower())


def spell_above(lower, steps, pitch):
    """Pitch class `pitch` written on the letter `steps` above the written note `lower`."""
    letter = (letter_of(lower) + steps) % 7
    alteration = (pitch - LETTER_PITCH[letter] + 18) % 12 - 6
    return note_name(letter, alteration)


# ---- the circle as it writes itself ----------------------------------------------------------

POSITION_PITCH = [7 * p % 12 for p in range(12)]  # clockwise from C at the top


class Circle:
    """The ring captions, the name tables and the selected key, as the circle's rules give
    them: "#+b" writes the flat keys (Des Es F As B) with flats and Fis/Ges after the key
    chosen before it; "#" writes sharps only, B flat being "B"."""

    SHARPS = ["C", "Cis", "D", "Dis", "E", "F", "Fis", "G", "Gis", "A", "Ais", "H"]
    FLATS = ["C", "Des", "D", "Es", "E", "F", "Ges", "G", "As", "A", "B", "H"]
    SHARPS_ONLY = SHARPS[:10] + ["B", "H"]

    def __init__(self):
        self.notation, self.flat, self.key = "#+b", False, 0

    def toggle(self):
        self.notation = "#" if self.notation == "#+b" else "#+b"
        self.flat, self.key = False, 0

    def select(self, key):
        self.key = key
        if key in (1, 3, 5, 8, 10):
            self.flat = True
        elif key != 6:
            self.flat = False

    def table(self):
        if self.notation == "#":
            return self.SHARPS_ONLY
        return self.FLATS if self.flat else self.SHARPS

    def outer(self, pc):
        if self.notation == "#":
            return ["C", "G", "D", "A", "E", "H", "Fis", "Cis", "Gis", "Dis", "B",
                    "F"][POSITION_PITCH.index(pc)]
        six = "Ges" if self.flat else "Fis"
        return ["C", "G", "D", "A", "E", "H", six, "Des", "As", "Es", "B",
                "F"][POSITION_PITCH.index(pc)]

    def inner(self, minor_pc):
        six = "es" if self.notation == "#+b" and self.flat else "dis"
        position = POSITION_PITCH.index((minor_pc + 3) % 12)
        return ["a", "e", "h", "fis", "cis", "gis", six, "b", "f", "c", "g", "d"][position]

    def selector(self, key):
        return f"{self.outer(key)} / {self.inner((key + 9) % 12)}"


# ---- chords ------------------------------------------------------------------------------------

# kind: suffix, minor third, tones (semitones above the root, letters above it, role),
# the name in words (%1 the root as written, %2 the same capitalised), whether a bass on
# the third, fifth or seventh is an inversion by number.
KINDS = {
    "major": ("", False, [(0, 0, "root"), (4, 2, "third"), (7, 4, "fifth")],
              "%1-Dur-Dreiklang", True),
    "minor": ("", True, [(0, 0, "root"), (3, 2, "third"), (7, 4, "fifth")],
              "%1-Moll-Dreiklang", True),
    "7": ("7", False, [(0, 0, "root"), (4, 2, "third"), (7, 4, "fifth"), (10, 6, "seventh")],
          "Dominantseptakkord auf %2", True),
    "m7": ("7", True, [(0, 0, "root"), (3, 2, "third"), (7, 4, "fifth"), (10, 6, "seventh")],
           "%1-Moll-Septakkord", True),
    "6": ("6", False, [(0, 0, "root"), (4, 2, "third"), (7, 4, "fifth"), (9, 5, "added")],
          "%1-Dur-Dreiklang mit großer Sexte", True),
    "sus2": ("sus2", False, [(0, 0, "root"), (2, 1, "added"), (7, 4, "fifth")],
             "sus2-Akkord auf %2 (Sekunde statt Terz)", False),
    "sus4": ("sus4", False, [(0, 0, "root"), (5, 3, "added"), (7, 4, "fifth")],
             "sus4-Akkord auf %2 (Quarte statt Terz)", False),
    "7sus4": ("7sus4", False,
              [(0, 0, "root"), (5, 3, "added"), (7, 4, "fifth"), (10, 6, "seventh")],
              "Dominantseptakkord auf %2 mit Quarte statt Terz", False),
}
INVERSION = {"third": "erste", "fifth": "zweite", "seventh": "dritte"}
INTERVALS = ["Oktave", "kleine Sekunde", "große Sekunde", "kleine Terz", "große Terz",
             "reine Quarte", "Tritonus", "reine Quinte", "kleine Sexte", "große Sexte",
             "kleine Septime", "große Septime"]
INTERVAL_LETTERS = [0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6]

# Function theory in a major key: per degree of the scale, numeral, function, its words.
MAJOR = [0, 2, 4, 5, 7, 9, 11]
DEGREES = [("I", "T", "Tonika"), ("II", "Sp", "Subdominantparallele"),
           ("III", "Dp", "Dominantparallele"), ("IV", "S", "Subdominante"),
           ("V", "D", "Dominante"), ("VI", "Tp", "Tonikaparallele"),
           ("VII", "D\u0338", "verkürzter Dominantseptakkord")]
ORDINALS = ["erste", "zweite", "dritte", "vierte", "fünfte", "sechste", "siebte"]
SCALE_NUMERALS = ["I", "ii", "iii", "IV", "V", "vi", "vii"]  # as the degree's triad writes it


def scale_of(key):
    return {(key + i) % 12 for i in MAJOR}


def fitting(circle, pitches):
    """The selectors of the keys whose major scale holds every sounding pitch class."""
    if not pitches:
        return []
    return sorted(circle.selector(k) for k in range(12) if pitches <= scale_of(k))


class Expected:
    """What the centre should read: name, function line (written and in words), the whole
    in words, the ring caption highlighted ((ring, caption) or None), the fitting keys."""

    def __init__(self, circle, notes, kind=None, root=None):
        pitches = {n % 12 for n in notes}
        self.fitting = fitting(circle, pitches)
        self.name = self.line = self.line_words = self.spoken = ""
        self.ring = None
        if not notes:
            return
        if len(notes) == 2:
            self._interval(circle, sorted(notes))
        elif kind == "note":
            self.name = self.single(circle, root)
            self.spoken = f"Ton {self.name}"
        elif kind is not None:
            self._chord(circle, sorted(notes), kind, root)

    @staticmethod
    def single(circle, pc):
        return circle.table()[pc] if circle.notation == "#" else circle.outer(pc)

    def _interval(self, circle, notes):
        low, high = notes[0] % 12, notes[1] % 12
        semitones = (high - low) % 12
        if circle.notation == "#":
            lower, upper = circle.table()[low], circle.table()[high]
        else:
            lower = circle.outer(low)
            steps = INTERVAL_LETTERS[semitones]
            if semitones == 6:  # augmented fourth or diminished fifth: the fewer accidentals
                steps = min((3, 4), key=lambda st: abs(alteration_of(
                    spell_above(lower, st, high))))
            upper = spell_above(lower, steps, high)
        self.name = f"{lower} \u2013 {upper}"
        self.line = self.line_words = INTERVALS[semitones]
        self.spoken = f"{lower} und {upper}: {INTERVALS[semitones]}"

    def _chord(self, circle, notes, kind, root):
        suffix, minor, tones, words, counts = KINDS[kind]
        written = circle.inner(root) if minor else circle.outer(root)
        self.ring = ("inner" if minor else "outer", written)
        bass = notes[0] % 12
        self.name = written + suffix
        self.spoken = words.replace("%1", written).replace("%2", written[0].upper() +
                                                           written[1:])
        if bass != root:
            semis, steps, role = next(t for t in tones if (root + t[0]) % 12 == bass)
            bass_name = (circle.table()[bass] if circle.notation == "#"
                         else spell_above(written, steps, bass))
            self.name += "/" + bass_name
            self.spoken += (f", {INVERSION[role]} Umkehrung" if counts and role in INVERSION
                            else f", {bass_name} im Bass")
        self._function(circle, kind, root, {(root + t[0]) % 12 for t in tones}, minor, suffix)

    def _function(self, circle, kind, root, full, minor, suffix):
        key = circle.key
        rel = (root - key) % 12
        if full <= scale_of(key):
            d = MAJOR.index(rel)
            numeral, symbol, words = DEGREES[d]
            if (d, kind) == (4, "7"):
                symbol, words = "D7", "Dominantseptakkord"
            numeral = (numeral.lower() if minor else numeral) + suffix
            self.line = f"{numeral} \u00B7 {symbol}"
            self.line_words = f"{ORDINALS[d]} Stufe, {words}"
        elif kind in ("major", "7") and (rel + 5) % 12 in MAJOR[1:6]:
            d = MAJOR.index((rel + 5) % 12)  # the chord a fifth below the root
            seven = "7" if kind == "7" else ""
            self.line = (f"V{seven}/{SCALE_NUMERALS[d]} \u00B7 (D{seven}) \u2192 "
                         f"{DEGREES[d][1]}")
            self.line_words = f"Zwischendominante zur {DEGREES[d][2]} ({ORDINALS[d]} Stufe)"
        if self.line_words:
            self.spoken += f"; in {circle.table()[key]}-Dur: {self.line_words}"

    def reading(self):
        # The line as written is the description of the line in words where the two differ
        # (an interval's name is the same in both).
        written = "" if self.line == self.line_words else self.line
        return (self.name, self.line_words, written, self.spoken, self.fitting)


# ---- reading the program -----------------------------------------------------------------------

HIGHLIGHT = (0xFF, 0xF0, 0x8C)  # behind the root's ring caption
FIT_MARK = (0x00, 0x90, 0x30)  # the ring round a fitting key's selector


def reading(s: Session):
    """(name, function in words, function as written, name in words, fitting selectors)
    as the accessibility tree gives them."""
    name, function = centre_labels(s)
    fits = sorted(n.name for n in a11y.find(
        s.window(MAIN), role="radio button",
        pred=lambda n: n.description == "passt zu den gespielten Tönen"))
    return (name.name, function.name, function.description, name.description, fits)


def near(colour, target, tolerance=10):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, target))


def ring_labels(s: Session):
    """(ring, caption, node) for the circle's captions."""
    panel = a11y.find_one(s.window(MAIN), name="Quintenzirkel")
    cx, cy = panel.x + 2450 / TWIPS, panel.y + 2510 / TWIPS
    out = []
    for n in a11y.find(panel, role="label"):
        r = ((n.cx - cx) ** 2 + (n.cy - cy) ** 2) ** 0.5
        if n.name and r > 900 / TWIPS:
            out.append(("outer" if r > 1500 / TWIPS else "inner", n.name, n))
    return out


def screen_marks(s: Session, shot_path):
    """From one screenshot: the ring captions shown highlighted, and the selectors with the
    fitting mark drawn round them."""
    shot = Shot(s.rig, shot_path)

    def count(x, y, w, h, colour):
        return sum(near(shot.pixel(xx, yy), colour) for yy in range(int(y), int(y + h))
                   for xx in range(int(x), int(x + w)))

    lit = sorted((ring, caption) for ring, caption, n in ring_labels(s)
                 if count(n.x, n.y, n.w, n.h, HIGHLIGHT) > n.w * n.h // 4)
    marked = []
    for sel in a11y.find(s.window(MAIN), role="radio button"):
        # The mark is a ring about 30 pixels across round the selector's middle.
        if count(sel.cx - 17, sel.cy - 17, 34, 34, FIT_MARK) >= 20:
            marked.append(sel.name)
    return lit, sorted(marked)


class Centre:
    """The program on its JACK server with our MIDI keyboard, and the circle as the test
    models it."""

    def __init__(self, s: Session, keys):
        self.s, self.keys, self.circle = s, keys, Circle()
        self.sounding = []
        self.last = None  # (kind, root) of the chord held across key changes
        self.shots = 0

    def expect(self, what, exp: Expected):
        s = self.s
        want = exp.reading()
        try:
            poll(f"{what}: the centre reads {want[0]!r}", lambda: reading(s) == want, 5)
        except RigError:
            got = reading(s)
            for label, g, w in zip(("name", "function in words", "function as written",
                                    "name in words", "keys marked as fitting"), got, want):
                equal(g, w, f"{what}: {label}")
        self.shots += 1
        path = os.path.join(s.rig.root, f"centre-{self.shots}.png")
        lit_want = [exp.ring] if exp.ring else []

        def on_screen():
            return screen_marks(s, path) == (lit_want, exp.fitting)

        try:
            poll(f"{what}: highlight and marks on the screen", on_screen, 3, 0.1)
        except RigError:
            lit, marked = screen_marks(s, path)
            equal(lit, lit_want, f"{what}: ring captions highlighted on the screen")
            equal(marked, exp.fitting, f"{what}: selectors marked on the screen")

    def play(self, notes, kind=None, root=None, what=None):
        """Adds notes to what sounds; kind and root are the chord all of it forms."""
        self.keys.send(*(f"on {n} 90" for n in notes))
        self.sounding += list(notes)
        self.expect(what or f"{notes} in {self.circle.notation!r}",
                    Expected(self.circle, self.sounding, kind, root))

    def release(self):
        if self.sounding:
            self.keys.send(*(f"off {n}" for n in self.sounding))
            self.sounding = []
        self.expect("all released", Expected(self.circle, []))

    def chord(self, what, notes, kind=None, root=None):
        self.play(notes, kind, root, what)
        self.release()

    def select(self, key, what):
        self.circle.select(key)
        self.s.select_key(key)
        exp = (Expected(self.circle, self.sounding, *self.last) if self.sounding
               else Expected(self.circle, []))
        self.expect(what, exp)

    def toggle(self):
        s = self.s
        current = self.circle.notation
        s.click_button(current)
        self.circle.toggle()
        poll(f"notation {self.circle.notation!r}",
             lambda: a11y.find(s.window(MAIN), role="push button",
                               name=self.circle.notation), 5)
        poll("C selected after the toggle", lambda: s.selector(0).checked, 5)


def with_centre(s: Session, body):
    with JackServer(s.rig, midi_input.server_name(s)) as jack:
        keys = MidiSource(s.rig, jack, "zan-e2e-keys")
        midi_input.piano_on_jack(s, jack, keys, "e2e-keys")
        c = Centre(s, keys)
        body(c)
        midi_input.end_program(s)
        keys.quit()


def held(c: Centre, what, notes, kind, root, keys_then):
    """A chord held while other keys are chosen on the circle: its function line follows."""
    c.last = (kind, root)
    c.play(notes, kind, root, what)
    for key, step in keys_then:
        c.select(key, f"{what}, then {step} chosen")
    c.release()


@scenario
def centre_sharps_and_flats(s: Session):
    """Notation "#+b": chords, a cluster, intervals and a single note from the MIDI keyboard
    with C, G, E, H, Es and F chosen on the circle; a chord held while the key changes."""

    def body(c: Centre):
        # D7 in C is the dominant of the dominant; in G the dominant itself; in E nothing.
        held(c, "D7 in C", [62, 66, 69, 72], "7", 2, [(7, "G"), (4, "E")])
        c.select(7, "G chosen")
        c.chord("E7 in G: the dominant of ii", [64, 68, 71, 74], "7", 4)
        c.chord("A in G: the dominant of the dominant", [57, 61, 64], "major", 9)
        c.chord("H7 in G: the dominant of vi", [59, 63, 66, 69], "7", 11)
        c.chord("G/H in G: the tonic, first inversion", [59, 62, 67], "major", 7)
        c.select(11, "H chosen")
        c.chord("Fis7 in H", [54, 58, 61, 64], "7", 6)
        c.chord("Fis7/Ais in H", [58, 61, 64, 66], "7", 6)
        c.chord("gis7 in H", [56, 59, 63, 66], "m7", 8)
        c.select(3, "Es chosen")
        c.chord("as-Moll in Es: the inner ring's gis, no function", [56, 59, 63], "minor", 8)
        c.chord("Es6 in Es: the bass as root", [63, 67, 70, 72], "6", 3)
        c.chord("the same notes over C: c7", [60, 63, 67, 70], "m7", 0)
        c.chord("Des7/Ces in Es", [59, 61, 65, 68], "7", 1)
        c.select(5, "F chosen")
        c.chord("Gsus4 over C is Csus2 (the bass as root)", [60, 67, 74], "sus2", 0)
        c.chord("G7sus4/C in F", [48, 55, 62, 65], "7sus4", 7)
        c.chord("H and F: the tritone", [71, 77])
        c.chord("Es and Ges: a minor third", [63, 66])
        c.chord("C and C an octave apart", [60, 72])
        c.last = ("note", 0)
        c.play([60], "note", 0, "a single C")
        c.play([61, 62], None, None, "C Cis D: a cluster names nothing, no key fits")
        c.release()
        c.chord("a single F: seven keys fit", [65], "note", 5)

    with_centre(s, body)


@scenario
def centre_sharps_only(s: Session):
    """Notation "#": every note by the sharps view's names (B flat is "B"), with C, H and B
    chosen on the circle."""

    def body(c: Centre):
        c.toggle()
        c.chord("Fis/Ais in C", [58, 61, 66], "major", 6)
        c.chord("B major in C", [58, 62, 65], "major", 10)
        c.chord("Es major in C", [63, 67, 70], "major", 3)
        c.chord("D7 in C", [62, 66, 69, 72], "7", 2)
        c.select(11, "H chosen")
        c.chord("Fis/Ais in H", [58, 61, 66], "major", 6)
        c.select(10, "B chosen")
        c.chord("c7 in B", [60, 63, 67, 70], "m7", 0)
        c.chord("Des7/Ces in B", [59, 61, 65, 68], "7", 1)
        c.chord("Es and Ges in B", [63, 66])
        held(c, "F7 in B, then C and Fis chosen", [53, 57, 60, 63], "7", 5,
             [(0, "C"), (6, "Fis")])

    with_centre(s, body)


def main():
    return midi_input.main()


if __name__ == "__main__":
    sys.exit(main())
