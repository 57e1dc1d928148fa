#!/usr/bin/python3
"""Scenarios of the settings file and the program's end: the settings written and read back,
beside a program in a folder whose name is not UTF-8, the end by a signal, and the program
without its soundfont. Run like scenarios.py (NAME, or --list)."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import a11y  # noqa: E402
import scenarios  # noqa: E402
from scenarios import check, equal, hold, key_pressed, let_go, open_piano  # noqa: E402
from session import (ABOUT, INIT_ERROR, INIT_ERROR_TEXT, K, MAIN, PIANO, SETTINGS,  # noqa: E402
                     TERMS, Session)
from zanrig import poll  # noqa: E402

# Only the scenarios of this file.
for name in list(scenarios.SCENARIOS):
    del scenarios.SCENARIOS[name]
scenario = scenarios.scenario


def settings_lines(path):
    with open(path, "rb") as f:
        raw = f.read()
    check(raw.endswith(b"\r\n"), "settings file lines do not end with CR LF")
    return raw.decode("latin-1").split("\r\n")[:-1]


@scenario
def settings_roundtrip(s: Session):
    """Escape in the piano window writes the settings file; the next start reads it: no
    terms dialog, the values back in the controls and in the sound."""
    open_piano(s)
    workdir = s.program.dir
    steps = [("F5", "Instrument Nr.", "Instrument Nr. 33"),
             ("KP2", "Lautstärke", "Lautstärke  99"), ("KP2", "Lautstärke", "Lautstärke  98"),
             ("KP9", "Oktave", "Oktave  3"),
             ("KP7", "Midi Kanal", "Midi Kanal  2"), ("F3", "Instrument Nr.", "Instrument Nr. 11"),
             ("KP4", None, None), ("KP4", None, None),
             ("KP1", "Midi Kanal", "Midi Kanal  1")]
    for key, prefix, caption in steps:
        s.rig.key(K[key])
        if prefix:
            s.wait_caption(prefix, caption)
    equal(s.sliders(), [98, 0, 64, 3], "sliders of channel 1 before closing")
    s.rig.key(K["Escape"])
    a11y.no_window(s.app, PIANO)
    check(s.showing(MAIN), "the main window is not shown after the piano closed")
    path = os.path.join(workdir, SETTINGS)
    poll("the settings file", lambda: os.path.exists(path), 5)
    lines = settings_lines(path)
    equal(len(lines), 65, "settings file line count")
    equal(lines[0], "[ZAN Piano Einstellungen]", "settings header")
    equal(lines[1:5], [" 98 ", " 33 ", " 64 ", " 36 "], "channel 1 in the settings file")
    equal(lines[5:9], [" 100 ", " 11 ", " 62 ", " 24 "], "channel 2 in the settings file")
    equal(lines[9:13], [" 100 ", " 0 ", " 64 ", " 24 "], "channel 3 in the settings file")
    s.focus(MAIN)
    s.rig.key(K["Escape"])
    s.wait_exit(10)

    # Next start in the same directory.
    s.start(workdir=workdir)
    s.window(ABOUT)
    check(not any(w.name == TERMS for w in a11y.windows(s.app)),
          "the terms dialog came back although the settings file exists")
    s.close_about()
    s.open_piano_by_key("Q")
    s.piano_focus()
    s.wait_caption("Instrument Nr.", "Instrument Nr. 33")
    s.wait_caption("Oktave", "Oktave  3")
    s.wait_caption("Lautstärke", "Lautstärke  98")
    equal(s.sliders(), [98, 0, 64, 3], "sliders of channel 1 after the restart")
    combo = a11y.find_one(s.piano(), role="combo box")
    equal(combo.name, "Electric Bass (finger)", "instrument selector after the restart")
    since = s.mark()
    hold(s, "T")
    s.expect_notes([84], since, "T in the restored octave 3 (Electric Bass)")
    released = s.mark()
    let_go(s, "T")
    s.expect_silence(released, "T released after the restart")
    s.rig.key(K["KP7"])
    s.wait_caption("Instrument Nr.", "Instrument Nr. 11")
    equal(s.sliders(), [100, 1, 62, 2], "sliders of channel 2 after the restart")
    # Closing the main window with the piano open saves through the piano's unload.
    s.rig.key(K["KP8"])
    s.wait_caption("Lautstärke", "Lautstärke  101")
    s.focus(MAIN)
    s.rig.key(K["Escape"])
    s.wait_exit(10)
    lines = settings_lines(path)
    equal(lines[5:9], [" 101 ", " 11 ", " 62 ", " 24 "], "channel 2 saved at program end")


@scenario
def settings_non_utf8_folder(s: Session):
    """A program folder whose name is not valid UTF-8 (Latin-1 "Noten-Übungen"): the
    settings are written beside the program and read from there at the next start, and
    nothing is written to the configuration directory."""
    workdir = os.path.join(s.rig.root, os.fsdecode(b"Noten-\xdcbungen"))
    s.start_to_main(workdir=workdir)
    s.open_piano_by_key("P")
    s.piano_focus()
    s.rig.key(K["KP2"])
    s.wait_caption("Lautstärke", "Lautstärke  99")
    s.rig.key(K["Escape"])
    a11y.no_window(s.app, PIANO)
    path = os.path.join(workdir, SETTINGS)
    poll("the settings file beside the program", lambda: os.path.exists(path), 5)
    equal(settings_lines(path)[1], " 99 ", "channel 1's volume in the settings file")
    config = os.path.join(s.rig.env["XDG_CONFIG_HOME"], "zan-quintenzirkel")
    check(not os.path.exists(os.path.join(config, SETTINGS)),
          "the settings went to the configuration directory")
    s.focus(MAIN)
    s.rig.key(K["Escape"])
    s.wait_exit(10)
    # The next start reads them there: no terms dialog, the volume back.
    s.start_to_main(workdir=workdir, terms=False)
    s.open_piano_by_key("P")
    s.piano_focus()
    s.wait_caption("Lautstärke", "Lautstärke  99")


@scenario
def end_signals(s: Session):
    """SIGTERM and SIGHUP with the piano open end the program as a close through the window
    does: the piano's settings are saved, the exit status is 0 and the instance lock's file
    is gone; so after Escape too. Leftovers of an interrupted save go at the next start."""
    lock = os.path.join(s.rig.runtime, "zan-quintenzirkel.lock")
    # During the terms dialog of a first start: the program ends and writes nothing.
    s.start()
    s.window(TERMS)
    s.program.proc.send_signal(signal.SIGTERM)
    equal(s.wait_exit(10), 0, "exit status after SIGTERM in the terms dialog")
    equal(s.program.files(), [], "files written after SIGTERM in the terms dialog")
    check(not os.path.exists(lock), "the lock file stayed behind after SIGTERM")

    open_piano(s)
    workdir = s.program.dir
    path = os.path.join(workdir, SETTINGS)
    check(os.path.exists(lock), "no instance lock file while the program runs")
    s.rig.key(K["KP9"])
    s.wait_caption("Oktave", "Oktave  3")
    s.program.proc.send_signal(signal.SIGTERM)
    equal(s.wait_exit(10), 0, "exit status after SIGTERM")
    equal(settings_lines(path)[1:5], [" 100 ", " 0 ", " 64 ", " 36 "],
          "channel 1 saved on SIGTERM")
    check(not os.path.exists(lock), "the lock file stayed behind after SIGTERM")

    # A save that was interrupted left its temporary file; the next start removes it.
    leftover = os.path.join(workdir, SETTINGS + ".Ab12Cd")
    with open(leftover, "wb") as f:
        f.write(b"[ZAN Piano Einst")
    s.start_to_main(workdir=workdir, terms=False)
    poll("the leftover temporary file removed", lambda: not os.path.exists(leftover), 5)
    s.open_piano_by_key("P")
    s.piano_focus()
    s.wait_caption("Oktave", "Oktave  3")
    s.rig.key(K["KP8"])
    s.wait_caption("Lautstärke", "Lautstärke  101")
    s.program.proc.send_signal(signal.SIGHUP)
    equal(s.wait_exit(10), 0, "exit status after SIGHUP")
    equal(settings_lines(path)[1:5], [" 101 ", " 0 ", " 64 ", " 36 "],
          "channel 1 saved on SIGHUP")
    check(not os.path.exists(lock), "the lock file stayed behind after SIGHUP")
    equal(s.program.files(), [SETTINGS], "files in the program directory")

    # The ordinary close releases the lock as well.
    s.start_to_main(workdir=workdir, terms=False)
    check(os.path.exists(lock), "no instance lock file while the program runs")
    s.rig.key(K["Escape"])
    equal(s.wait_exit(10), 0, "exit status after Escape")
    check(not os.path.exists(lock), "the lock file stayed behind after Escape")


@scenario
def missing_soundfont(s: Session):
    """With the soundfont missing, opening the piano shows the initialisation message;
    afterwards the piano works silently and the program stays usable."""
    s.recorder()
    s.start_to_main(env={"ZAN_SOUNDFONT": "/nonexistent.sf2"})
    s.focus(MAIN)
    s.rig.key(K["P"])
    box = s.window(INIT_ERROR)
    texts = [n.name for n in a11y.find(box, role="label")]
    check(INIT_ERROR_TEXT in texts, f"initialisation message text: {texts!r}")
    ok = a11y.find_one(box, role="push button")
    s.rig.click(ok.cx, ok.cy)
    a11y.no_window(s.app, INIT_ERROR)
    s.piano()
    s.piano_focus()
    since = s.mark()
    hold(s, "T")
    poll("key C 5 shown pressed", lambda: key_pressed(s, "C 5"), 3)
    let_go(s, "T")
    s.expect_no_sound(since, 0.6, "T without a soundfont")
    s.rig.key(K["KP9"])
    s.wait_caption("Oktave", "Oktave  3")
    s.rig.key(K["Escape"])
    a11y.no_window(s.app, PIANO)
    poll("the settings file", lambda: os.path.exists(os.path.join(s.program.dir, SETTINGS)), 5)
    # The main window still works.
    s.select_key(7)
    poll("G major shown", lambda: s.chords_and_scale()[2] == "G - Dur :", 5)
    # And the piano opens again, with the message again.
    s.focus(MAIN)
    s.rig.key(K["P"])
    box = s.window(INIT_ERROR)
    s.focus(INIT_ERROR)
    s.rig.key(K["Return"])
    a11y.no_window(s.app, INIT_ERROR)
    s.piano()
    s.wait_caption("Oktave", "Oktave  3")
    s.focus(MAIN)
    s.rig.key(K["Escape"])
    equal(s.wait_exit(10), 0, "exit status")


if __name__ == "__main__":
    sys.exit(scenarios.main())
