#!/usr/bin/env python3
"""Independent reader of the shared debug ring "ZAVDebugShare".

Maps the POSIX shared-memory file read-only and decodes the header and every
slot with struct at the ring's fixed byte offsets. Prints one line per
written slot: seq, group, group word, severity, line, path and text separated
by tabs. Exits non-zero when the section is too small or not initialised.
"""
import mmap
import os
import struct
import sys

SECTION_SIZE = 1081608
GROUP_OFFSET = 264
GROUP_COUNT = 65536
SLOT_OFFSET = 262408
SLOT_COUNT = 1024
SLOT = struct.Struct("<qIiIii4x256s512s")


def cstr(raw):
    end = raw.find(b"\0")
    return (raw if end < 0 else raw[:end]).decode("latin-1")


def main(path):
    assert SLOT.size == 800
    assert GROUP_OFFSET + 4 * GROUP_COUNT == SLOT_OFFSET
    assert SLOT_OFFSET + SLOT_COUNT * SLOT.size == SECTION_SIZE
    with open(path, "rb") as f:
        size = os.fstat(f.fileno()).st_size
        if size < SECTION_SIZE:
            print(f"section is {size} bytes, below {SECTION_SIZE}", file=sys.stderr)
            return 2
        view = mmap.mmap(f.fileno(), SECTION_SIZE, prot=mmap.PROT_READ)
    version, counter = struct.unpack_from("<ii", view, 0)
    if version != 100:
        print(f"version {version}", file=sys.stderr)
        return 3
    print(f"counter\t{counter & 0xffffffff}\tgroup1\t{struct.unpack_from('<I', view, GROUP_OFFSET + 4)[0]}")
    for index in range(SLOT_COUNT):
        stamp, seq, group, word, severity, line, src, text = SLOT.unpack_from(view, SLOT_OFFSET + index * SLOT.size)
        if seq == 0:
            continue
        if seq % SLOT_COUNT != index:
            print(f"slot {index} holds sequence {seq}", file=sys.stderr)
            return 4
        print(f"{seq}\t{group}\t{word}\t{severity}\t{line}\t{stamp}\t{cstr(src)}\t{cstr(text)}")
    view.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
