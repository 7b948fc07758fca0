#!/usr/bin/env python3
"""Counts the frames of a movie captured from the simulated board by the
pictures' own frame counters: the board draws each frame's number as a bar
code in its top lines (a black block, a white start block, then 32 blocks,
most significant bit first, white = 1). ffmpeg decodes the top lines; no
reader of ours is involved. Prints one line:

  frames=N first=A last=B offered=B-A+1 dropped=offered-N gaps=G unreadable=U

Exits 0 when it found counters, 1 when no picture has one (the line then
says first=none), 2 when the movie could not be read (missing, unreadable,
not a movie ffmpeg decodes): then nothing goes to standard output and one
line saying why goes to standard error.
"""
import argparse
import os
import subprocess
import sys

PROG = "frame-counters.py"


class Unreadable(Exception):
    """The movie could not be read; the text says why."""


def run(command, text):
    try:
        return subprocess.run(command, check=True, capture_output=True, text=text)
    except FileNotFoundError:
        raise Unreadable("%s is not installed" % command[0])
    except subprocess.CalledProcessError as e:
        said = e.stderr if text else e.stderr.decode("utf-8", "replace")
        said = " ".join(said.split()) or "exit status %d" % e.returncode
        raise Unreadable("%s cannot decode it: %s" % (command[0], said))


def counters(path):
    probe = run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width",
                 "-of", "csv=p=0", path], True)
    words = probe.stdout.split()
    if not words or not words[0].isdigit():
        raise Unreadable("it has no video stream")
    width = int(words[0])
    lines = 8
    raw = run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-vf", "crop=%d:%d:0:0" % (width, lines),
               "-f", "rawvideo", "-pix_fmt", "gray", "-"], False).stdout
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


def arguments(argv):
    p = argparse.ArgumentParser(prog=PROG, description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("movie", metavar="MOVIE", help="the movie to count (any file ffmpeg decodes)")
    return p.parse_args(argv)


def main(argv=None):
    path = arguments(sys.argv[1:] if argv is None else argv).movie
    try:
        # A clear reason before ffmpeg's own words where the file itself is wrong.
        if not os.path.exists(path):
            raise Unreadable("no such file")
        if os.path.isdir(path):
            raise Unreadable("it is a folder")
        if not os.access(path, os.R_OK):
            raise Unreadable("permission denied")
        found = counters(path)
    except Unreadable as e:
        print("%s: cannot read %s: %s" % (PROG, path, e), file=sys.stderr)
        return 2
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
