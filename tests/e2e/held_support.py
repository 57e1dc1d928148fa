"""What the scenarios of held keys share: the piano playing a sustained instrument, the
checks that notes sound on and that no key shows pressed, and F1's help box and Escape in
the piano, each at the first press."""

import a11y
import audio
from scenarios import check, is_pressed, open_piano
from session import K, MAIN, PIANO, Session
from zanrig import RigError, poll


def sustained_piano(s: Session):
    """Piano open and focused, playing Tremolo Strings (F6), which sound on at full level
    while a note is held: a note that hangs cannot fade out of the test's sight."""
    open_piano(s)
    s.rig.key(K["F6"])
    s.wait_caption("Instrument Nr.", "Instrument Nr. 44")
    return s.piano_focus(), s.xwindow(MAIN)


def expect_sounding(s: Session, since, notes, what, seconds=0.6):
    """The notes still sound at the end of seconds from since. (Only that they are there:
    the tremolo of a string section held for long makes neighbouring peaks of its own.)"""
    x = s.listen(since, seconds)
    tail = x[-int(0.4 * audio.RATE):]
    check(audio.rms(tail) > 10 * audio.SILENCE_RMS, f"{what}: the sound stopped")
    heard = audio.notes_heard(tail, floor_db=-12.0)
    missing = [audio.note_name(n) for n in notes if n not in heard]
    check(not missing, f"{what}: {', '.join(missing)} no longer heard (peaks: {sorted(heard)})")


def no_key_pressed(s: Session):
    return not a11y.find(s.keybed(), pred=is_pressed)


def message_box(s: Session, title):
    def find():
        return next((w for w in a11y.windows(s.app)
                     if w.name == title and w.showing and w.role in ("alert", "dialog")), None)

    return poll(f"message box {title!r}", find, 10, 0.03)


def help_box_at_first_press(s: Session, what):
    """F1, pressed once, shows the help box; Return closes it again."""
    piano = s.xwindow(PIANO)
    s.rig.key(K["F1"])
    box = message_box(s, PIANO)
    check(any("<" in n.name for n in a11y.find(box, role="label")),
          f"{what}: the help box does not show the keyboard help")
    box_window = poll("the help box's X window",
                      lambda: [w for w in s.rig.visible_windows(PIANO) if w != piano], 5)[0]
    s.rig.focus(box_window)
    s.rig.key(K["Return"])
    poll(f"{what}: the help box to close",
         lambda: not any(w.name == PIANO and w.role in ("alert", "dialog") and w.showing
                         for w in a11y.windows(s.app)), 5)
    s.rig.focus(piano)


def escape_closes_at_first_press(s: Session, what):
    s.rig.key(K["Escape"])
    try:
        a11y.no_window(s.app, PIANO, 3)
    except RigError:
        raise AssertionError(f"{what}: the first Escape left the piano open")
    check(s.program.running(), f"{what}: Escape in the piano ended the program")


def click_at(s: Session, node):
    s.rig.click(node.cx, node.cy)
