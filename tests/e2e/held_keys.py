#!/usr/bin/python3
"""Scenarios of keys and mouse buttons held while the keyboard moves between windows, keys
held past the auto-repeat delay, AltGr, and the sliders' arrow keys and buttons. The
keyboard is moved the way a window manager would move it (the X focus), so the program
meets what a user's click on another window does (random sequences of it all are in
random_keys.py). Run like scenarios.py (NAME, or --list)."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import a11y  # noqa: E402
import audio  # noqa: E402
import scenarios  # noqa: E402
from held_support import (click_at, escape_closes_at_first_press, expect_sounding,  # noqa: E402
                          help_box_at_first_press, message_box, no_key_pressed, sustained_piano)
from scenarios import check, equal, hold, key_pressed, let_go, open_piano  # noqa: E402
from session import K, MAIN, PIANO, SETTINGS, Session  # noqa: E402
from zanrig import MapWatcher, poll  # noqa: E402

# Only the scenarios of this file.
for name in list(scenarios.SCENARIOS):
    del scenarios.SCENARIOS[name]
scenario = scenarios.scenario

RIGHT_SHIFT, ALT_GR, LEFT, RIGHT = 62, 108, 113, 114
# Past X's auto-repeat delay (660 ms): the held key has repeated several times.
HELD = 1.3


def silence_after(s: Session, since):
    """Seconds from since to the point from which the sink stayed silent (for the log)."""
    x = s.recorder().samples(since)
    q = audio.silent_from(x)
    return None if q is None else round(q / audio.RATE, 3)


@scenario
def held_key_focus_leaves(s: Session):
    """T held in the piano while the keyboard goes to the main window: the note stops and
    the key is shown raised, although T is still down; its auto-repeats in the main window
    and its release there do nothing; back in the piano, T plays again."""
    piano, main = sustained_piano(s)
    since = s.mark()
    hold(s, "T")
    s.expect_notes([72], since, "T held in the piano")
    poll("key C 5 shown pressed", lambda: key_pressed(s, "C 5"), 3)
    moved = s.mark()
    s.rig.focus(main)
    s.expect_silence(moved, "T still held after the keyboard went to the main window")
    print(f"silent {silence_after(s, moved)} s after the focus change")
    poll("key C 5 shown raised after the focus change", lambda: not key_pressed(s, "C 5"), 3)
    # T stays down past the auto-repeat delay: its repeats reach the main window.
    quiet = s.mark()
    time.sleep(HELD)
    let_go(s, "T")
    s.expect_no_sound(quiet, HELD + 0.6, "T repeating in the main window and released there")
    equal(s.rig.focused_window(), main, "window with the keyboard after T repeated there")
    check(s.showing(PIANO) and s.showing(MAIN), "a window went away while T was held")
    check(no_key_pressed(s), "a key is shown pressed after T went up in the main window")
    # Back in the piano.
    s.rig.focus(piano)
    since = s.mark()
    hold(s, "T")
    s.expect_notes([72], since, "T in the piano after the keyboard came back")
    released = s.mark()
    let_go(s, "T")
    s.expect_silence(released, "T released in the piano after the keyboard came back")


# (what, Shift keys held, keyboard to the main window before T goes up)
SHIFT_CASES = [
    ("Shift, T up in the main window", (K["Shift"],), True),
    ("both Shift keys, T up in the piano", (K["Shift"], RIGHT_SHIFT), False),
    ("both Shift keys, T up in the main window", (RIGHT_SHIFT, K["Shift"]), True),
]


@scenario
def shift_sustain_focus_leaves(s: Session):
    """Shift sustains as in the piano when the keyboard went elsewhere: T goes up in the
    main window with Shift still down, and the note sounds on until Shift goes up; with
    both Shift keys down, the sustain ends with the second."""
    piano, main = sustained_piano(s)
    for what, shifts, move in SHIFT_CASES:
        s.rig.focus(piano)
        since = s.mark()
        for code in shifts:
            hold(s, code)
        hold(s, "T")
        s.expect_notes([72], since, f"{what}: T")
        if move:
            s.rig.focus(main)
        let_go(s, "T")
        expect_sounding(s, s.mark(), [72], f"{what}: T up, Shift still down")
        for code in shifts[:-1]:
            let_go(s, code)
            expect_sounding(s, s.mark(), [72], f"{what}: one Shift key up, the other down")
        released = s.mark()
        let_go(s, shifts[-1])
        s.expect_silence(released, f"{what}: the last Shift key up")
        print(f"{what}: silent {silence_after(s, released)} s after Shift went up")
        poll(f"{what}: keys raised", lambda: no_key_pressed(s), 3)


@scenario
def escape_held_in_piano(s: Session):
    """Escape held in the piano past the auto-repeat delay closes the piano and nothing
    more: the program runs on with its main window, which still answers; the next Escape,
    a new press, ends the program."""
    open_piano(s)
    main = s.window(MAIN)
    piano = s.piano()
    # With the piano gone the keyboard may fall back to the window under the pointer: put
    # it on the main window, where the repeats would end the program.
    spots = [(main.x + 20 + dx, main.y + 40 + dy) for dx in range(0, main.w - 40, 20)
             for dy in range(0, main.h - 60, 20)]
    spot = next((p for p in spots if not (piano.x <= p[0] < piano.x + piano.w
                                          and piano.y <= p[1] < piano.y + piano.h)), None)
    check(spot is not None, f"the piano {piano} covers the whole main window {main}")
    s.rig.mouse_move(*spot)
    s.piano_focus()
    down = time.monotonic()
    hold(s, "Escape")
    a11y.no_window(s.app, PIANO, 5)
    time.sleep(max(0.0, down + HELD - time.monotonic()))
    let_go(s, "Escape")
    time.sleep(1.0)
    check(s.program.running(), "the program ended while Escape was held in the piano")
    check(s.showing(MAIN), "the main window is not shown after the piano closed")
    check(os.path.exists(os.path.join(s.program.dir, SETTINGS)),
          "the piano's settings were not saved when it closed")
    s.select_key(7)
    poll("G major in the main window", lambda: s.chords_and_scale()[2] == "G - Dur :", 5)
    s.focus(MAIN)
    s.rig.key(K["Escape"])
    equal(s.wait_exit(10), 0, "exit status after a new Escape in the main window")


@scenario
def letter_held_in_main(s: Session):
    """A letter held in the main window past the auto-repeat delay opens the piano once;
    its repeats, which reach the piano, play nothing, nor does its release; pressed anew,
    the letter plays its note."""
    s.recorder()
    s.start_to_main()
    watcher = MapWatcher(s.rig.display)
    try:
        since = s.mark()
        after = time.monotonic()
        down = after
        hold(s, "P")
        s.piano()
        time.sleep(max(0.0, down + HELD - time.monotonic()))
        let_go(s, "P")
        s.expect_no_sound(since, HELD + 0.8, "P held in the main window")
        opened = poll("the piano's window mapped", lambda: watcher.mapped(PIANO, after), 3)
        again = watcher.mapped(PIANO, opened + 0.001)
        if again is not None:
            raise AssertionError(f"the piano's window was mapped again {again - opened:.2f} s "
                                 "after it opened")
    finally:
        watcher.close()
    check(s.showing(PIANO) and s.showing(MAIN), "the piano or the main window is not shown")
    check(no_key_pressed(s), "a key is shown pressed after P went up")
    s.piano_focus()
    since = s.mark()
    hold(s, "P")
    s.expect_notes([81], since, "P pressed anew in the piano")
    released = s.mark()
    let_go(s, "P")
    s.expect_silence(released, "P released in the piano")


@scenario
def drag_interrupted_by_help(s: Session):
    """A mouse drag on the keys interrupted by F1's help box ends there: the note stops when
    the box appears, and after the box is closed and the button released, a click on a key
    plays that key and the button's release ends it."""
    piano, _ = sustained_piano(s)
    since = s.mark()
    s.rig.mouse_move(*s.piano_key_point(40))
    s.rig.mouse_down()
    s.expect_notes([64], since, "mouse down on key 40")
    boxed = s.mark()
    s.rig.key(K["F1"])
    box = message_box(s, PIANO)
    check(any("<" in n.name for n in a11y.find(box, role="label")),
          "the help box does not show the keyboard help")
    s.expect_silence(boxed, "key 40 held by the mouse when the help box appeared")
    poll("keys raised under the help box", lambda: no_key_pressed(s), 3)
    box_window = poll("the help box's X window",
                      lambda: [w for w in s.rig.visible_windows(PIANO) if w != piano], 5)[0]
    s.rig.focus(box_window)
    s.rig.key(K["Return"])
    poll("the help box to close",
         lambda: not any(w.name == PIANO and w.role in ("alert", "dialog") and w.showing
                         for w in a11y.windows(s.app)), 5)
    released = s.mark()
    s.rig.mouse_up()
    s.expect_no_sound(released, 0.5, "the mouse button released after the help box")
    s.rig.focus(piano)
    for index, note, name in ((41, 65, "F 4"), (40, 64, "E 4")):
        since = s.mark()
        s.rig.mouse_move(*s.piano_key_point(index))
        s.rig.mouse_down()
        s.expect_notes([note], since, f"a click on key {index} after the help box")
        check(key_pressed(s, name), f"key {index} not shown pressed under the mouse")
        released = s.mark()
        s.rig.mouse_up()
        s.expect_silence(released, f"key {index} released after the help box")


