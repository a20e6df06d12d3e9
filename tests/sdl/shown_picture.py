#!/usr/bin/env python3
"""Checks the picture an X window shows against a headless screen PNG (standard library only).

  shown_picture.py WINDOW_ID SCREEN.png exact   the picture is a whole multiple of 640x480,
                                                centred on black, each pixel a block of its
                                                colour: equal to the screen pixel for pixel
  shown_picture.py WINDOW_ID SCREEN.png exact:K the same at K times the size
  shown_picture.py WINDOW_ID SCREEN.png sharp   the picture is the largest 4:3 one that fits,
                                                centred: every screen pixel shows its colour
                                                (within a soft edge) inside its own stretch

Prints the picture's rectangle "X Y W H" and exits 0 when it matches.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen_png  # noqa: E402
import x_grab  # noqa: E402

# How far a pixel may be from its colour: at the sizes tested a soft edge blends at most about
# an eighth of a neighbour across and an eighth down into the best pixel of a screen pixel
# (a quarter in all, 64 of 255), while any other colour of the palette is at least 0x55 away
# in one channel.
TOLERANCE = 0x48


def main():
    window = int(sys.argv[1], 0)
    _, _, indices = screen_png.read_indices(sys.argv[2])
    kind = sys.argv[3]
    w, h, rows = x_grab.grab(window)
    colours = screen_png.STANDARD_PALETTE

    if kind.startswith("exact"):
        k = int(kind[6:]) if kind.startswith("exact:") else min(w // 640, h // 480)
        if k < 1:
            print(f"window {w}x{h} is smaller than 640x480")
            return 1
        pw, ph = 640 * k, 480 * k
    else:
        if w * 480 >= h * 640:
            pw, ph = h * 640 // 480, h
        else:
            pw, ph = w, w * 480 // 640
    x0, y0 = (w - pw) // 2, (h - ph) // 2
    print(f"{x0} {y0} {pw} {ph}")

    def pixel(x, y):
        row = rows[y]
        return tuple(row[3 * x:3 * x + 3])

    wrong = []
    for sy in range(480):
        top, bottom = y0 + sy * ph // 480, y0 + ((sy + 1) * ph + 479) // 480
        for sx in range(640):
            want = colours[indices[sy][sx]]
            left, right = x0 + sx * pw // 640, x0 + ((sx + 1) * pw + 639) // 640
            if kind.startswith("exact"):
                ok = all(pixel(x, y) == want for y in range(top, bottom) for x in range(left, right))
            else:
                ok = any(all(abs(a - b) <= TOLERANCE for a, b in zip(pixel(x, y), want))
                         for y in range(top, bottom) for x in range(left, right))
            if not ok:
                wrong.append((sx, sy))
    # Outside the picture: black.
    border = sum(1 for y in range(h) for x in range(w)
                 if not (x0 <= x < x0 + pw and y0 <= y < y0 + ph) and pixel(x, y) != (0, 0, 0))
    if wrong or border:
        first = f"; first at screen ({wrong[0][0]}, {wrong[0][1]})" if wrong else ""
        print(f"{len(wrong)} screen pixels not shown as they are{first}; "
              f"{border} pixels around the picture not black")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
