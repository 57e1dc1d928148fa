#!/usr/bin/python3
"""Scenarios of the MIDI input: the program on a private JACK server of the scenario's own,
played from a MIDI keyboard of ours (zan-e2e-midi-source, a JACK client), heard through the
built-in synthesizer on the PulseAudio null sink, its keys and the circle's centre read
from the accessibility tree. Run like scenarios.py (NAME, or --list)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import a11y  # noqa: E402
import midi_rig  # noqa: E402
import scenarios  # noqa: E402
from held_support import expect_sounding  # noqa: E402
from midi_rig import JackServer, MidiSource  # noqa: E402
from scenarios import centre_name, check, equal, is_pressed, open_piano  # noqa: E402
from session import K, MAIN, PIANO, Session  # noqa: E402
from zanrig import poll  # noqa: E402

# Only the scenarios of this file.
for name in list(scenarios.SCENARIOS):
    del scenarios.SCENARIOS[name]
scenario = scenarios.scenario

OWN_PORT = "ZAN Midi Piano:in"
# Incoming notes sound without the octave offset; with channel 1's default offset of 24
# they show on the key 24 below: note 60 on key 36, "C 4".
CHORD = [(60, "C 4"), (64, "E 4"), (67, "G 4")]
TREMOLO_STRINGS = 44  # sounds on at full level while held: a hanging note cannot fade


def pressed_keys(s: Session):
    return sorted(n.name for n in a11y.find(s.keybed(), pred=is_pressed))


def expect_pressed(s: Session, names, what):
    names = sorted(names)
    try:
        poll(f"{what}: keys {names} shown pressed", lambda: pressed_keys(s) == names, 3)
    except AssertionError:
        equal(pressed_keys(s), names, f"{what}: keys shown pressed")


def connected(jack, source):
    return OWN_PORT in jack.connections().get(source.port, [])


def piano_on_jack(s: Session, jack, source, midi_in):
    """Program at the main window with the JACK server visible, piano open and focused;
    the piano's input port has connected itself to the source."""
    env = {k: jack.env[k] for k in ("JACK_DEFAULT_SERVER", "JACK_NO_START_SERVER")}
    if midi_in is not None:
        env["ZAN_MIDI_IN"] = midi_in
    open_piano(s, env=env)
    poll(f"{source.port} connected to {OWN_PORT}", lambda: connected(jack, source), 5)


def end_program(s: Session):
    """Escape in the main window ends the program with the piano and its input port open:
    it closes its JACK clients itself, before the server goes."""
    s.focus(MAIN)
    s.rig.key(K["Escape"])
    equal(s.wait_exit(10), 0, "exit status after Escape with the MIDI input open")


def server_name(s: Session):
    # One fixed name for each scenario: they may run side by side where /dev/shm is shared.
    return f"zan-e2e-{s.rig.name}"


@scenario
def midi_chord_and_unplug(s: Session):
    """A chord C E G from the MIDI keyboard chosen by ZAN_MIDI_IN (part of its port's name)
    sounds at its pitches, shows its three keys pressed and is named "C" in the circle's
    centre; its notes released one by one raise their keys one by one, and the last falls
    silent. A program change selects the instrument; notes held when the keyboard's client
    dies (its port vanishes) stop within a second and no key stays shown pressed."""
    with JackServer(s.rig, server_name(s)) as jack:
        keys = MidiSource(s.rig, jack, "zan-e2e-keys")
        piano_on_jack(s, jack, keys, "e2e-keys")
        equal(pressed_keys(s), [], "keys shown pressed before anything was played")
        since = s.mark()
        keys.send(*(f"on {note} 100" for note, _ in CHORD))
        s.expect_notes([note for note, _ in CHORD], since, "C E G from the MIDI keyboard")
        expect_pressed(s, [name for _, name in CHORD], "C E G from the MIDI keyboard")
        poll("'C' in the circle's centre", lambda: centre_name(s) == "C", 5)
        # Released one by one, lowest first: the others stay down.
        for i, (note, name) in enumerate(CHORD):
            released = s.mark()
            keys.send(f"off {note}")
            left = CHORD[i + 1:]
            expect_pressed(s, [n for _, n in left], f"note {note} released")
            if not left:
                s.expect_silence(released, "the last note of the chord released")
        poll("an empty centre after the chord", lambda: centre_name(s) == "", 5)

        keys.send(f"pc {TREMOLO_STRINGS}")
        s.wait_caption("Instrument Nr.", f"Instrument Nr. {TREMOLO_STRINGS}")
        since = s.mark()
        keys.send("on 60 90", "on 64 90", "on 67 90")
        s.wait_sound(since)
        keys.send("off 60")
        expect_pressed(s, ["E 4", "G 4"], "C released from the held strings chord")
        expect_sounding(s, s.mark(), [64, 67], "E and G held after C went up")
        keys.send("on 72 110")
        expect_pressed(s, ["C 5", "E 4", "G 4"], "C 5 added")
        unplugged = s.mark()
        keys.kill()
        poll("the keyboard's port gone", lambda: keys.port not in jack.connections(), 5)
        s.expect_silence(unplugged, "the MIDI keyboard's client killed with notes held",
                         within=1.0)
        expect_pressed(s, [], "the MIDI keyboard gone")
        poll("an empty centre after the keyboard went", lambda: centre_name(s) == "", 5)
        check(s.program.running() and s.showing(PIANO), "the piano went away with the source")
        # The computer keyboard plays on.
        since = s.mark()
        scenarios.hold(s, "T")
        s.expect_notes([72], since, "T after the MIDI keyboard went")
        released = s.mark()
        scenarios.let_go(s, "T")
        s.expect_silence(released, "T released after the MIDI keyboard went")
        end_program(s)


