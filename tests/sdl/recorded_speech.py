#!/usr/bin/env python3
"""What a recording of a sound card sink holds: raw 16-bit little-endian mono samples.

  recorded_speech.py quiet FILE RATE MS         exit 0 when the last MS ms hold no sound
  recorded_speech.py first-sound FILE RATE FROM prints the first loud sample at or after FROM;
                                                exit 1 when none
  recorded_speech.py sound-ms FILE RATE FROM TO prints how many ms of sound lie in FROM..TO

A loud sample passes 1000 (a thirtieth of full scale), and sound is a 10 ms stretch that holds
one: a null sink is digital silence, speech peaks far above it.
"""
import array
import sys

LOUD = 1000


def samples(path):
    data = array.array("h")
    with open(path, "rb") as f:
        raw = f.read()
    data.frombytes(raw[: len(raw) // 2 * 2])
    if sys.byteorder != "little":
        data.byteswap()
    return data


def loud(data, start, stop):
    return any(abs(s) > LOUD for s in data[start:stop])


def main():
    command, path, rate = sys.argv[1], sys.argv[2], int(sys.argv[3])
    data = samples(path)
    window = rate // 100
    if command == "quiet":
        span = int(sys.argv[4]) * rate // 1000
        return 0 if len(data) >= span and not loud(data, len(data) - span, len(data)) else 1
    if command == "first-sound":
        start = int(sys.argv[4])
        for at in range(start, len(data)):
            if abs(data[at]) > LOUD:
                print(at)
                return 0
        return 1
    if command == "sound-ms":
        start, stop = int(sys.argv[4]), min(int(sys.argv[5]), len(data))
        stretches = sum(1 for at in range(start, stop, window) if loud(data, at, at + window))
        print(stretches * 10)
        return 0
    raise SystemExit(f"unknown command {command}")


if __name__ == "__main__":
    sys.exit(main())
