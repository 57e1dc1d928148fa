#!/usr/bin/python3
"""End-to-end scenarios: the built program on a private X server, session bus and
sound server, driven with real key and mouse events and heard on the null sink.

    scenarios.py NAME        run one scenario (exit status 0 when it passes)
    scenarios.py --list      the scenario names

The program is taken from $ZAN_PROGRAM. Output of a run (the program's output, the
servers' logs, and on failure a screenshot, the accessibility tree and the recorded
sound) goes to $ZAN_E2E_OUTPUT/NAME."""

import math
import os
import shutil
import signal
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import a11y  # noqa: E402
import audio  # noqa: E402
from session import ABOUT, K, MAIN, PIANO, TERMS, TWIPS, Session  # noqa: E402
from zanrig import Rig, RigError, poll  # noqa: E402

SCENARIOS = {}


def scenario(fn):
    SCENARIOS[fn.__name__] = fn
    return fn


def check(cond, message):
    if not cond:
        raise AssertionError(message)


def equal(got, expected, what):
    if got != expected:
        raise AssertionError(f"{what}: expected {expected!r}, got {got!r}")


# ---- first start ---------------------------------------------------------------------

@scenario
def terms_cancel(s: Session):
    """First start in an empty directory shows the terms dialog before anything else;
    "Abbrechen" ends the program, ticked or not, and leaves nothing behind."""
    for tick in (False, True):
        s.start()
        terms = s.window(TERMS)
        check(not s.showing(MAIN), "the main window shows while the terms dialog is open")
        check(not s.rig.visible_windows(MAIN), "the main window is mapped behind the terms")
        box = a11y.find_one(terms, role="check box")
        ok = a11y.find_one(terms, name="O.K.")
        check(not box.checked, "the acceptance box starts ticked")
        check(not ok.enabled, "O.K. starts enabled")
        text = a11y.find_one(terms, role="text").text()
        check("GARANTIE- UND HAFTUNGSAUSSCHLUSS" in text and "COPYRIGHT" in text,
              f"terms text lacks its headings: {text[:120]!r}")
        if tick:
            # Odd number of clicks: enabled; even: disabled.
            for clicks, enabled in ((1, True), (2, False), (3, True)):
                s.rig.click(box.cx, box.cy)
                poll(f"O.K. {'enabled' if enabled else 'disabled'} after {clicks} clicks",
                     lambda: a11y.find_one(terms, name="O.K.").enabled == enabled, 5)
        cancel = a11y.find_one(terms, name="Abbrechen")
        s.rig.click(cancel.cx, cancel.cy)
        s.wait_exit(10)
        equal(s.program.files(), [], "files left in the program directory after Abbrechen")
        check(not s.rig.visible_windows(MAIN), "a main window is left on screen")


@scenario
def terms_accept(s: Session):
    """"O.K." leads to the main window and then the About window over it; a key closes
    the About window without writing the web page. With no settings file written, the
    next start asks again."""
    s.start()
    s.accept_terms()
    about = s.window(ABOUT)
    check(s.showing(MAIN), "the main window is not shown under the About window")
    names = {n.name for n in a11y.find(about)}
    check("Z A N  Quintenzirkel Vers. 3.0" in names, f"About window title line missing: {names}")
    check(any(n.startswith(" E-Mail : ") for n in names), "About window lacks the e-mail line")
    main, about = s.window(MAIN), s.window(ABOUT)
    # The About window lies over the main window.
    check(about.x >= main.x - 2 and about.x + about.w <= main.x + main.w + 2
          and about.y >= main.y - 40 and about.y + about.h <= main.y + main.h + 2,
          f"About window {about} not over the main window {main}")
    s.close_about("Space")
    check(s.showing(MAIN), "the main window went away with the About window")
    equal(s.program.files(), [], "files in the program directory after the About window")
    # Escape in the main window ends the program; nothing is saved.
    s.focus(MAIN)
    s.rig.key(K["Escape"])
    s.wait_exit(10)
    workdir = s.program.dir
    equal(s.program.files(), [], "files in the program directory after Escape")
    # Next start in the same directory: the terms again.
    s.start(workdir=workdir)
    s.window(TERMS)
    check(not s.showing(MAIN), "second start skipped the terms dialog")
    cancel = a11y.find_one(s.window(TERMS), name="Abbrechen")
    s.rig.click(cancel.cx, cancel.cy)
    s.wait_exit(10)


