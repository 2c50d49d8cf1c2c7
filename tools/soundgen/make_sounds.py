#!/usr/bin/env python3
"""Makes the window's sounds: short mono WAV files synthesised from sine partials and filtered
noise, written to src/gui/sounds/ (or the folder given). The output is the same on every run
(the noise has a fixed seed), so the files in the repository are what this script writes.

    tools/soundgen/make_sounds.py [FOLDER]
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def tone(frequency, seconds, attack=0.004, decay=8.0, partials=((1, 1.0),)):
    """A struck tone: a short linear attack, then an exponential fall of `decay` per second."""
    samples = []
    for i in range(int(RATE * seconds)):
        t = i / RATE
        envelope = min(1.0, t / attack) * math.exp(-decay * t)
        value = sum(level * math.sin(2 * math.pi * frequency * ratio * t) for ratio, level in partials)
        samples.append(envelope * value)
    return samples


def knock(seed, seconds=0.09, body=190.0, brightness=0.35, decay=55.0):
    """A piece set down on wood: a low body tone and a burst of smoothed noise, both dying fast."""
    rng = random.Random(seed)
    samples, smooth = [], 0.0
    for i in range(int(RATE * seconds)):
        t = i / RATE
        smooth += brightness * (rng.uniform(-1.0, 1.0) - smooth)  # one-pole low pass
        envelope = min(1.0, t / 0.0015) * math.exp(-decay * t)
        body_tone = math.sin(2 * math.pi * body * t) + 0.4 * math.sin(2 * math.pi * body * 2.7 * t)
        samples.append(envelope * (0.7 * body_tone + 1.6 * smooth))
    return samples


def mix(*parts):
    """Adds parts, each given as (start in seconds, samples, level)."""
    length = max(int(start * RATE) + len(samples) for start, samples, _ in parts)
    out = [0.0] * length
    for start, samples, level in parts:
        offset = int(start * RATE)
        for i, value in enumerate(samples):
            out[offset + i] += level * value
    return out


def normalised(samples, peak=0.6):
    """Scaled to a common peak, with a short fade at the end so that no sound stops with a click."""
    top = max(abs(v) for v in samples) or 1.0
    fade = min(len(samples), int(RATE * 0.005))
    out = [v * peak / top for v in samples]
    for i in range(fade):
        out[len(out) - 1 - i] *= i / fade
    return out


BELL = ((1, 1.0), (2, 0.35), (3, 0.12))


def sounds():
    return {
        # A quiet knock.
        "move": normalised(knock(1), peak=0.5),
        # Two pieces: a sharper knock on a second one.
        "capture": normalised(mix((0.0, knock(2, brightness=0.6, body=230.0), 1.0),
                                  (0.045, knock(3, brightness=0.75, body=260.0), 0.9)), peak=0.6),
        # King and rook set down one after the other.
        "castling": normalised(mix((0.0, knock(4), 1.0), (0.13, knock(5, body=170.0), 0.9)), peak=0.5),
        # Two quick rising notes.
        "check": normalised(mix((0.0, tone(659.3, 0.16, decay=14.0, partials=BELL), 1.0),
                                (0.09, tone(987.8, 0.22, decay=12.0, partials=BELL), 0.9))),
        # A rising major chord, its notes one after another, ringing out.
        "game_end": normalised(mix((0.0, tone(523.3, 0.8, decay=4.5, partials=BELL), 1.0),
                                   (0.12, tone(659.3, 0.68, decay=4.5, partials=BELL), 0.9),
                                   (0.24, tone(784.0, 0.56, decay=4.0, partials=BELL), 0.9))),
        # Two short high beeps.
        "low_time": normalised(mix((0.0, tone(1318.5, 0.07, attack=0.003, decay=20.0), 1.0),
                                   (0.12, tone(1318.5, 0.07, attack=0.003, decay=20.0), 1.0)), peak=0.45),
        # A low, dull buzz: odd partials of a low note.
        "illegal": normalised(tone(155.6, 0.16, attack=0.006, decay=14.0,
                                   partials=((1, 1.0), (3, 0.33), (5, 0.2), (7, 0.14))), peak=0.45),
    }


def write(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, round(v * 32767))))
                                 for v in samples))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "src", "gui", "sounds")
    os.makedirs(folder, exist_ok=True)
    for name, samples in sounds().items():
        write(os.path.join(folder, name + ".wav"), samples)


if __name__ == "__main__":
    main()