def open_piano_by_button(s: Session):
    s.focus(MAIN)
    s.click_button("Piano")
    return s.piano()


@scenario
def escape_and_f1_with_screen_reader(s: Session):
    """With an accessibility client listening on the bus as a screen reader does (to focus,
    activation and showing changes, and to every key, synchronously), F1 in the piano
    shows the help at the first press and Escape closes the piano at the first press, the
    piano opened by a letter or by its button, and Escape also when it comes at once after
    the piano took the keyboard."""
    listener = a11y.Listener(s.rig.env)
    try:
        s.recorder()
        s.start_to_main()
        for n in range(4):
            how = "by a letter" if n % 2 == 0 else "by its button"
            what = f"round {n + 1}, the piano opened {how}"
            if n % 2 == 0:
                s.open_piano_by_key("P")
            else:
                open_piano_by_button(s)
            s.piano_focus()
            help_box_at_first_press(s, what)
            escape_closes_at_first_press(s, what)
        # The keyboard and the Escape press arrive together.
        s.open_piano_by_key("P")
        s.rig.focus(s.xwindow(PIANO))
        escape_closes_at_first_press(s, "Escape at once after the piano took the keyboard")
        check(listener.heard() > 0, "the accessibility client heard nothing from the program")
        check(listener.keys_heard() > 0, "the accessibility client was asked about no key")
    finally:
        listener.close()