@scenario
def midi_hardware_piano_closed(s: Session):
    """With ZAN_MIDI_IN unset the piano connects itself to a hardware keyboard (a port the
    server shows as physical). Closing the piano while notes come in held ends them and
    takes the port away; opened again, the piano connects again and the keyboard plays."""
    with JackServer(s.rig, server_name(s)) as jack:
        keys = MidiSource(s.rig, jack, "zan-e2e-hardware", physical=True)
        other = MidiSource(s.rig, jack, "zan-e2e-other")  # no hardware: left alone
        piano_on_jack(s, jack, keys, None)
        check(not connected(jack, other), f"the piano connected itself to {other.port}")
        keys.send(f"pc {TREMOLO_STRINGS}")
        s.wait_caption("Instrument Nr.", f"Instrument Nr. {TREMOLO_STRINGS}")
        since = s.mark()
        keys.send("on 62 100", "on 69 100")
        s.expect_notes([62, 69], since, "D and A from the hardware keyboard")
        expect_pressed(s, ["A 4", "D 4"], "D and A held")
        closed = s.mark()
        s.rig.key(K["Escape"])
        a11y.no_window(s.app, PIANO)
        s.expect_silence(closed, "the piano closed with D and A held", within=1.0)
        poll("the piano's port gone", lambda: OWN_PORT not in jack.connections(), 5)
        check(s.showing(MAIN), "the main window is not shown after the piano closed")
        # Notes played with the piano closed reach nothing.
        quiet = s.mark()
        keys.send("on 64 100", "off 64")
        s.expect_no_sound(quiet, 0.5, "a note played with the piano closed")
        keys.send("off 62", "off 69")
        s.open_piano_by_key("P")
        s.piano_focus()
        poll(f"{keys.port} connected again", lambda: connected(jack, keys), 5)
        equal(pressed_keys(s), [], "keys shown pressed after the piano opened again")
        s.wait_caption("Instrument Nr.", f"Instrument Nr. {TREMOLO_STRINGS}")
        since = s.mark()
        keys.send("on 65 100")
        s.expect_notes([65], since, "F from the hardware keyboard after the piano reopened")
        expect_pressed(s, ["F 4"], "F held after the piano reopened")
        released = s.mark()
        keys.send("off 65")
        s.expect_silence(released, "F released after the piano reopened")
        expect_pressed(s, [], "F released")
        end_program(s)
        keys.quit()
        other.quit()


def main():
    if sys.argv[1:] != ["--list"] and len(sys.argv) == 2:
        missing = midi_rig.missing_tools()
        try:
            midi_rig.source_program()
        except AssertionError:
            missing.append("zan-e2e-midi-source (ZAN_MIDI_SOURCE)")
        if missing:
            print(f"skipped: {', '.join(missing)} missing")
            return 77
        if not midi_rig.private_shm():
            print("no /dev/shm of our own (no mount namespace allowed): the machine's JACK "
                  "registry is used")
    return scenarios.main()


if __name__ == "__main__":
    sys.exit(main())
