#!/usr/bin/env python3
"""Independent drop-frame time code for every frame of one day.

Usage: dropframe_reference.py NOMINAL_FPS DROP OUT_FILE

Writes one 11-byte record "hh:mm:ss;ff" per frame count, in count order,
using the standard drop-frame conversion: every minute drops DROP frame
numbers, except minutes divisible by ten.
"""
import sys

import numpy as np


def main(fps, drop, out_path):
    per_minute = fps * 60 - drop
    per_ten = fps * 600 - drop * 9
    day = per_ten * 6 * 24
    n = np.arange(day, dtype=np.int64)
    tens, rest = np.divmod(n, per_ten)
    extra = np.where(rest > drop, drop * ((rest - drop) // per_minute), 0)
    adjusted = n + drop * 9 * tens + extra
    ff = adjusted % fps
    ss = (adjusted // fps) % 60
    mm = (adjusted // (fps * 60)) % 60
    hh = (adjusted // (fps * 3600)) % 24
    text = np.empty((day, 11), dtype=np.uint8)
    for column, value in ((0, hh), (3, mm), (6, ss), (9, ff)):
        text[:, column] = ord("0") + value // 10
        text[:, column + 1] = ord("0") + value % 10
    text[:, 2] = text[:, 5] = ord(":")
    text[:, 8] = ord(";")
    with open(out_path, "wb") as f:
        f.write(text.tobytes())
    return 0


if __name__ == "__main__":
    sys.exit(main(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]))
