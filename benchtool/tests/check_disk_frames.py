#!/usr/bin/env python3
# Checks the disk tester's files as the program defines them: frame i is
# filled with the 32-bit word of buffer (i + 1) mod 3 (0x00609020, 0x008F8F8F,
# 0xFF00AA55) in machine byte order, and a file holds nothing but whole frames.
# usage: check_disk_frames.py single <file> <frame bytes> <count>
#        check_disk_frames.py perframe <stem> <frame bytes> <count>   (files <stem>_<i+1>.dat)
# Prints "ok <frames>" or the first problem.
import os
import sys

import numpy as np

WORDS = (0x00609020, 0x008F8F8F, 0xFF00AA55)


def check_frame(data, i, frame_bytes):
    words = np.frombuffer(data[: frame_bytes // 4 * 4], dtype=np.uint32)  # machine order, as written
    want = WORDS[(i + 1) % 3]
    if words.size and not np.all(words == want):
        return 'frame %d: word %08x, expected %08x' % (i, int(words[np.argmax(words != want)]), want)
    if any(data[frame_bytes // 4 * 4:frame_bytes]):
        return 'frame %d: tail bytes not zero' % i
    return None


def main():
    mode, path, frame_bytes, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    if mode == 'single':
        size = os.path.getsize(path)
        if size != frame_bytes * count:
            print('size %d, expected %d' % (size, frame_bytes * count))
            return
        with open(path, 'rb') as f:
            for i in range(count):
                problem = check_frame(f.read(frame_bytes), i, frame_bytes)
                if problem:
                    print(problem)
                    return
    else:
        for i in range(count):
            name = '%s_%d.dat' % (path, i + 1)
            if os.path.getsize(name) != frame_bytes:
                print('%s: size %d' % (name, os.path.getsize(name)))
                return
            with open(name, 'rb') as f:
                problem = check_frame(f.read(), i, frame_bytes)
            if problem:
                print(problem)
                return
    print('ok %d' % count)


main()