@scenario
def second_instance(s: Session):
    """A second start while the program runs shows only "Das Programm läuft schon !" and
    ends, leaving nothing behind; the first instance keeps running and answers."""
    s.start_to_main()
    first, first_app = s.program, s.app
    second = s.start()
    box = s.window(MAIN)
    check(box.role in ("alert", "dialog"), f"second start shows a {box.role}, not a message box")
    texts = [n.name for n in a11y.find(box, role="label")]
    check("Das Programm läuft schon !" in texts, f"second start message: {texts!r}")
    check(not any(w.name in (TERMS, ABOUT) for w in a11y.windows(s.app)),
          "the second start shows more than the message box")
    ok = a11y.find_one(box, role="push button")
    s.rig.click(ok.cx, ok.cy)
    s.wait_exit(10)
    equal(second.files(), [], "files left by the second start")
    check(first.running(), "the first instance ended")
    s.program, s.app = first, first_app
    s.select_key(9)
    poll("A major in the first instance", lambda: s.chords_and_scale()[2] == "A - Dur :", 5)


# ---- circle of fifths ------------------------------------------------------------------

# (action, expected major chord, minor chord, scale caption, scale); actions run in order,
# since the names of key 6 follow the key chosen before it.
CIRCLE_CASES = [
    ("start", ["C", "E", "G", "Ais"], ["A", "C", "E", "G"], "C - Dur :",
     ["C", "D", "E", "F", "G", "A", "H"]),
    (7, ["G", "H", "D", "F"], ["E", "G", "H", "D"], "G - Dur :",
     ["G", "A", "H", "C", "D", "E", "Fis"]),
    (11, ["H", "Dis", "Fis", "A"], ["Gis", "H", "Dis", "Fis"], "H - Dur :",
     ["H", "Cis", "Dis", "E", "Fis", "Gis", "Ais"]),
    (6, ["Fis", "Ais", "Cis", "E"], ["Dis", "Fis", "Ais", "Cis"], "Fis - Dur :",
     ["Fis", "Gis", "Ais", "H", "Cis", "Dis", "F"]),
    (5, ["F", "A", "C", "Es"], ["D", "F", "A", "C"], "F - Dur :",
     ["F", "G", "A", "B", "C", "D", "E"]),
    (6, ["Ges", "B", "Des", "E"], ["Es", "Ges", "B", "Des"], "Ges - Dur :",
     ["Ges", "As", "B", "H", "Des", "Es", "F"]),
    ("#", ["C", "E", "G", "B"], ["A", "C", "E", "G"], "C - Dur :",
     ["C", "D", "E", "F", "G", "A", "H"]),
    (3, ["Dis", "G", "B", "Cis"], ["C", "Dis", "G", "B"], "Dis - Dur :",
     ["Dis", "F", "G", "Gis", "B", "C", "D"]),
    ("#+b", ["C", "E", "G", "Ais"], ["A", "C", "E", "G"], "C - Dur :",
     ["C", "D", "E", "F", "G", "A", "H"]),
    (3, ["Es", "G", "B", "Des"], ["C", "Es", "G", "B"], "Es - Dur :",
     ["Es", "F", "G", "As", "B", "C", "D"]),
]

CIRCLE_START = (["C", "G", "D", "A", "E", "H", "Fis", "Des", "As", "Es", "B", "F"],
                ["a", "e", "h", "fis", "cis", "gis", "dis", "b", "f", "c", "g", "d"])


