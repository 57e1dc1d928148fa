#!/usr/bin/python3
"""Scenarios on other desktops than the plain X server: a dark desktop palette, and a
Wayland compositor. Run like scenarios.py (NAME, or --list)."""

import glob
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import a11y  # noqa: E402
import scenarios  # noqa: E402
from scenarios import check, equal, scenario  # noqa: E402
from session import ABOUT, K, MAIN, PIANO, SETTINGS, TERMS, Session  # noqa: E402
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


WESTON_SOCKET = "zan-wayland"


def weston_missing():
    """Why weston with its X11 and headless backends cannot run here, or None."""
    if not shutil.which("weston"):
        return "weston is not installed"
    for backend in ("x11", "headless"):
        if not glob.glob(f"/usr/lib/*/libweston-*/{backend}-backend.so"):
            return f"weston's {backend} backend is not installed"
    return None


def start_weston(rig):
    """Weston with its X11 backend in the rig's X server: its window takes XTest keys and
    hands them to the focused Wayland surface, with the X server's keyboard layout."""
    rig._spawn("weston", ["weston", "--backend=x11-backend.so", "--use-pixman",
                          f"--socket={WESTON_SOCKET}", "--idle-time=0", "--width=1200",
                          "--height=900", "--no-config"])
    poll("the Wayland socket",
         lambda: os.path.exists(os.path.join(rig.runtime, WESTON_SOCKET)), 15)
    rig.weston_window = int(poll(
        "the compositor's X window",
        lambda: rig.xdotool("search", "--class", "^Weston Compositor$").split(),
        15)[0])
    return WESTON_SOCKET


def wait_active(s, title):
    """Waits until the compositor has given the window the keyboard: after a window
    closes, weston hands it back only at the end of its close animation, and keys sent
    before that reach no window at all."""
    poll(f"{title!r} to be active", lambda: "active" in s.window(title).states, 10, 0.03)


def screen_colours(rig, name):
    """Pixels of the windows' grey face and of white (the piano's keys) on the screen."""
    data = Shot(rig, rig.log_path(name)).data
    pixels = [data[i:i + 3] for i in range(0, len(data), 3)]
    return pixels.count(bytes((192, 192, 192))), pixels.count(bytes((255, 255, 255)))


@scenario
def wayland(s: Session):
    """The program on a Wayland compositor of its own, through Qt's Wayland platform: the
    About and main windows show, a key on the main window opens the piano beside it, keys
    there sound their notes by physical position (under a French layout, where the key in
    Q's place types "a"), and a second start is refused with its message box."""
    rig = s.rig
    # A layout whose symbols differ from the positions: the notes must not move with them.
    subprocess.run(["setxkbmap", "-layout", "fr"], env=rig.env, check=True, timeout=10)
    socket = start_weston(rig)
    workdir = os.path.join(rig.root, "wayland-prog")
    os.makedirs(workdir)
    seed_settings(os.path.join(workdir, SETTINGS))
    s.recorder()
    env = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": socket, "DISPLAY": ""}
    s.start(workdir=workdir, env=env)
    s.window(ABOUT)
    check(s.showing(MAIN), "the main window does not show under the About window")
    rig.focus(rig.weston_window)
    wait_active(s, ABOUT)
    rig.key(K["Return"])
    a11y.no_window(s.app, ABOUT)
    check(not rig.windows(MAIN), "the program opened an X window instead of a Wayland one")
    wait_active(s, MAIN)
    # The main window (about 400 by 350 pixels) is painted on the compositor's screen.
    def main_painted():
        grey, _ = screen_colours(rig, "wayland-main.png")
        return grey > 100_000 and grey

    main_face = poll("the main window painted", main_painted, 10, 0.3)
    rig.key(K["P"])
    s.piano()
    check(s.showing(MAIN), "the main window went away when the piano opened")
    wait_active(s, PIANO)
    # The piano's white keys (about 600 by 50 pixels) join the main window's grey face.
    def both_painted():
        grey, white = screen_colours(rig, "wayland.png")
        return grey >= main_face and white > 20_000

    poll("the piano painted beside the main window", both_painted, 10, 0.3)
    # (key code, note): T, then the keys in Q's and A's places, which type "a" and "q".
    for code, note in ((K["T"], 72), (K["Q"], 65), (K["A"], 49)):
        since = s.mark()
        rig.key_down(code)
        try:
            s.expect_notes([note], since, f"key code {code} on the piano under Wayland")
        finally:
            rig.key_up(code)
        s.expect_silence(s.mark(), f"key code {code} released")
    # The one-instance lock holds on Wayland as well.
    first, first_app = s.program, s.app
    second = s.start(env=env)
    box = s.window(MAIN)
    check(box.role in ("alert", "dialog"), f"second start shows a {box.role}, not a message box")
    texts = [n.name for n in a11y.find(box, role="label")]
    check("Das Programm läuft schon !" in texts, f"second start message: {texts!r}")
    wait_active(s, MAIN)
    rig.key(K["Return"])
    equal(s.wait_exit(10), 0, "exit status of the second start")
    equal(second.files(), [], "files left by the second start")
    check(first.running(), "the first instance ended at the second start")
    s.program, s.app = first, first_app
    # Wayland lets no client move the pointer: the About window leaves it alone, without
    # a warning.
    with open(first.log, errors="replace") as f:
        output = f.read()
    check("cursor position" not in output, f"the pointer move was tried: {output.strip()!r}")


