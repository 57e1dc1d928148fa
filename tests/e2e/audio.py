"""Measuring what the sink played: loudness, onset, silence and pitch."""

import math

import numpy as np

RATE = 48000
BLOCK = 480  # 10 ms

# Below this a 10 ms block counts as silent (about -60 dBFS); the synthesizer's output
# is digital zero or its reverb tail's last whisper when nothing sounds.
SILENCE_RMS = 1e-3
# A note's onset: the first sample whose magnitude exceeds this (about -54 dBFS).
ONSET_LEVEL = 2e-3


def midi_to_hz(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def hz_to_midi(hz):
    return 69 + 12 * math.log2(hz / 440.0)


NAMES = ["C", "Cis", "D", "Dis", "E", "F", "Fis", "G", "Gis", "A", "B", "H"]


def note_name(n):
    return f"{NAMES[n % 12]}{n // 12 - 1}({n})"


def block_rms(x, block=BLOCK):
    n = len(x) // block
    if n == 0:
        return np.zeros(0)
    b = x[: n * block].reshape(n, block)
    return np.sqrt((b * b).mean(axis=1))


def rms(x):
    return float(np.sqrt(np.mean(x * x))) if len(x) else 0.0


def onset(x, level=ONSET_LEVEL):
    """Index of the first sample above level, or None."""
    idx = np.flatnonzero(np.abs(x) > level)
    return int(idx[0]) if len(idx) else None


def silent_from(x, block=BLOCK):
    """Index of the first block from which every later block is silent, or None if the
    recording still sounds at its end."""
    r = block_rms(x, block)
    loud = np.flatnonzero(r > SILENCE_RMS)
    if len(loud) == 0:
        return 0
    last = int(loud[-1]) + 1
    return last * block if last < len(r) else None


def spectrum_peaks(x, fmin=40.0, fmax=4500.0, floor_db=-24.0):
    """Spectral peaks of x as (midi note number, level in dB against the strongest peak,
    frequency), strongest first. Levels below floor_db are left out."""
    x = x - x.mean()
    n = 1 << max(16, int(math.ceil(math.log2(len(x)))))
    mag = np.abs(np.fft.rfft(x * np.hanning(len(x)), n))
    freqs = np.fft.rfftfreq(n, 1 / RATE)
    lo, hi = np.searchsorted(freqs, fmin), np.searchsorted(freqs, fmax)
    s = mag[lo:hi]
    if len(s) < 3 or s.max() <= 0:
        return []
    peak_mask = (s[1:-1] > s[:-2]) & (s[1:-1] >= s[2:])
    idx = np.flatnonzero(peak_mask) + 1
    top = s.max()
    out = []
    for i in idx:
        db = 20 * math.log10(s[i] / top)
        if db >= floor_db:
            # Parabolic interpolation for the peak's frequency.
            a, b, c = s[i - 1], s[i], s[i + 1]
            d = 0.5 * (a - c) / (a - 2 * b + c) if (a - 2 * b + c) != 0 else 0.0
            f = freqs[lo + i] + d * (freqs[1] - freqs[0])
            out.append((int(round(hz_to_midi(f))), db, f))
    out.sort(key=lambda p: -p[1])
    return out


def notes_heard(x, floor_db=-24.0):
    """The set of semitones with a spectral peak, and the lowest of them. For a piano
    tone the lowest strong peak is the fundamental; the others are its partials."""
    peaks = spectrum_peaks(x, floor_db=floor_db)
    notes = {}
    for n, db, _ in peaks:
        notes[n] = max(db, notes.get(n, -999))
    return notes


# Semitones from a fundamental to its partials 1..12.
PARTIALS = sorted({int(round(12 * math.log2(h))) for h in range(1, 13)})


def _is_partial(semitones):
    # High partials of a piano string lie sharp of the harmonic series (stretch).
    return semitones in PARTIALS or (semitones >= 33 and semitones - 1 in PARTIALS)


def check_notes(x, expected, floor_db=-24.0, strong_db=-12.0):
    """Returns a complaint (text) unless the recording x holds the expected notes: each
    expected semitone has a peak, and every strong peak is an expected note or one of
    its partials (so a wrong, extra or octave-shifted note is caught). Weak peaks below
    the notes are left alone: a piano's hammer thump lies there."""
    heard = notes_heard(x, floor_db)
    if not heard:
        return "nothing heard"
    exp = sorted(expected)
    missing = [n for n in exp if n not in heard]
    stray = sorted(n for n, db in heard.items() if db >= strong_db
                   and not any(_is_partial(n - e) for e in exp))
    if missing or stray:
        got = ", ".join(f"{note_name(n)} {db:.0f} dB" for n, db in sorted(heard.items())[:14])
        parts = []
        if missing:
            parts.append("missing " + ", ".join(map(note_name, missing)))
        if stray:
            parts.append("unexpected " + ", ".join(map(note_name, stray)))
        return f"{'; '.join(parts)} (peaks: {got})"
    return None


def reattacks(x, skip=0.15, block=2400, rise_db=6.0):
    """Times (seconds into x) where the level rises by more than rise_db above the lowest
    level reached since skip seconds: a note struck again while it should only sound on
    and decay."""
    r = block_rms(x, block)
    start = int(skip * RATE / block)
    out = []
    low = None
    for i in range(start, len(r)):
        level = 20 * math.log10(max(r[i], 1e-9))
        if low is not None and level > low + rise_db:
            out.append(round(i * block / RATE, 2))
        low = level if low is None else min(low, level)
    return out