@scenario
def circle_keys(s: Session):
    """Choosing keys on the circle with the mouse, and the notation toggle: the chord and
    scale cells and the circle's names read back through the accessibility tree."""
    s.start_to_main()
    equal(s.circle(), CIRCLE_START, "circle after start")
    for action, major, minor, caption, scale in CIRCLE_CASES:
        if action in ("#", "#+b"):
            current = "#" if action == "#+b" else "#+b"
            s.click_button(current)
            poll(f"notation button to read {action!r}",
                 lambda: a11y.find(s.window(MAIN), role="push button", name=action), 5)
            poll("C to be selected after the toggle", lambda: s.selector(0).checked, 5)
        elif action != "start":
            s.select_key(action)

        def shown():
            return s.chords_and_scale() == (major, minor, caption, scale)

        try:
            poll(f"display after {action!r}", shown, 5)
        except RigError:
            equal(s.chords_and_scale(), (major, minor, caption, scale), f"display after {action!r}")
        outer, inner = s.circle()
        if action == 6 and caption.startswith("Ges"):
            equal((outer[6], inner[6]), ("Ges", "es"), "circle position 6 in a flat key")
        elif action == 3 and caption.startswith("Dis"):
            equal(outer[6:10], ["Fis", "Cis", "Gis", "Dis"], "circle in notation #")
        elif action == "#+b":
            equal(s.circle(), CIRCLE_START, "circle back in notation #+b")


# ---- piano window ------------------------------------------------------------------------

@scenario
def piano_letter_key(s: Session):
    """Digits and function keys do nothing in the main window; a letter key (with or
    without Shift) opens the piano window."""
    s.start_to_main()
    s.focus(MAIN)
    s.rig.key(K["D1"], K["F2"])
    time.sleep(0.4)
    check(not s.showing(PIANO), "a digit or function key opened the piano window")
    s.rig.xdotool("key", "shift+33")  # Shift+P
    s.piano()
    check(s.showing(MAIN), "the main window went away when the piano opened")


def open_piano(s: Session, env=None):
    """Program at its main window, recorder running, piano opened with a letter key and
    focused."""
    s.recorder()
    s.start_to_main(env=env)
    s.open_piano_by_key("P")
    s.piano_focus()
    return s.piano()


def is_pressed(node):
    """A key's description starts with its state ("gedrückt" or "nicht gedrückt"), followed
    by its place in the selected scale (", Tonleiter", ", Grundton")."""
    return node.description.split(", ")[0] == "gedrückt"


def key_pressed(s: Session, name):
    return is_pressed(a11y.find_one(s.keybed(), name=name))


def hold(s: Session, *codes):
    for c in codes:
        s.rig.key_down(K[c] if isinstance(c, str) else c)


def let_go(s: Session, *codes):
    for c in codes:
        s.rig.key_up(K[c] if isinstance(c, str) else c)


# (keys held together, modifier held around them, expected MIDI notes); channel 1 with
# the default octave offset 24: T is key index 48, note 72.
KEYBOARD_CASES = [
    (("T",), None, [72]),
    (("T", "U", "O"), None, [72, 76, 79]),  # C major triad, C5 E5 G5
    (("Less",), None, [48]),  # the key left of Y: the lowest C, C3
    (("Less", "X", "V"), "Control", [72, 76, 79]),  # the lowest row two octaves up
    (("T",), "Alt", [48]),  # two octaves lower
    (("Y",), "Control", [74]),  # Y is D at map index 2: 2 + 48 + 24
    (("D2", "D3"), None, [66, 68]),  # digit row: the black keys Fis and Gis of the upper half
]


@scenario
def piano_keyboard(s: Session):
    """Notes and chords from the computer keyboard sound at the right pitches, show their
    keys pressed, and fall silent when the keys are released; Shift sustains."""
    open_piano(s)
    for keys, modifier, notes in KEYBOARD_CASES:
        what = f"{'+'.join(((modifier,) if modifier else ()) + keys)}"
        since = s.mark()
        if modifier:
            hold(s, modifier)
        hold(s, *keys)
        on = s.expect_notes(notes, since, what)
        if len(keys) > 1 and not modifier:
            # Held past the keyboard's auto-repeat delay: the chord sounds on, struck once,
            # with all its keys shown pressed.
            x = s.listen(on, 1.4)
            again = audio.reattacks(x)
            check(not again, f"{what} held: struck again at {again} s after the first sound")
            complaint = audio.check_notes(x[-int(0.3 * audio.RATE):], notes)
            check(complaint is None, f"{what} held for 1.4 s: {complaint}")
            pressed = [n.name for n in a11y.find(s.keybed(),
                                                  pred=is_pressed)]
            check(len(pressed) == len(keys), f"{what} held: keys shown pressed: {pressed}")
        released = s.mark()
        let_go(s, *keys)
        if modifier:
            let_go(s, modifier)
        s.expect_silence(released, f"{what} released")
        poll(f"{what}: keys raised again",
             lambda: not a11y.find(s.keybed(), pred=is_pressed), 3)
    # Keys without a note (D, J, 5) stay silent.
    since = s.mark()
    s.rig.key(K["D"], K["J"], 14)
    s.expect_no_sound(since, 0.5, "D, J and 5")
    # Shift sustains: T and Z keep sounding after their release until Shift goes up.
    hold(s, "Shift")
    s.rig.key(K["T"], K["Z"])
    since = s.mark()
    time.sleep(0.15)
    s.expect_notes([72, 74], since - int(0.1 * 48000), "T and Z sustained with Shift")
    released = s.mark()
    let_go(s, "Shift")
    s.expect_silence(released, "Shift released after T and Z")


