"""The program as a user meets it: start, the windows it shows, keys, mouse and sound.

A Session drives one rig; every start of the program runs from a directory of its own
(a fresh one unless a directory is handed in, to see what the previous run left)."""

import math
import os
import shutil
import subprocess

import a11y
import audio
from zanrig import RigError, poll

MAIN = "ZAN Quintenzirkel"
TERMS = "Copyright, Garantie- und Haftungsausschluss"
ABOUT = "Über ZAN Quintenzirkel"
PIANO = "ZAN Midi Piano"
INIT_ERROR = "ZAN Midi Piano : Initialisierungsfehler"
SETTINGS = "ZANPiano.ini"
INIT_ERROR_TEXT = (
    "  Der MIDI Mapper öffnet nicht. Er wird entweder gerade von einem anderen Programm "
    "benötigt, oder er wurde nicht korrekt installiert.\n\n  Das Midi Piano kann nur dann "
    "Töne abspielen, wenn sich der MIDI Mapper öffnen läßt.")

# X key codes (physical keys; evdev code + 8).
K = dict(
    Escape=9, Return=36, Space=65, Shift=50, Control=37, Alt=64, NumLock=77,
    F1=67, F2=68, F3=69, F4=70, F5=71, F6=72,
    KP1=87, KP2=88, KP3=89, KP4=83, KP6=85, KP7=79, KP8=80, KP9=81, KPPlus=86, KPMinus=82,
    D1=10, D2=11, D3=12,
    Q=24, W=25, E=26, R=27, T=28, Z=29, U=30, I=31, O=32, P=33,
    A=38, S=39, D=40, F=41, G=42, H=43, J=44, K=45, L=46,
    Less=94, Y=52, X=53, C=54, V=55, B=56, N=57, M=58,
)

# Key index (pitch class of the tonic) -> the major names its selector may carry.
KEY_NAMES = {0: ("C",), 1: ("Des", "Cis"), 2: ("D",), 3: ("Es", "Dis"), 4: ("E",), 5: ("F",),
             6: ("Fis", "Ges"), 7: ("G",), 8: ("As", "Gis"), 9: ("A",), 10: ("B",), 11: ("H",)}

TWIPS = 15  # per pixel at 96 dpi