@scenario
def wayland_keyboard_after_closing(s: Session):
    """Under weston, which fades a closing window out before it hands the keyboard on, the
    main window has the keyboard as soon as the About window has closed: a letter typed
    right after the key that closed it opens the piano, for each key that closes it; and
    as soon as the piano has closed: a letter right after Escape opens it again."""
    rig = s.rig
    socket = start_weston(rig)
    env = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": socket, "DISPLAY": ""}
    rig.focus(rig.weston_window)
    for n, closing in enumerate(("Return", "Escape", "Space")):
        workdir = os.path.join(rig.root, f"wayland-prog-{n}")
        os.makedirs(workdir)
        seed_settings(os.path.join(workdir, SETTINGS))
        s.start(workdir=workdir, env=env)
        s.window(ABOUT)
        wait_active(s, ABOUT)
        rig.key(K[closing])
        a11y.no_window(s.app, ABOUT)
        rig.key(K["P"])
        try:
            s.piano(3)
        except AssertionError:
            raise AssertionError(f"P typed right after {closing} closed the About window did "
                                 f"not open the piano (main window: {s.window(MAIN).states})")
        wait_active(s, PIANO)
        # The same when the piano closes: the letter right after Escape opens it again.
        rig.key(K["Escape"])
        a11y.no_window(s.app, PIANO)
        rig.key(K["P"])
        try:
            s.piano(3)
        except AssertionError:
            raise AssertionError(f"P typed right after Escape closed the piano did not open "
                                 f"it again (main window: {s.window(MAIN).states})")
        wait_active(s, PIANO)
        s.program.kill()


@scenario
def wayland_headless(s: Session):
    """On weston's headless backend (a compositor with no screen, keyboard or pointer) the
    program starts through Qt's Wayland platform and shows its main window with the About
    window, both painted (read back through the compositor's screenshot protocol),
    without a word on its output."""
    rig = s.rig
    socket = "zan-wayland-headless"
    # --debug offers the screenshot protocol.
    rig._spawn("weston", ["weston", "--backend=headless-backend.so", "--use-pixman",
                          f"--socket={socket}", "--idle-time=0", "--width=1024",
                          "--height=768", "--no-config", "--debug"])
    poll("the Wayland socket", lambda: os.path.exists(os.path.join(rig.runtime, socket)), 15)
    workdir = os.path.join(rig.root, "wayland-prog")
    os.makedirs(workdir)
    seed_settings(os.path.join(workdir, SETTINGS))
    env = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": socket, "DISPLAY": ""}
    program = s.start(workdir=workdir, env=env)
    s.window(ABOUT)
    check(s.showing(MAIN), "the main window does not show under the About window")
    shots = os.path.join(rig.root, "shots")
    os.makedirs(shots)
    client_env = {k: v for k, v in rig.env.items() if k != "DISPLAY"}
    client_env["WAYLAND_DISPLAY"] = socket

    def painted():
        for f in glob.glob(os.path.join(shots, "*.png")):
            os.remove(f)
        subprocess.run(["weston-screenshooter"], cwd=shots, env=client_env, check=True,
                       capture_output=True, timeout=10)
        path = glob.glob(os.path.join(shots, "*.png"))[0]
        shutil.copy(path, rig.log_path("wayland-headless.png"))
        data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                              check=True, timeout=20).stdout
        pixels = [data[i:i + 3] for i in range(0, len(data), 3)]
        # The main window's grey face (about 400 by 350 pixels) and the About window's
        # dusk picture: purple, red and blue well above green, a colour nothing else shows.
        grey = pixels.count(bytes((192, 192, 192)))
        purple = sum(1 for r, g, b in pixels if b > g + 30 and r > g + 10)
        return grey > 100_000 and purple > 1000

    poll("both windows painted on the compositor's screen", painted, 10, 0.3)
    check(program.running(), "the program ended")
    with open(program.log, errors="replace") as f:
        output = f.read().strip()
    check(not output, f"the program's output under Wayland: {output!r}")