@scenario
def piano_mouse(s: Session):
    """The mouse plays the on-screen keys: a click, a drag across two keys (both sound
    until the button goes up), and a release outside the keys (the note sounds on until a
    key of the computer keyboard is pressed and released)."""
    open_piano(s)
    marker = a11y.find_one(s.keybed(), name="Markierung", showing=False)
    check(not marker.showing, "the marker shows before anything was played")
    # Key 40 is E4 (note 64) with the default octave offset.
    x, y = s.piano_key_point(40)
    since = s.mark()
    s.rig.mouse_move(x, y)
    s.rig.mouse_down()
    s.expect_notes([64], since, "mouse on key 40")
    check(key_pressed(s, "E 4"), "key 40 not shown pressed under the mouse")
    marker = a11y.find_one(s.keybed(), name="Markierung")
    check(abs(marker.cx - x) <= 3, f"marker at {marker.cx}, not under key 40 at {x}")
    released = s.mark()
    s.rig.mouse_up()
    s.expect_silence(released, "mouse released over key 40")
    poll("marker hidden after the release",
         lambda: not a11y.find(s.keybed(), name="Markierung"), 3)

    # Drag from key 40 over key 41 (F4) and back, then release.
    since = s.mark()
    s.rig.mouse_move(*s.piano_key_point(40))
    s.rig.mouse_down()
    s.wait_sound(since)
    s.rig.mouse_move(*s.piano_key_point(41))
    poll("key 41 shown pressed in the drag", lambda: key_pressed(s, "F 4"), 3)
    check(key_pressed(s, "E 4"), "key 40 no longer shown pressed in the drag to key 41")
    s.expect_notes([64, 65], s.mark(), "drag from key 40 to key 41", onset=False)
    s.rig.mouse_move(*s.piano_key_point(40))
    released = s.mark()
    s.rig.mouse_up()
    s.expect_silence(released, "drag released")

    # A black key: key 42 is Fis4 (note 66).
    since = s.mark()
    s.rig.mouse_move(*s.piano_key_point(42))
    s.rig.mouse_down()
    s.expect_notes([66], since, "mouse on the black key 42")
    released = s.mark()
    s.rig.mouse_up()
    s.expect_silence(released, "black key released")

    # Released outside the keys: the note goes on; a computer key releases it.
    since = s.mark()
    s.rig.mouse_move(*s.piano_key_point(43))
    s.rig.mouse_down()
    s.wait_sound(since)
    main = s.window(MAIN)
    s.rig.mouse_move(main.cx, main.cy)
    s.rig.mouse_up()
    since = s.mark()
    time.sleep(0.1)
    s.expect_notes([67], since, "G4 after the mouse was released outside the keys")
    s.piano_focus()
    released = s.mark()
    s.rig.key(K["D"])
    s.expect_silence(released, "key D pressed and released after the mouse left")


def centre_labels(s: Session):
    """The two labels in the free centre of the circle, read through the accessibility
    tree: the name above, the function (or an interval's name) below."""
    panel = a11y.find_one(s.window(MAIN), name="Quintenzirkel")
    cx, cy = panel.x + 2450 / TWIPS, panel.y + 2510 / TWIPS
    near = sorted((n for n in a11y.find(panel, role="label")
                   if math.hypot(n.cx - cx, n.cy - cy) < 600 / TWIPS), key=lambda n: n.cy)
    check(len(near) == 2, f"{len(near)} labels in the centre of the circle")
    return near


