"""Oracle for rendered test patterns: reads an 8-bit RGB PNG (as ffmpeg writes
it) with zlib and numpy, and checks pixels against expectations read from
standard input, one per line: x y kind a b c tolerance matrix.
kind "rgb": a b c are R G B; kind "ycc": 10-bit video-range Y Cb Cr converted
here with the standard matrix (bt601 or bt709). Prints every mismatch and
exits 1 when there is one."""
import struct
import sys
import zlib

import numpy as np


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 2, "expected 8-bit RGB"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = np.frombuffer(zlib.decompress(idat), dtype=np.uint8)
    stride = width * 3 + 1
    raw = raw.reshape(height, stride)
    out = np.zeros((height, width * 3), dtype=np.int32)
    bpp = 3
    for y in range(height):
        ftype, line = raw[y, 0], raw[y, 1:].astype(np.int32)
        prev = out[y - 1] if y else np.zeros(width * 3, dtype=np.int32)
        if ftype == 0:
            cur = line
        elif ftype == 1:
            cur = np.cumsum(line.reshape(width, bpp), axis=0).reshape(-1) & 0xFF
        elif ftype == 2:
            cur = (line + prev) & 0xFF
        else:
            cur = np.zeros(width * 3, dtype=np.int32)
            for i in range(width * 3):
                a = cur[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                if ftype == 1:
                    p = a
                elif ftype == 3:
                    p = (a + b) >> 1
                else:
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                    p = a if (pa <= pb and pa <= pc) else (b if pb <= pc else c)
                cur[i] = (line[i] + p) & 0xFF
        out[y] = cur
    return out.reshape(height, width, 3)


def ycc_to_rgb(y, cb, cr, matrix):
    kr, kb = (0.299, 0.114) if matrix == "bt601" else (0.2126, 0.0722)
    kg = 1 - kr - kb
    yy = (y - 64) / 876.0
    pb = (cb - 512) / 896.0
    pr = (cr - 512) / 896.0
    r = yy + 2 * (1 - kr) * pr
    b = yy + 2 * (1 - kb) * pb
    g = (yy - kr * r - kb * b) / kg
    return [min(255, max(0, round(v * 255))) for v in (r, g, b)]


def main():
    image = read_png(sys.argv[1])
    bad = 0
    for line in sys.stdin:
        f = line.split()
        if not f:
            continue
        x, y, kind = int(f[0]), int(f[1]), f[2]
        a, b, c, tol, matrix = int(f[3]), int(f[4]), int(f[5]), int(f[6]), f[7]
        want = [a, b, c] if kind == "rgb" else ycc_to_rgb(a, b, c, matrix)
        got = [int(v) for v in image[y, x]]
        if any(abs(g - w) > tol for g, w in zip(got, want)):
            print(f"pixel ({x},{y}): got {got}, want {want} +-{tol}")
            bad += 1
    sys.exit(1 if bad else 0)


main()
