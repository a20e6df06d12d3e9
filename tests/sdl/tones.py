#!/usr/bin/env python3
"""Tones in the speaker's recorded samples, against the tones a headless run logged.

  tones.py measure SAMPLES.raw RATE       prints one line per tone: START_MS HZ DURATION_MS
  tones.py compare SAMPLES.raw RATE SOUND.log
      exit 0 when the recorded tones match the log's (frequency within 1 Hz, each duration and
      the whole tune's length within 2 %); tones that follow each other without a pause in the
      log count as one when they have the same pitch, as a recording cannot tell them apart
"""
import struct
import sys


def read_samples(path):
    data = open(path, "rb").read()
    return struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])


def pitch_of(halves, rate):
    """The frequency of a run of half periods, leaving out the odd ones where a tone restarted."""
    ordered = sorted(halves)
    median = ordered[len(ordered) // 2]
    regular = [h for h in halves if abs(h - median) <= 0.05 * median]
    return rate / (2.0 * sum(regular) / len(regular))


def measure(samples, rate):
    """(start, frequency, duration) in ms and Hz for each stretch of one pitch."""
    tones = []
    n, i = len(samples), 0
    while i < n:
        if samples[i] == 0:
            i += 1
            continue
        # The speaker off and at once on again between two notes may leave a few silent
        # samples; a real pause is milliseconds long.
        j = i
        while j < n:
            if samples[j] != 0:
                j += 1
                continue
            gap = j
            while gap < n and samples[gap] == 0 and gap - j < rate // 1000:
                gap += 1
            if gap < n and samples[gap] != 0:
                j = gap
            else:
                break
        flips = [k for k in range(i + 1, j) if (samples[k] > 0) != (samples[k - 1] > 0)
                 and samples[k] != 0]
        halves = [b - a for a, b in zip(flips, flips[1:])]
        # A change of pitch: the half periods before a sign change differ from those after it.
        # Of a run of such places, the one where the two sides differ most is the change.
        def contrast(k):
            before, after = sorted(halves[k - 3:k]), sorted(halves[k:k + 3])
            return abs(before[1] - after[1]) / before[1], abs(sum(before) - sum(after))

        cuts, k = [], 3
        while k <= len(halves) - 3:
            if contrast(k)[0] > 0.02:
                run = [k]
                while run[-1] + 1 <= len(halves) - 3 and contrast(run[-1] + 1)[0] > 0.02:
                    run.append(run[-1] + 1)
                cuts.append(max(run, key=lambda c: contrast(c)[1]))
                k = run[-1] + 1
            else:
                k += 1
        bounds = [0] + cuts + [len(halves)]
        for gi in range(len(bounds) - 1):
            a, b = bounds[gi], bounds[gi + 1]
            begin = i if gi == 0 else flips[a]
            end = j if gi == len(bounds) - 2 else flips[b]
            hz = pitch_of(halves[a:b], rate) if b > a else 0.0
            tones.append((begin * 1000.0 / rate, hz, (end - begin) * 1000.0 / rate))
        i = j
    return tones


def expected_from_log(path):
    tones = []
    for line in open(path):
        start, hz, duration = (int(v) for v in line.split())
        if tones and tones[-1][1] == hz and tones[-1][0] + tones[-1][2] == start:
            tones[-1] = (tones[-1][0], hz, tones[-1][2] + duration)
        else:
            tones.append((start, hz, duration))
    return tones


def compare(measured, expected):
    problems = []
    if len(measured) != len(expected):
        problems.append(f"{len(measured)} tones recorded, {len(expected)} logged")
    for index, (got, want) in enumerate(zip(measured, expected)):
        if abs(got[1] - want[1]) > 1.0:
            problems.append(f"tone {index}: {got[1]:.1f} Hz, logged {want[1]} Hz")
        if abs(got[2] - want[2]) > 0.02 * want[2]:
            problems.append(f"tone {index}: {got[2]:.1f} ms, logged {want[2]} ms")
    if measured and expected:
        got = measured[-1][0] + measured[-1][2] - measured[0][0]
        want = expected[-1][0] + expected[-1][2] - expected[0][0]
        print(f"tune length {got / 1000:.4f} s, logged {want / 1000:.4f} s")
        if abs(got - want) > 0.02 * want:
            problems.append(f"tune length {got:.1f} ms, logged {want} ms")
    return problems


def main():
    if sys.argv[1] == "measure":
        for start, hz, duration in measure(read_samples(sys.argv[2]), int(sys.argv[3])):
            print(f"{start:.1f} {hz:.1f} {duration:.1f}")
        return 0
    measured = measure(read_samples(sys.argv[2]), int(sys.argv[3]))
    expected = expected_from_log(sys.argv[4])
    for got in measured:
        print(f"recorded {got[0]:.1f} ms: {got[1]:.1f} Hz for {got[2]:.1f} ms")
    problems = compare(measured, expected)
    for problem in problems:
        print("mismatch:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