def pipewire_missing():
    """Why a private PipeWire desktop cannot run here, or None."""
    for program in ("pipewire", "wireplumber", "pipewire-pulse", "pw-dump", "pw-cli", "pactl"):
        if not shutil.which(program):
            return f"{program} is not installed"
    return None


def playback_streams(rig, pid):
    """The program's playback streams on the PipeWire server: the client.api of the client
    that plays each ("" for a native client), by the program's process id."""
    objects = rig.pw_dump()
    clients = {o["id"]: o.get("info", {}).get("props", {}) for o in objects
               if o.get("type") == "PipeWire:Interface:Client"}
    apis = []
    for o in objects:
        props = o.get("info", {}).get("props", {})
        if o.get("type") != "PipeWire:Interface:Node" or \
                props.get("media.class") != "Stream/Output/Audio":
            continue
        client = clients.get(props.get("client.id"), {})
        if str(client.get("application.process.id")) == str(pid):
            apis.append(client.get("client.api", ""))
    return apis


def play_t(s, what, timeout=3):
    """Holds T on the piano: C5 (note 72) sounds at its pitch; released, it falls silent."""
    since = s.mark()
    s.rig.key_down(K["T"])
    try:
        s.expect_notes([72], since, what)
    finally:
        s.rig.key_up(K["T"])
    s.expect_silence(s.mark(), f"{what}, released")


@scenario
def pipewire_native(s: Session):
    """On a PipeWire desktop (server, session manager and PulseAudio layer) the program with
    the automatic output plays the piano through a native PipeWire stream of its own, not
    through the PulseAudio layer. When the sound server crashes and starts again, the same
    piano window plays again within a few seconds, still natively, without being reopened."""
    rig = s.rig
    scenarios.open_piano(s)
    check("ZAN_AUDIO" not in s.program.env, "ZAN_AUDIO is set for the program")
    play_t(s, "T on the piano")
    apis = poll("the program's playback stream", lambda: playback_streams(rig, s.program.pid),
                5, 0.1)
    equal(apis, [""], "client.api of the program's playback streams (\"\" is native)")

    # As a crash does; the recorder goes with the server's PulseAudio layer.
    rig.kill_pipewire()
    s.rec.stop()
    s.rec = None
    rig.start_pipewire()
    up = time.monotonic()
    s.recorder()
    heard = None
    while heard is None and time.monotonic() - up < 4:
        since = s.mark()
        rig.key_down(K["T"])
        try:
            s.wait_sound(since, 0.4)
            heard = time.monotonic() - up
        except AssertionError:
            pass
        finally:
            rig.key_up(K["T"])
        time.sleep(0.1)
    check(heard is not None, "no sound 4 s after the sound server came back")
    print(f"the piano sounded again {heard:.2f} s after the server was back")
    s.expect_silence(s.mark(), "T after the restart, released")
    play_t(s, "T on the piano after the restart")
    check(s.showing(PIANO), "the piano window went away")
    check(s.program.running(), "the program ended")
    equal(playback_streams(rig, s.program.pid), [""],
          "client.api of the program's playback streams after the restart")


pipewire_native.rig_options = {"pipewire": True}


if __name__ == "__main__":
    # Skipped (CTest's skip code) only where the compositor or the sound server is missing.
    if sys.argv[1:2] in (["wayland"], ["wayland_keyboard_after_closing"],
                        ["wayland_headless"]) and weston_missing():
        print(f"skipped: {weston_missing()}")
        sys.exit(77)
    if sys.argv[1:2] == ["pipewire_native"] and pipewire_missing():
        print(f"skipped: {pipewire_missing()}")
        sys.exit(77)
    sys.exit(scenarios.main())
