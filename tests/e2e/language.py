#!/usr/bin/python3
"""Scenarios of the interface's language: German on an English desktop, English chosen with
the mouse in the main window's and the piano's right-click menus and German again, the choice
kept for the next start, --lang for one run, a damaged choice, and the files that stay the
same in every language. Everything is read through the accessibility tree. Run like
scenarios.py (NAME, or --list)."""

import json
import os
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import a11y  # noqa: E402
import scenarios  # noqa: E402
from scenarios import check, equal  # noqa: E402
from session import ABOUT, K, MAIN, SETTINGS, TWIPS, Session  # noqa: E402
from zanrig import poll  # noqa: E402

# Only the scenarios of this file.
for name in list(scenarios.SCENARIOS):
    del scenarios.SCENARIOS[name]
scenario = scenarios.scenario

MAIN_EN = "ZAN Circle of Fifths"
ABOUT_EN = "About ZAN Circle of Fifths"
TERMS_EN = "Copyright, Disclaimer of Warranty and Liability"
ENGLISH_DESKTOP = {"LANG": "en_US.UTF-8", "LANGUAGE": "en_US:en", "LC_ALL": "en_US.UTF-8",
                   "LC_MESSAGES": "en_US.UTF-8"}
LANGUAGE_MENU = "Sprache / Language"

# Words of the German interface that English never shows, and the letters only German has.
GERMAN = {"Dur", "Moll", "Akkord", "Grundton", "Terz", "Quint", "Septime", "Beenden",
          "Minimieren", "Hilfe", "Quintenzirkel", "Lautstärke", "Kanal", "Oktave", "Tastatur",
          "Markierung", "Schließen", "Instrumente", "Tonleiter", "Einstellungen", "anzeigen",
          "gedrückt", "Fis", "Cis", "Gis", "Dis", "Des", "Ges", "Es", "Ais", "Nr"}


def german_left(nodes):
    """The texts among the nodes' names and descriptions that are still German."""
    left = []
    for n in nodes:
        for text in (n.name, n.description):
            if not text or text in (LANGUAGE_MENU, "Deutsch"):
                continue
            words = set(text.replace(",", " ").replace(":", " ").replace(".", " ").split())
            if words & GERMAN or any(c in text for c in "äöüÄÖÜß"):
                left.append(f"{n.role} {text!r}")
    return left


def config_file(s):
    return os.path.join(s.rig.env["XDG_CONFIG_HOME"], "zan-quintenzirkel", "language")


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