def centre_name(s: Session):
    """The name in the centre of the circle."""
    return centre_labels(s)[0].name


def centre(s: Session):
    """What a screen reader reads in the centre: the name, the function line and the
    name's description (the whole in words)."""
    name, function = centre_labels(s)
    return name.name, function.name, name.description


def fitting_keys(s: Session):
    """The names of the key selectors that say they fit the sounding notes."""
    return sorted(n.name for n in a11y.find(
        s.window(MAIN), pred=lambda n: "passt zu den gespielten Tönen" in n.description))


# (notation, keys held on the computer keyboard, the name in the centre, the function line
# in words with C selected, the key selectors marked as fitting)
LINK_CASES = [
    ("#+b", ("T", "U", "O"), "C", "erste Stufe, Tonika", ["C / a", "F / d", "G / e"]),  # C E G
    ("#+b", ("E", "T", "U"), "a", "sechste Stufe, Tonikaparallele",
     ["C / a", "F / d", "G / e"]),  # A C E
    ("#+b", (13, "Z", "I"), "B", "", ["B / g", "Es / c", "F / d"]),  # B D F: the ring's B
    ("#", (13, "Z", "I"), "B", "", ["B / g", "Dis / c", "F / d"]),
    ("#", ("U", "O", "R", "Z"), "e7/H", "dritte Stufe, Dominantparallele",
     ["C / a", "D / h", "G / e"]),  # E G D over the H below them
    ("#+b", ("T", "U"), "C \u2013 E", "große Terz", ["C / a", "F / d", "G / e"]),
    ("#+b", ("T",), "C", "",
     ["As / f", "B / g", "C / a", "Des / b", "Es / c", "F / d", "G / e"]),
]


@scenario
def circle_piano_link(s: Session):
    """Chords played on the computer keyboard are named in the centre of the circle, in
    both notations, and the name goes when the keys are released; a press on a chord block
    opens the piano if needed and sounds the block's four notes until the mouse button goes
    up."""
    s.recorder()
    s.start_to_main()
    poll("an empty centre", lambda: centre_name(s) == "", 5)
    # The minor chord block of C with the piano closed: it opens, then a c e g sound.
    head = a11y.find_one(s.window(MAIN), name="Moll Akkord")
    s.rig.mouse_move(head.cx, head.cy)
    since = s.mark()
    s.rig.mouse_down()
    s.piano()
    s.expect_notes([69, 72, 76, 79], since, "a press on the minor chord block, piano closed")
    poll("'a7' in the centre", lambda: centre_name(s) == "a7", 5)
    released = s.mark()
    s.rig.mouse_up()
    s.expect_silence(released, "the minor chord block released")
    poll("an empty centre after the minor chord block", lambda: centre_name(s) == "", 5)
    s.piano_focus()
    for notation, keys, name, function, fitting in LINK_CASES:
        current = s.button("#+b") if a11y.find(s.window(MAIN), role="push button",
                                                name="#+b") else s.button("#")
        if current.name != notation:
            s.click_button(current.name)
            poll(f"notation {notation!r}",
                 lambda: a11y.find(s.window(MAIN), role="push button", name=notation), 5)
        s.piano_focus()
        what = f"{'+'.join(str(k) for k in keys)} in {notation!r}"
        hold(s, *keys)
        poll(f"{name!r} in the centre for {what}", lambda: centre_name(s) == name, 5)
        shown, said, description = centre(s)
        equal(said, function, f"the function line for {what}")
        check(description.endswith(function) and len(description) > len(function),
              f"the centre's description for {what}: {description!r}")
        equal(fitting_keys(s), fitting, f"the keys marked as fitting {what}")
        let_go(s, *keys)
        poll(f"an empty centre after {what}", lambda: centre(s) == ("", "", ""), 5)
        equal(fitting_keys(s), [], f"keys marked as fitting after {what}")
    # The major chord block of C: C7 on the middle octave, notes 60 64 67 70.
    head = a11y.find_one(s.window(MAIN), name="Dur Akkord")
    s.rig.mouse_move(head.cx, head.cy)
    since = s.mark()
    s.rig.mouse_down()
    s.expect_notes([60, 64, 67, 70], since, "a press on the major chord block")
    poll("'C7' in the centre", lambda: centre_name(s) == "C7", 5)
    equal(centre(s)[1], "Zwischendominante zur Subdominante (vierte Stufe)",
          "C7 in C: the function line in words")
    released = s.mark()
    s.rig.mouse_up()
    s.expect_silence(released, "the chord block released")
    poll("an empty centre after the chord block", lambda: centre_name(s) == "", 5)


