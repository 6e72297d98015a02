#!/usr/bin/env python3
"""Writes COUNT pieces of ANSI art of our own into FOLDER, art00.ans and on, as such files are
drawn by hand: shaded shapes, blocks of text and gradient bands, in the code page 437 shade and
block characters with SGR colours, 80 columns a row (the cursor wraps; no line breaks). The
first five have 60, 130, 240, 370 and 480 rows, the others 50 to 500. The same files every run.
Usage: make_ansi_art.py FOLDER COUNT"""
import math
import random
import sys

SHADES = [0xB0, 0xB1, 0xB2, 0xDB]  # light, medium, dark shade, full block
RAMPS = [(0, 8, 7, 15), (0, 4, 12, 14), (0, 1, 9, 11), (0, 2, 10, 15), (0, 5, 13, 15),
         (0, 6, 3, 11)]


def sgr(fg, bg):
    return "\x1b[0;%s%d;%dm" % ("1;" if fg >= 8 else "", 30 + fg % 8, 40 + bg % 8)


def picture(seed, rows):
    rnd = random.Random(seed)
    shapes = [(rnd.uniform(0, 80), rnd.uniform(0, rows), rnd.uniform(6, 30), rnd.choice(RAMPS))
              for _ in range(max(2, rows // 25))]
    texts = [(rnd.randrange(0, 50), rnd.randrange(0, rows), rnd.randrange(10, 30),
              rnd.randrange(2, 6)) for _ in range(max(1, rows // 60))]
    out = bytearray()
    for y in range(rows):
        last = None
        for x in range(80):
            fg, bg, ch = 0, 0, 0x20
            if (y // 40) % 3 == 1:  # a gradient band across the page
                ramp = RAMPS[(y // 40) % len(RAMPS)]
                i = min(int((math.sin(y / 17.0 + x / 23.0) + 1) * 4), 7)
                bg, fg = ramp[i // 3], ramp[min(i // 3 + 1, 3)]
                ch = SHADES[i % 4]
            for cx, cy, r, ramp in shapes:  # shaded discs, lit towards the middle
                d = math.hypot((x - cx) * 0.5, y - cy) / r
                if d < 1:
                    k = min(int((1 - d) * 12), 11)
                    bg, fg = ramp[k // 4], ramp[min(k // 4 + 1, 3)]
                    ch = SHADES[k % 4]
                    if k % 4 == 3 and rnd.random() < 0.2:
                        ch = rnd.choice([0xDC, 0xDF])  # half blocks at the edges
            for tx, ty, w, h in texts:  # blocks of text
                if tx <= x < tx + w and ty <= y < ty + h:
                    fg, bg = 7 + 8 * (y % 2), 1 if ty % 2 else 0
                    ch = rnd.choice(b"shades of my own, drawn by hand") if (x - tx) % 7 else 0x20
            if (fg, bg) != last:
                out += sgr(fg, bg).encode()
                last = (fg, bg)
            out.append(ch)
    return bytes(out + b"\x1b[0m")


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    sizes = [60, 130, 240, 370, 480]
    for n in range(count):
        rows = sizes[n] if n < len(sizes) else 50 + (n * 137) % 451
        with open("%s/art%02d.ans" % (folder, n), "wb") as f:
            f.write(picture(n, rows))


main()