class Session:
    def __init__(self, rig):
        self.rig = rig
        self.program = None
        self.app = None
        self.rec = None

    # ---- program lifetime ----------------------------------------------------
    def start(self, workdir=None, env=None, args=()):
        self.program = self.rig.start_program(workdir=workdir, extra_env=env, args=args)
        self.app = a11y.application_of(self.program.pid, "zan-quintenzirkel")
        return self.program

    def wait_exit(self, timeout=10):
        code = self.program.wait_exit(timeout)
        return code

    def window(self, title, timeout=10):
        return a11y.window(self.app, title, timeout)

    def showing(self, title):
        return any(w.name == title and w.showing for w in a11y.windows(self.app))

    def xwindow(self, title, timeout=10):
        """The X window of a top-level window of this program, by its title."""
        wins = poll(f"X window {title!r}", lambda: self.rig.visible_windows(title), timeout,
                    0.03)
        return wins[-1]

    def focus(self, title):
        wid = self.xwindow(title)
        self.rig.focus(wid)
        return wid

    # ---- start-up windows ----------------------------------------------------
    def accept_terms(self):
        terms = self.window(TERMS)
        box = a11y.find_one(terms, role="check box")
        self.rig.click(box.cx, box.cy)
        ok = a11y.find_one(terms, name="O.K.", pred=lambda n: n.enabled)
        self.rig.click(ok.cx, ok.cy)
        a11y.no_window(self.app, TERMS)

    def close_about(self, key="Return"):
        self.window(ABOUT)
        self.focus(ABOUT)
        self.rig.key(K[key])
        a11y.no_window(self.app, ABOUT)

    def start_to_main(self, workdir=None, env=None, terms=True, args=()):
        """Starts the program and brings it to the main window: accepts the terms when
        they are shown (terms=True expects them), closes the About window."""
        self.start(workdir, env, args)
        if terms:
            self.accept_terms()
        self.close_about()
        main = self.window(MAIN)
        self.focus(MAIN)
        return main

    # ---- main window ---------------------------------------------------------
    def main_nodes(self):
        return a11y.walk(self.window(MAIN).acc)

    def selector(self, key):
        names = KEY_NAMES[key]
        return a11y.find_one(self.window(MAIN), role="radio button",
                             pred=lambda n: n.name.split(" / ")[0] in names)

    def select_key(self, key):
        sel = self.selector(key)
        self.rig.click(sel.cx, sel.cy)
        poll(f"key selector {key} to be selected", lambda: self.selector(key).checked, 5)

    def chords_and_scale(self):
        """(major chord, minor chord, scale caption, scale) as the window shows them."""
        nodes = [n for n in self.main_nodes() if n.showing]
        major_head = next(n for n in nodes if n.name == "Dur Akkord")
        minor_head = next(n for n in nodes if n.name == "Moll Akkord")
        rows = ("Grundton", "Terz", "Quint", "Septime")

        def chord(head, below):
            out = []
            for title in rows:
                t = next(n for n in nodes if n.name == title and head.y < n.y
                         and (below is None or n.y < below.y))
                out.append(a11y.right_of(nodes, t)[0].name)
            return out

        cap = next(n for n in nodes if n.name.endswith(" - Dur :"))
        scale = [n.name for n in a11y.right_of(nodes, cap)]
        return chord(major_head, minor_head), chord(minor_head, None), cap.name, scale

    def circle(self):
        """The circle's names clockwise from the top: (outer ring, inner ring)."""
        main = self.window(MAIN)
        panel = a11y.find_one(main, name="Quintenzirkel")
        cx, cy = panel.x + 2450 / TWIPS, panel.y + 2510 / TWIPS
        outer, inner = [], []
        for n in a11y.find(panel, role="label"):
            if n.name == "MidiList" or not n.name:
                continue
            dx, dy = n.cx - cx, n.cy - cy
            angle = (math.degrees(math.atan2(dx, -dy)) + 360 + 15) % 360
            (outer if math.hypot(dx, dy) > 1500 / TWIPS else inner).append((angle, n.name))
        return [n for _, n in sorted(outer)], [n for _, n in sorted(inner)]

    def button(self, name, window=MAIN):
        return a11y.find_one(self.window(window), role="push button", name=name)

    def click_button(self, name, window=MAIN):
        b = self.button(name, window)
        self.rig.click(b.cx, b.cy)

    # ---- piano window --------------------------------------------------------
    def open_piano_by_key(self, key="P"):
        self.focus(MAIN)
        self.rig.key(K[key])
        return self.piano()

    def piano(self, timeout=10):
        w = self.window(PIANO, timeout)
        return w

    def piano_focus(self):
        return self.focus(PIANO)

    def wait_caption(self, prefix, expected, timeout=5):
        poll(f"caption {expected!r}",
             lambda: any(n.name == expected for n in
                         a11y.find(self.piano(), pred=lambda n: n.name.startswith(prefix))),
             timeout)

    def sliders(self):
        """Values of the piano window's sliders from left to right."""
        bars = [n for n in a11y.find(self.piano(), pred=lambda n: n.role in ("scroll bar",
                                                                               "slider"))]
        bars.sort(key=lambda n: n.x)
        return [b.value() for b in bars]

    def keybed(self):
        piano = self.piano()
        return a11y.find_one(piano, pred=lambda n: n.w > 500 and n.h > 50 and n.y > piano.y + 40)

    def piano_key_point(self, index):
        """Screen point inside on-screen key index, where the pointer hits that key."""
        keybed = self.keybed()
        white = [i for i in range(65) if i % 12 not in (1, 3, 6, 8, 10)]
        if index in white:
            w = white.index(index)
            left = 1536 if index == 11 else 90 + 240 * w
            # Low on the key, below the black keys.
            x, y = left + 255 / 2, 90 + 855 - 120
        else:
            w = sum(1 for i in white if i < index)
            x, y = 240 * w + 165 / 2, 90 + 585 / 2
        return keybed.x + x / TWIPS, keybed.y + y / TWIPS

    # ---- sound ---------------------------------------------------------------
    def recorder(self):
        if self.rec is None:
            self.rec = self.rig.recorder()
        return self.rec

    def mark(self):
        return self.recorder().count()

    def wait_sound(self, since, timeout=3):
        rec = self.recorder()

        def loud():
            x = rec.samples(since)
            return audio.onset(x) is not None and since + audio.onset(x)

        return poll("sound on the sink", loud, timeout, 0.01)

    def listen(self, start, seconds):
        """Samples from start for the given time, waiting until they are recorded."""
        rec = self.recorder()
        n = int(seconds * audio.RATE)
        rec.wait_samples(start + n, seconds + 3)
        return rec.samples(start, start + n)

    def expect_notes(self, notes, since, what, onset=True):
        """Waits for the sound after since (or, with onset=False, takes the sound from
        since on, for notes added to others that sound already) and checks its pitches."""
        on = self.wait_sound(since) if onset else since
        # Skip the attack; a third of a second of the held sound.
        x = self.listen(on + int(0.05 * audio.RATE), 0.35)
        complaint = audio.check_notes(x, notes)
        if complaint:
            raise AssertionError(f"{what}: expected {', '.join(map(audio.note_name, notes))}:"
                                 f" {complaint}")
        return on

    def expect_silence(self, since, what, within=1.5, hold=0.4):
        """After since, the sink falls silent within `within` seconds and then stays
        silent for `hold` seconds: no note hangs. Returns as soon as that is heard."""
        rec = self.recorder()
        need = int(hold * audio.RATE)
        deadline = since + int((within + hold) * audio.RATE)

        def quiet_long_enough():
            x = rec.samples(since, deadline)
            q = audio.silent_from(x)
            return q is not None and q <= within * audio.RATE and len(x) - q >= need

        try:
            poll(f"silence after {what}", quiet_long_enough, within + hold + 3, 0.02)
        except RigError:
            x = rec.samples(since, deadline)
            r = audio.block_rms(x)
            tail = audio.rms(x[-need:])
            raise AssertionError(
                f"{what}: still sounding {within + hold:.1f} s later (level of the last "
                f"{hold} s {20 * math.log10(max(tail, 1e-9)):.0f} dBFS, loudest "
                f"{20 * math.log10(max(r.max() if len(r) else 0, 1e-9)):.0f} dBFS)")

    def expect_no_sound(self, since, seconds, what):
        x = self.listen(since, seconds)
        if audio.onset(x) is not None:
            raise AssertionError(f"{what}: sound on the sink (peak {abs(x).max():.4f})")

    # ---- failure evidence ----------------------------------------------------
    def capture(self, outdir):
        os.makedirs(outdir, exist_ok=True)
        self.rig.screenshot(os.path.join(outdir, "screenshot.png"))
        if self.app is not None:
            try:
                with open(os.path.join(outdir, "accessibility-tree.txt"), "w") as f:
                    f.write(a11y.dump(self.app))
            except Exception:
                pass
        if self.rec is not None:
            try:
                self.rec.save_wav(os.path.join(outdir, "sink.wav"))
            except Exception:
                pass
        # Where the program still runs, what each of its threads is doing: a program stuck
        # in a call tells itself apart from a key or event that never came.
        if self.program is not None and self.program.running() and shutil.which("gdb"):
            try:
                out = subprocess.run(["gdb", "-p", str(self.program.pid), "-batch", "-ex",
                                      "thread apply all bt"], capture_output=True, text=True,
                                     timeout=60)
                with open(os.path.join(outdir, "program-threads.txt"), "w") as f:
                    f.write(out.stdout + out.stderr)
            except Exception:
                pass
