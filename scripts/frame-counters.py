#!/usr/bin/env python3
"""Counts the frames of a movie captured from the simulated board by the
pictures' own frame counters: the board draws each frame's number as a bar
code in its top lines (a black block, a white start block, then 32 blocks,
most significant bit first, white = 1). ffmpeg decodes the top lines; no
reader of ours is involved. Prints one line:

  frames=N first=A last=B offered=B-A+1 dropped=offered-N gaps=G unreadable=U

usage: frame-counters.py MOVIE
"""
import subprocess
import sys


def counters(path):
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width",
         "-of", "csv=p=0", path], check=True, capture_output=True, text=True)
    width = int(probe.stdout.split()[0])
    lines = 8
    raw = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-vf", "crop=%d:%d:0:0" % (width, lines),
         "-f", "rawvideo", "-pix_fmt", "gray", "-"], check=True, capture_output=True).stdout
    block = width // 36 // 6 * 6
    size = width * lines
    row = (lines // 2) * width
    out = []
    for at in range(0, len(raw) - size + 1, size):
        def bit(i):
            return 1 if raw[at + row + i * block + block // 2] > 128 else 0
        if block == 0 or bit(0) != 0 or bit(1) != 1:
            out.append(None)
            continue
        v = 0
        for i in range(32):
            v = (v << 1) | bit(i + 2)
        out.append(v)
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    found = counters(sys.argv[1])
    known = [c for c in found if c is not None]
    if not known:
        print("frames=%d first=none last=none offered=0 dropped=0 gaps=0 unreadable=%d" % (len(found), len(found)))
        return 1
    gaps = sum(1 for a, b in zip(known, known[1:]) if b - a > 1)
    offered = known[-1] - known[0] + 1
    print("frames=%d first=%d last=%d offered=%d dropped=%d gaps=%d unreadable=%d" % (
        len(found), known[0], known[-1], offered, offered - len(found), gaps, len(found) - len(known)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