@scenario
def keys_after_lists_menus_and_boxes(s: Session):
    """After the instrument list is opened with a click and closed with Escape, Escape in
    the piano closes it at the first press and F1 shows the help; after a round of the
    keyboard going everywhere (the main window, the list, the "?" menu, the help box, the
    piano minimised), F1 pressed while the mouse holds a key shows the help box, and the
    note ends with it."""
    piano, main = sustained_piano(s)
    selector = a11y.find_one(s.piano(), role="combo box")
    click_at(s, selector)
    time.sleep(0.4)
    s.rig.key(K["Escape"])
    time.sleep(0.3)
    help_box_at_first_press(s, "after the list closed with Escape")
    escape_closes_at_first_press(s, "after the list closed with Escape")
    # The round of focus changes.
    s.open_piano_by_key("P")
    piano = s.piano_focus()
    s.rig.focus(main)
    s.rig.focus(piano)
    click_at(s, a11y.find_one(s.piano(), role="combo box"))
    time.sleep(0.4)
    s.rig.key(K["Escape"])
    click_at(s, s.button("Hilfe", PIANO))
    time.sleep(0.4)
    s.rig.key(K["Escape"])
    help_box_at_first_press(s, "in the round of focus changes")
    # Without a window manager the window stays mapped; the program takes it as minimised.
    click_at(s, s.button("Minimieren", PIANO))
    time.sleep(0.3)
    s.focus(MAIN)
    s.click_button("Piano")
    piano = s.piano_focus()
    since = s.mark()
    s.rig.mouse_move(*s.piano_key_point(40))
    s.rig.mouse_down()
    s.expect_notes([64], since, "mouse down on key 40 after the round")
    boxed = s.mark()
    try:
        help_box_at_first_press(s, "F1 during the drag after the round")
        s.expect_silence(boxed, "key 40 held by the mouse when the help box appeared")
    finally:
        s.rig.mouse_up()
    escape_closes_at_first_press(s, "after the round")


