#!/usr/bin/env python3
"""Writes an FPGA .bit file for the bitfile tests.

The header is the usual one: a 13-byte preamble, then fields 'a' (design),
'b' (part), 'c' (date), 'd' (time), each a key, a big-endian 16-bit length
and a NUL-terminated text, then 'e' and the big-endian 32-bit length of the
configuration stream that follows.  The stream starts with --pad bytes of 0xFF,
then FF FF FF FF AA 99 55 66, then pseudo-random bytes.

Prints "e_offset=<offset of the 'e' key> sync_end=<bytes up to the end of
AA 99> size=<file size>".
"""
import argparse
import random
import struct


def field(key, text):
    data = text.encode() + b"\0"
    return key.encode() + struct.pack(">H", len(data)) + data


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--design", default="T3G_top;UserID=0XFFFFFFFF")
    p.add_argument("--part", default="7k325tffg900")
    p.add_argument("--date", default="2015/09/09")
    p.add_argument("--time", default="14:42:44")
    p.add_argument("--pad", type=int, default=16, help="0xFF bytes before the sync word")
    p.add_argument("--stream", type=int, default=4096, help="stream bytes written after 'e'")
    p.add_argument("--declared", type=int, default=None, help="stream length written in 'e'")
    p.add_argument("--truncate", type=int, default=None, help="cut the file to this many bytes")
    p.add_argument("--bad-preamble", action="store_true")
    p.add_argument("--swap-key", default=None, help="write this key in place of 'b'")
    p.add_argument("--design-length", type=int, default=None, help="length written for field 'a'")
    p.add_argument("--seed", type=int, default=1)
    a = p.parse_args()

    preamble = bytes([0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01])
    if a.bad_preamble:
        preamble = preamble[:5] + b"\x55" + preamble[6:]
    fa = field("a", a.design)
    if a.design_length is not None:
        fa = fa[:1] + struct.pack(">H", a.design_length) + fa[3:]
    fb = field("b", a.part)
    if a.swap_key:
        fb = a.swap_key.encode() + fb[1:]
    header = preamble + fa + fb + field("c", a.date) + field("d", a.time)
    e_offset = len(header)
    rng = random.Random(a.seed)
    body = b"\xff" * a.pad + b"\xff\xff\xff\xff\xaa\x99\x55\x66"
    body += bytes(rng.randrange(256) for _ in range(max(0, a.stream - len(body))))
    body = body[: a.stream] if a.stream >= a.pad + 8 else body
    declared = len(body) if a.declared is None else a.declared
    data = header + b"e" + struct.pack(">I", declared) + body
    sync_end = data.find(b"\xff\xff\xff\xff\xaa\x99") + 6
    if a.truncate is not None:
        data = data[: a.truncate]
    with open(a.out, "wb") as f:
        f.write(data)
    print("e_offset=%d sync_end=%d size=%d" % (e_offset, sync_end, len(data)))


if __name__ == "__main__":
    main()
