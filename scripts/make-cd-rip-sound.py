#!/usr/bin/env python3
"""Writes assets/sounds/cd-rip-complete.wav, the CD ripper's completion sound: the C-major
chime the ripper synthesises when the file is missing, as 16-bit stereo at 44.1 kHz, with the
chord's notes entering one after the other. Run once; the file is committed."""
import math
import os
import struct
import wave

RATE = 44100
NOTES = ((523.25, 1.0, 0.0), (659.25, 0.7, 0.06), (783.99, 0.55, 0.12))  # Hz, weight, start s
TONE = int(RATE * 0.55)
TAIL = RATE // 12
RISE = 700
FALL = int(RATE * 0.3)


def sample(i):
    value = 0.0
    for freq, weight, start in NOTES:
        j = i - int(start * RATE)
        if j < 0:
            continue
        rise = min(1.0, j / RISE)
        fall = min(1.0, (TONE - i) / FALL)
        value += weight * rise * fall * math.sin(2 * math.pi * freq * j / RATE)
    return 0.17 * value


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds", "cd-rip-complete.wav")
    frames = bytearray()
    for i in range(TONE + TAIL):
        v = sample(i) if i < TONE else 0.0
        s = max(-32767, min(32767, round(v * 32767)))
        frames += struct.pack("<hh", s, s)
    with wave.open(out, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