@scenario
def notes_left_on_purpose_outlive_focus(s: Session):
    """Notes left sounding by a mouse release outside the keys keep sounding when the
    keyboard goes to the main window; a key released back in the piano ends them."""
    piano, main = sustained_piano(s)
    since = s.mark()
    s.rig.mouse_move(*s.piano_key_point(40))
    s.rig.mouse_down()
    s.expect_notes([64], since, "mouse down on key 40")
    frame = a11y.find_one(s.piano(), name="Lautstärke", pred=lambda n: n.role in (
        "scroll bar", "slider"))
    s.rig.mouse_move(frame.x + 2, frame.y - 12)  # the settings strip, no key there
    s.rig.mouse_up()
    expect_sounding(s, s.mark(), [64], "released outside the keys")
    for how in ("focus", "click"):
        # The keyboard moved as a window manager moves it, or by a click on a key selector.
        if how == "focus":
            s.rig.focus(main)
        else:
            click_at(s, s.selector(7))
            poll("the main window to take the keyboard", lambda: s.rig.focused_window() == main,
                 5)
        expect_sounding(s, s.mark(), [64], f"the keyboard gone to the main window by a {how}")
        s.rig.focus(piano)
        expect_sounding(s, s.mark(), [64], f"the keyboard back in the piano after a {how}")
    released = s.mark()
    s.rig.key(K["D"])
    s.expect_silence(released, "D pressed and released in the piano")


SLIDERS = ["Lautstärke", "MIDI Kanal", "Pan", "Oktave"]


@scenario
def slider_directions(s: Session):
    """On each of the four sliders, the Right arrow key and the right arrow button raise the
    value by one step, Left and the left arrow button lower it."""
    open_piano(s)
    s.piano_focus()

    def bar(name):
        return a11y.find_one(s.piano(), name=name, pred=lambda n: n.role in ("scroll bar",
                                                                            "slider"))

    for name in SLIDERS:
        for _ in range(12):
            if "focused" in bar(name).states:
                break
            s.rig.xdotool("key", "Tab")
            time.sleep(0.05)
        check("focused" in bar(name).states, f"Tab never reached the slider {name!r}")
        start = bar(name).value()
        for code, step, what in ((RIGHT, 1, "Right"), (LEFT, -1, "Left")):
            expected = start + (1 if step > 0 else 0)
            s.rig.key(code)
            poll(f"{name} at {expected} after {what} (from {start})",
                 lambda: bar(name).value() == expected, 3)
        b = bar(name)
        for x, expected, what in ((b.x + b.w - 4, start + 1, "right arrow button"),
                                  (b.x + 3, start, "left arrow button")):
            s.rig.click(x, b.cy)
            poll(f"{name} at {expected} after a click on its {what}",
                 lambda: bar(name).value() == expected, 3)


@scenario
def altgr_alt_range(s: Session):
    """On the German layout, AltGr (the right Alt key, a level-3 shift there) held with T
    plays two octaves below T, as Alt does; released, the note stops."""
    levels = s.rig.keysyms(ALT_GR)
    check("ISO_Level3_Shift" in levels, f"the X server's key {ALT_GR} is {levels}, not AltGr")
    open_piano(s)
    for what, modifier, key, notes in (("T", None, "T", [72]), ("AltGr+T", ALT_GR, "T", [48]),
                                       ("AltGr+U", ALT_GR, "U", [52]),
                                       ("Alt+T", K["Alt"], "T", [48])):
        since = s.mark()
        if modifier:
            hold(s, modifier)
        hold(s, key)
        s.expect_notes(notes, since, what)
        released = s.mark()
        let_go(s, key)
        if modifier:
            let_go(s, modifier)
        s.expect_silence(released, f"{what} released")


altgr_alt_range.rig_options = {"layout": "de"}


if __name__ == "__main__":
    sys.exit(scenarios.main())
