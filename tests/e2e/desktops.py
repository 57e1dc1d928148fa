#!/usr/bin/python3
"""Scenarios on other desktops than the plain X server: a dark desktop palette, and a
Wayland compositor. Run like scenarios.py (NAME, or --list)."""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import a11y  # noqa: E402
import scenarios  # noqa: E402
from scenarios import check, scenario  # noqa: E402
from session import ABOUT, K, MAIN, SETTINGS, TERMS, Session  # noqa: E402
from zanrig import poll  # noqa: E402

# Only the scenarios of this file.
for name in list(scenarios.SCENARIOS):
    del scenarios.SCENARIOS[name]

def seed_settings(path):
    """A settings file, so that the terms are not asked for: channel 1 plays the piano."""
    lines = ["[ZAN Piano Einstellungen]"]
    for channel in range(16):
        lines += [" 100 ", " 0 ", " 64 ", " 24 "]  # volume, instrument, pan, octave
    with open(path, "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))


QT6CT_DARK = """[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion
"""


def luminance(rgb):
    def lin(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = rgb
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def grab(rig, path):
    rig.screenshot(path)
    out = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True, timeout=20).stdout
    return out


class Shot:
    """The whole screen as RGB triples."""

    def __init__(self, rig, path):
        self.data = grab(rig, path)
        self.width, self.height = rig.width, rig.height

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def text_contrast(self, x, y, w, h, inset=3):
        """Contrast of the strongest ink in the box against the box's commonest colour."""
        counts = {}
        pixels = []
        for yy in range(max(0, y + inset), min(self.height, y + h - inset)):
            for xx in range(max(0, x + inset), min(self.width, x + w - inset)):
                p = self.pixel(xx, yy)
                pixels.append(p)
                counts[p] = counts.get(p, 0) + 1
        if not pixels:
            return None
        background = max(counts, key=counts.get)
        return max(contrast(p, background) for p in set(pixels)), background


# Captioned 3-D panels read as fillers.
TEXT_ROLES = ("filler", "label", "push button", "check box", "text", "menu item", "static", "panel",
              "table cell", "paragraph")


PIANO_KEY = re.compile(r"^[A-H](is|es|s)? \d$")


def check_window_text(s, rig, window, what, shot_name, roles=TEXT_ROLES, results=None):
    shot = Shot(rig, rig.log_path(shot_name))
    worst = None
    checked = 0
    # Disabled controls are greyed out by design and carry no information to read; the
    # piano's keys are named ("Cis 1") but show no text.
    for n in a11y.find(window, pred=lambda n: (n.name.strip() or n.role == "text")
                       and n.role in roles and n.enabled and not PIANO_KEY.match(n.name)):
        if n.w < 8 or n.h < 8:
            continue
        got = shot.text_contrast(n.x, n.y, n.w, n.h)
        if got is None:
            continue
        ratio, background = got
        checked += 1
        if worst is None or ratio < worst[0]:
            worst = (ratio, n.role, n.name, background)
    check(checked, f"{what}: no text found to check")
    print(f"{what}: {checked} texts, lowest contrast {worst[0]:.1f}:1 "
          f"({worst[1]} {worst[2]!r} on {worst[3]})")
    if results is not None:
        results[what] = worst
    check(worst[0] >= 4.5, f"{what}: {worst[1]} {worst[2]!r} has contrast {worst[0]:.1f}:1 "
                           f"on {worst[3]}, below 4.5:1")


@scenario
def dark_palette(s: Session):
    """Under a dark desktop palette (qt6ct, its darker scheme, Fusion) every text of the
    terms dialog, the About window, the main window, the piano, the help menu and a
    message box stays readable: contrast at least 4.5:1 against its background."""
    rig = s.rig
    conf = os.path.join(rig.env["XDG_CONFIG_HOME"], "qt6ct")
    os.makedirs(conf, exist_ok=True)
    with open(os.path.join(conf, "qt6ct.conf"), "w") as f:
        f.write(QT6CT_DARK)
    env = {"QT_QPA_PLATFORMTHEME": "qt6ct"}
    s.start(env=env)
    terms = s.window(TERMS)
    time.sleep(0.3)
    check_window_text(s, rig, terms, "terms dialog", "terms.png")
    s.accept_terms()
    about = s.window(ABOUT)
    time.sleep(0.3)
    check_window_text(s, rig, about, "About window", "about.png")
    s.close_about()
    main = s.window(MAIN)
    time.sleep(0.3)
    check_window_text(s, rig, main, "main window", "main.png")
    s.open_piano_by_key("P")
    piano = s.piano()
    time.sleep(0.3)
    check_window_text(s, rig, piano, "piano window", "piano.png")
    # The help menu of the main window, and the message box of its first entry.
    s.focus(MAIN)
    s.click_button("Hilfe")
    a11y.find_one(s.app, role="menu item")
    time.sleep(0.3)
    items = a11y.find(s.app, role="menu item")
    check_window_text(s, rig, items[0].parent, "help menu", "menu.png")
    # An entry other than the About window shows its help text in a message box.
    item = next(i for i in items if i.name != "Über")
    rig.click(item.cx, item.cy)
    time.sleep(0.5)
    boxes = [w for w in a11y.windows(s.app)
             if w.role in ("alert", "dialog") and w.showing and w.name != ABOUT]
    check(boxes, f"no message box after the help entry {item.name!r}")
    check_window_text(s, rig, boxes[0], "message box", "message.png")


def start_weston(rig):
    """Weston with its X11 backend in the rig's X server: its window takes XTest keys and
    hands them to the focused Wayland surface. Returns the Wayland socket name."""
    socket = "zan-wayland"
    rig._spawn("weston", ["weston", "--backend=x11-backend.so", "--use-pixman",
                          f"--socket={socket}", "--idle-time=0", "--width=1200",
                          "--height=900", "--no-config"])
    poll("the Wayland socket", lambda: os.path.exists(os.path.join(rig.runtime, socket)), 15)
    rig.weston_window = int(poll(
        "the compositor's X window",
        lambda: rig.xdotool("search", "--class", "^Weston Compositor$").split(),
        15)[0])
    return socket


# Not registered yet: the windows show and take the first key, but after the About window
# closes, the key meant for the main window does not open the piano.
def wayland(s: Session):
    """The program on a Wayland compositor of its own, through Qt's Wayland platform:
    both windows show, a key on the main window opens the piano and a key there sounds
    its note (keys by their physical position, as on X11)."""
    rig = s.rig
    socket = start_weston(rig)
    workdir = os.path.join(rig.root, "wayland-prog")
    os.makedirs(workdir)
    seed_settings(os.path.join(workdir, SETTINGS))
    s.recorder()
    s.start(workdir=workdir, env={"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": socket,
                                  "DISPLAY": ""})
    s.window(ABOUT)
    check(s.showing(MAIN), "the main window does not show under the About window")
    rig.focus(rig.weston_window)
    rig.key(K["Return"])
    a11y.no_window(s.app, ABOUT)
    # The compositor gives the keyboard back to no window of its own accord: a click on
    # the main window's grey face (found on the screen: Wayland tells no client where its
    # windows are) activates it.
    def grey_face():
        shot = Shot(rig, rig.log_path("wayland-main.png"))
        return [(x, y) for y in range(0, shot.height, 4) for x in range(0, shot.width, 4)
                if max(abs(c - 192) for c in shot.pixel(x, y)) <= 3]

    grey = poll("the main window on the compositor's screen", grey_face, 10, 0.3)
    xs, ys = sorted(p[0] for p in grey), sorted(p[1] for p in grey)
    rig.click(xs[len(xs) // 2], min(ys) + 4)
    rig.key(K["P"])
    s.piano()
    check(s.showing(MAIN), "the main window went away when the piano opened")
    since = s.mark()
    rig.key_down(K["T"])
    try:
        s.expect_notes([72], since, "T on the piano under Wayland")
    finally:
        rig.key_up(K["T"])
    rig.screenshot(rig.log_path("wayland.png"))


if __name__ == "__main__":
    sys.exit(scenarios.main())
