#!/usr/bin/env python3
"""Writes the frame-layout tables the video-format tests check the SDK against.

A separate implementation of the frame layout, kept apart from the C++ one:
  format_descriptors.tsv  lines, pixels, pitch (32-bit words) and first active
                          line for every standard (0-6), frame-buffer format
                          (0-26), VANC, 2K-wide and taller-VANC flag;
  frame_bytes.tsv         frame bytes and frame bytes rounded up to 4 KiB for
                          every video format (0-117), frame-buffer format
                          (0-25), VANC and taller-VANC flag.
The standard of each video format comes from video_format_geometry.tsv beside
the tables. Usage: make_format_tables.py <output folder> [<data folder>]
"""
import os
import sys

# {lines, pixels, pitch in words} per standard and frame-buffer format; None
# where no such frame exists. Formats 17, 18, 19 and 23 exist for no standard.
ROWS = {0: (1080, 1920), 1: (720, 1280), 2: (486, 720), 3: (576, 720), 4: (1080, 1920), 5: (1556, 2048)}
PITCH_GROUPS = [((0,), [1280, 864, 480, 480, 1280, 1376]),
                ((1, 5), [960, 640, 360, 360, 960, 1024]),
                ((2, 3, 4, 6, 7, 14, 15, 20), [1920, 1280, 720, 720, 1920, 2048]),
                ((8,), [1280, 864, 480, 480, 1280, 2048]),
                ((12, 13), [1440, 960, 540, 540, 1440, 1536]),
                ((16,), [2880, 1920, 1080, 1080, 2880, 3072]),
                ((21,), [2560, 1706, 960, 960, 2560, 2730]),
                ((22,), [3840, 2560, 1440, 1440, 3840, 4096]),
                ((24, 25), [None, None, None, None, 600, 640])]
# Formats whose cell carries its own raster: (lines, pixels, pitch) or None.
OWN_RASTER = {
    9: [(1080, 1280, 640), (720, 960, 480), None, None, (1080, 1280, 640), None],
    10: [(540, 960, 480), (360, 640, 320), None, None, (540, 960, 480), None],
    11: [(1080, 1440, 720), (720, 960, 480), None, None, (1080, 1440, 720), None],
}
VANC_LINES = {0: (1112, 1114), 1: (740, 740), 2: (508, 514), 3: (598, 612), 4: (1112, 1114), 5: (1588, 1588)}
TWO_K_PITCH = {0: 1376, 1: 1024, 5: 1024, 12: 1536, 13: 1536, 16: 3072, 21: 2730, 22: 4096}
TWO_K_NONE = set(range(8, 12)) | {17, 18, 19} | set(range(23, 27))
TWO_K_FORMATS = set(range(13, 17)) | {26, 27} | set(range(86, 92)) | set(range(96, 100)) | set(range(103, 117))
QUAD_FORMATS = set(range(80, 110))


def cell(standard, fb):
    """The table cell (lines, pixels, pitch), or None."""
    if fb in OWN_RASTER:
        return OWN_RASTER[fb][standard]
    for formats, pitches in PITCH_GROUPS:
        if fb in formats:
            pitch = pitches[standard]
            return None if pitch is None else ROWS[standard] + (pitch,)
    return None


def descriptor(standard, fb, vanc, two_k, taller):
    if standard >= 6 or fb >= 26:
        return (0, 0, 0, 0)
    lines, pixels, pitch = cell(standard, fb) or (0, 0, 0)
    first = 0
    if vanc:
        new_lines = VANC_LINES[standard][1 if taller else 0]
        first = new_lines - lines
        lines = new_lines
    if two_k:
        if fb in TWO_K_NONE:
            return (0, 0, 0, 0)
        pixels = 2048
        pitch = TWO_K_PITCH.get(fb, 2048)
    return (lines, pixels, pitch, first)


def read_standards(path):
    """Video format -> standard, from 'formats<TAB>lines<TAB>pixels<TAB>standard' rows."""
    standards = {}
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            formats, _, _, standard = line.rstrip("\n").split("\t")
            for part in formats.split(","):
                low, _, high = part.strip().partition("-")
                for v in range(int(low), int(high or low) + 1):
                    standards[v] = int(standard)
    return standards


def frame_bytes(standards, video_format, fb, vanc, taller):
    standard = standards.get(video_format, 6)
    if standard == 6:
        return 0, 0
    lines, _, pitch, _ = descriptor(standard, fb, vanc, video_format in TWO_K_FORMATS, taller)
    size = lines * pitch * 4 * (4 if video_format in QUAD_FORMATS else 1)
    aligned = 0 if video_format == 0 else (size + 4095) // 4096 * 4096
    return size, aligned


def main(out_dir, data_dir):
    with open(os.path.join(out_dir, "format_descriptors.tsv"), "w") as f:
        f.write("# standard\tframe-buffer format\tvanc\t2K wide\ttaller vanc\tlines\tpixels\tpitch\tfirst active line\n")
        for standard in range(7):
            for fb in range(27):
                for vanc in (0, 1):
                    for two_k in (0, 1):
                        for taller in (0, 1):
                            d = descriptor(standard, fb, vanc, two_k, taller)
                            f.write("\t".join(str(v) for v in (standard, fb, vanc, two_k, taller) + d) + "\n")
    standards = read_standards(os.path.join(data_dir, "video_format_geometry.tsv"))
    with open(os.path.join(out_dir, "frame_bytes.tsv"), "w") as f:
        f.write("# video format\tframe-buffer format\tvanc\ttaller vanc\tframe bytes\taligned frame bytes\n")
        for video_format in range(118):
            for fb in range(26):
                for vanc in (0, 1):
                    for taller in (0, 1):
                        size, aligned = frame_bytes(standards, video_format, fb, vanc, taller)
                        f.write("\t".join(str(v) for v in (video_format, fb, vanc, taller, size, aligned)) + "\n")
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else here))