class MenuWatch:
    """The program's pop-up menus as a screen reader learns of them: Qt leaves pop-up menus out
    of the application's tree, and announces each one as it shows. A listener of our own hears
    the announcement and reads the menu's items (name, role, place on the screen) from it.
    While it listens, Qt's bridge asks the bus about every key event: no keys meanwhile."""

    CODE = ("import json, pyatspi\n"
            "def heard(e):\n"
            "    try:\n"
            "        src = e.source\n"
            "        if not e.detail1 or src.getRoleName() not in ('popup menu', 'menu'):\n"
            "            return\n"
            "        items = []\n"
            "        for i in range(src.childCount):\n"
            "            c = src.getChildAtIndex(i)\n"
            "            x = c.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)\n"
            "            items.append([c.name, c.getRoleName(), x.x, x.y, x.width, x.height])\n"
            "        print(json.dumps(items), flush=True)\n"
            "    except Exception:\n"
            "        pass\n"
            "pyatspi.Registry.registerEventListener(heard, 'object:state-changed:showing')\n"
            "print('listening', flush=True)\n"
            "pyatspi.Registry.start()\n")

    def __init__(self, env):
        self.proc = subprocess.Popen(["/usr/bin/python3", "-c", self.CODE], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if self.proc.stdout.readline().strip() != b"listening":
            self.close()
            raise AssertionError("the menu listener did not start")
        self.menus = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            try:
                self.menus.append(json.loads(line))
            except ValueError:
                pass

    def item(self, name, timeout=5):
        """The centre of the menu item `name` of a menu shown since the watch began, and the
        names of that menu's items."""
        def find():
            for items in reversed(self.menus):
                for n, role, x, y, w, h in items:
                    if n == name and role == "menu item":
                        return (x + w / 2, y + h / 2), [i[0] for i in items]
            return None

        return poll(f"a menu with the item {name!r}", find, timeout, 0.03)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(3)
            except Exception:
                self.proc.kill()


def choose(s, at, language):
    """Right click at the point `at`, then the language in the submenu "Sprache / Language",
    each menu read as a screen reader hears it."""
    watch = MenuWatch(s.rig.env)
    try:
        s.rig.click(*at, button=3)
        point, items = watch.item(LANGUAGE_MENU)
        check(LANGUAGE_MENU in items, f"the right-click menu: {items}")
        s.rig.click(*point)
        point, items = watch.item(language)
        equal(items, ["Deutsch", "English"], "the language submenu")
        s.rig.click(*point)
    finally:
        watch.close()


def free_point(main):
    """A point of the main window's circle panel where no control lies: its top right
    corner."""
    return main.x + 4600 / TWIPS, main.y + 150 / TWIPS


def start_on_english_desktop(s, workdir=None, terms=True):
    """Starts the program as on a desktop whose language is English, to the main window. The
    About window is closed with its picture button: its German title cannot be searched for
    among the X windows when the desktop's locale is missing from this machine."""
    s.start(workdir, ENGLISH_DESKTOP)
    if terms:
        s.accept_terms()
    about = s.window(ABOUT)
    button = a11y.find_one(about, role="push button")
    s.rig.click(button.cx, button.cy)
    a11y.no_window(s.app, ABOUT)
    return s.window(MAIN)


def keybed_point(s):
    keybed = s.keybed()
    return keybed.x + keybed.w / 2, keybed.y + keybed.h * 0.8


# The chord table's and the scale row's texts in each language.
TABLE = {"de": (MAIN, "Dur Akkord", "Moll Akkord", ("Grundton", "Terz", "Quint", "Septime"),
                " - Dur :"),
         "en": (MAIN_EN, "Major chord", "Minor chord", ("Root", "Third", "Fifth", "Seventh"),
                " major:")}


def display(s, language):
    """(major chord, minor chord, scale caption, scale) as the main window shows them."""
    title, major_head, minor_head, rows, suffix = TABLE[language]
    nodes = [n for n in a11y.walk(s.window(title).acc) if n.showing]
    heads = [next(n for n in nodes if n.name == h) for h in (major_head, minor_head)]

    def chord(head, below):
        out = []
        for row in rows:
            t = next(n for n in nodes if n.name == row and head.y < n.y
                     and (below is None or n.y < below.y))
            out.append(a11y.right_of(nodes, t)[0].name)
        return out

    cap = next(n for n in nodes if n.name.endswith(suffix))
    return (chord(heads[0], heads[1]), chord(heads[1], None), cap.name,
            [n.name for n in a11y.right_of(nodes, cap)])


def select_key(s, title, name):
    """Clicks the key selector whose major key is `name` and waits until it is selected."""
    def selector():
        return a11y.find_one(s.window(title), role="radio button",
                             pred=lambda n: n.name.split(" / ")[0] == name)

    sel = selector()
    s.rig.click(sel.cx, sel.cy)
    poll(f"key selector {name} to be selected", lambda: selector().checked, 5)


def names(nodes):
    return {n.name for n in nodes if n.showing}


@scenario
def language_switch(s: Session):
    """On an English desktop the program starts German. English chosen in the main window's
    free-area menu changes the main window and the open piano at once, notes and chords
    included; German chosen in the piano's menu changes both back. The choice is kept for the
    next start, which then greets in English."""
    main = start_on_english_desktop(s)
    equal(main.name, MAIN, "title of the main window on an English desktop")
    s.focus(MAIN)
    nodes = s.main_nodes()
    check({"Dur Akkord", "Grundton", "H", "Fis"} <= names(nodes),
          f"the German main window lacks its texts: {sorted(names(nodes))}")
    s.open_piano_by_key("P")
    piano = s.piano()
    check(any(n.name.startswith("Lautstärke") for n in a11y.find(piano)),
          "the piano's volume frame is not German")

    s.focus(MAIN)
    choose(s, free_point(s.window(MAIN)), "English")
    main = s.window(MAIN_EN, timeout=5)
    nodes = [n for n in a11y.walk(main.acc) if n.showing]
    got = names(nodes)
    check({"Major chord", "Minor chord", "Root", "Third", "Fifth", "Seventh", "C major:", "B",
           "F♯", "B♭"} <= got, f"the English main window lacks its texts: {sorted(got)}")
    left = german_left(nodes)
    check(not left, f"German left in the English main window: {left}")
    piano = s.piano()
    pnodes = [n for n in a11y.walk(piano.acc) if n.showing]
    check(any(n.name.startswith("Volume") for n in pnodes), "the piano's frame is not English")
    left = german_left(pnodes)
    check(not left, f"German left in the English piano: {left}")
    equal(read(config_file(s)), b"en\n", "the kept choice")

    # A key selected: its chords and scale spelled the English way, the key in both languages.
    select_key(s, MAIN_EN, "D♭")
    major, minor, caption, scale = display(s, "en")
    equal(caption, "D♭ major:", "scale caption of D flat major")
    equal(scale, ["D♭", "E♭", "F", "G♭", "A♭", "B♭", "C"], "scale of D flat major")
    equal(major[0], "D♭", "root of the major chord of D flat major")
    equal(minor[0], "B♭", "root of the minor chord of D flat major")

    # German again from the piano's own menu.
    s.piano_focus()
    choose(s, keybed_point(s), "Deutsch")
    major_de, minor_de, caption, scale = display(s, "de")
    equal(caption, "Des - Dur :", "scale caption in German again")
    equal(scale, ["Des", "Es", "F", "Ges", "As", "B", "C"], "scale in German again")
    equal((major_de[0], minor_de[0]), ("Des", "B"), "chord roots in German again")
    check(any(n.name.startswith("Lautstärke") for n in a11y.find(s.piano())),
          "the piano is not German again")
    equal(read(config_file(s)), b"de\n", "the kept choice after Deutsch")

    # English once more, then a new start: it greets in English.
    s.piano_focus()
    choose(s, keybed_point(s), "English")
    s.window(MAIN_EN, timeout=5)
    workdir = s.program.dir
    s.focus(MAIN_EN)
    s.rig.key(K["Escape"])
    s.wait_exit(10)
    s.start(workdir=workdir, env=ENGLISH_DESKTOP)
    s.window(ABOUT_EN)
    s.focus(ABOUT_EN)
    s.rig.key(K["Return"])
    a11y.no_window(s.app, ABOUT_EN)
    main = s.window(MAIN_EN)
    left = german_left([n for n in a11y.walk(main.acc) if n.showing])
    check(not left, f"German left after the start in English: {left}")


@scenario
def language_command_line(s: Session):
    """--lang en speaks English for one run and keeps nothing; --lang de wins over a kept
    English; a damaged choice is German. The settings file and the web link page are the same
    bytes in both languages."""
    cfg = config_file(s)
    s.start(args=["--lang", "en"])
    terms = s.window(TERMS_EN)
    box = a11y.find_one(terms, role="check box")
    equal(box.name, "I accept the terms", "the acceptance box in English")
    s.rig.click(box.cx, box.cy)
    ok = a11y.find_one(terms, name="OK", pred=lambda n: n.enabled)
    s.rig.click(ok.cx, ok.cy)
    about = s.window(ABOUT_EN)
    # The picture button writes the web link page and closes the window.
    button = a11y.find_one(about, role="push button")
    s.rig.click(button.cx, button.cy)
    a11y.no_window(s.app, ABOUT_EN)
    s.window(MAIN_EN)
    # A second start in English is refused in English.
    second = s.rig.start_program(args=["--lang", "en"])
    app = a11y.application_of(second.pid, "zan-quintenzirkel")
    refusal = a11y.window(app, MAIN_EN)
    texts = {n.name for n in a11y.walk(refusal.acc)}
    check("The program is already running!" in texts, f"the refusal in English: {texts}")
    ok = a11y.find_one(refusal, role="push button")
    s.rig.click(ok.cx, ok.cy)
    equal(second.wait_exit(10), 0, "exit status of the refused second start")
    s.focus(MAIN_EN)
    s.rig.key(K["P"])
    s.piano()
    s.focus(MAIN_EN)
    s.rig.key(K["Escape"])
    s.wait_exit(10)
    equal(read(cfg), None, "a choice kept by --lang")
    workdir = s.program.dir
    english_files = {name: read(os.path.join(workdir, name)) for name in (SETTINGS, "ZAN-Prod.htm")}
    check(all(english_files.values()), f"files missing after the English run: {english_files}")

    # The same in German, in a directory of its own: the same bytes.
    s.start(args=["--lang", "de"])
    s.accept_terms()
    about = s.window(ABOUT)
    button = a11y.find_one(about, role="push button")
    s.rig.click(button.cx, button.cy)
    a11y.no_window(s.app, ABOUT)
    s.window(MAIN)
    s.open_piano_by_key("P")
    s.piano()
    s.focus(MAIN)
    s.rig.key(K["Escape"])
    s.wait_exit(10)
    for name, data in english_files.items():
        equal(read(os.path.join(s.program.dir, name)), data, f"{name} in German and English")

    # A kept English: --lang de wins for the run and leaves the file.
    os.makedirs(os.path.dirname(cfg), exist_ok=True)
    with open(cfg, "wb") as f:
        f.write(b"en\n")
    s.start(workdir=workdir, args=["--lang=de"])
    s.window(ABOUT)
    s.focus(ABOUT)
    s.rig.key(K["Return"])
    s.window(MAIN)
    s.focus(MAIN)
    s.rig.key(K["Escape"])
    s.wait_exit(10)
    equal(read(cfg), b"en\n", "the kept choice after --lang de")

    # A damaged choice: German, and the program runs.
    with open(cfg, "wb") as f:
        f.write(b"\xff\x00en\x07" * 40)
    s.start(workdir=workdir)
    s.window(ABOUT)
    s.focus(ABOUT)
    s.rig.key(K["Return"])
    s.window(MAIN)
    s.focus(MAIN)
    s.rig.key(K["Escape"])
    s.wait_exit(10)


if __name__ == "__main__":
    sys.exit(scenarios.main())