@scenario
def piano_held_switch(s: Session):
    """A channel switch or an octave change while notes are held, then release: silence,
    no note hangs; the next note sounds on the new channel and in the new octave. A
    sustained instrument (Tremolo Strings, F6) makes a hanging note plain."""
    open_piano(s)
    s.rig.key(K["F6"])
    s.wait_caption("Instrument Nr.", "Instrument Nr. 44")
    cases = [
        # (what, action while the note is held, caption prefix, caption afterwards)
        ("channel up while T is held", "KP7", "Midi Kanal", "Midi Kanal  2"),
        ("channel down while T is held", "KP1", "Midi Kanal", "Midi Kanal  1"),
        ("octave up while T is held", "KP9", "Oktave", "Oktave  3"),
        ("octave down while T is held", "KP3", "Oktave", "Oktave  2"),
    ]
    for what, action, prefix, caption in cases:
        since = s.mark()
        hold(s, "T")
        s.wait_sound(since)
        s.rig.key(K[action])
        s.wait_caption(prefix, caption)
        released = s.mark()
        let_go(s, "T")
        s.expect_silence(released, what)
    # Notes sustained with Shift, then a channel switch, then Shift released.
    since = s.mark()
    hold(s, "Shift")
    s.rig.key(K["T"], K["U"])
    s.wait_sound(since)
    s.rig.key(K["KP7"])
    s.wait_caption("Midi Kanal", "Midi Kanal  2")
    released = s.mark()
    let_go(s, "Shift")
    s.expect_silence(released, "T and U sustained across a channel switch")
    # Channel 2 still has the piano; the octave change: T sounds an octave higher.
    s.rig.key(K["KP1"])
    s.wait_caption("Midi Kanal", "Midi Kanal  1")
    s.rig.key(K["KP9"])
    s.wait_caption("Oktave", "Oktave  3")
    since = s.mark()
    hold(s, "T")
    s.expect_notes([84], since, "T in octave 3")
    released = s.mark()
    let_go(s, "T")
    s.expect_silence(released, "T in octave 3 released")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if sys.argv[1] == "--list":
        print("\n".join(SCENARIOS))
        return 0
    name = sys.argv[1]
    if name not in SCENARIOS:
        print(f"unknown scenario {name!r}; known: {', '.join(SCENARIOS)}")
        return 2
    out_root = os.environ.get("ZAN_E2E_OUTPUT") or os.path.join(tempfile.gettempdir(),
                                                                "zan-e2e-output")
    outdir = os.path.join(out_root, name)
    shutil.rmtree(outdir, ignore_errors=True)
    os.makedirs(outdir)

    def give_up(signum, frame):
        raise TimeoutError(f"scenario stopped by signal {signum}")

    signal.signal(signal.SIGTERM, give_up)
    signal.signal(signal.SIGALRM, give_up)
    signal.alarm(int(os.environ.get("ZAN_E2E_TIMEOUT", "100")))
    started = time.monotonic()
    status = 1
    # A scenario may ask for a desktop of its own kind (fn.rig_options: Rig's arguments).
    with Rig(name, outdir, **getattr(SCENARIOS[name], "rig_options", {})) as rig:
        s = Session(rig)
        try:
            SCENARIOS[name](s)
            status = 0
        except BaseException:
            traceback.print_exc()
            s.capture(outdir)
        finally:
            signal.alarm(0)
            for p in list(rig.programs):
                p.kill()
    if status:
        for f in sorted(os.listdir(outdir)):
            if f.startswith("program-"):
                with open(os.path.join(outdir, f), errors="replace") as fh:
                    text = fh.read().strip()
                print(f"--- {f} ---\n{text or '(no output)'}")
        print(f"FAILED {name} after {time.monotonic() - started:.1f} s; "
              f"screenshot and logs in {outdir}")
    else:
        print(f"passed {name} in {time.monotonic() - started:.1f} s")
    return status


if __name__ == "__main__":
    sys.exit(main())
