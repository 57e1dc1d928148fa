#!/usr/bin/python3
"""End-to-end scenarios: the built program on a private X server, session bus and
sound server, driven with real key and mouse events and heard on the null sink.

    scenarios.py NAME        run one scenario (exit status 0 when it passes)
    scenarios.py --list      the scenario names

The program is taken from $ZAN_PROGRAM. Output of a run (the program's output, the
servers' logs, and on failure a screenshot, the accessibility tree and the recorded
sound) goes to $ZAN_E2E_OUTPUT/NAME."""

import os
import shutil
import signal
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import a11y  # noqa: E402
from session import (ABOUT, INIT_ERROR, INIT_ERROR_TEXT, K, MAIN, PIANO, SETTINGS,  # noqa: E402
                     TERMS, Session)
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
    with Rig(name, outdir) as rig:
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
