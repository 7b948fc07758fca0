#!/usr/bin/env python3
# Oracle for the JSON reader's tests: loads JSON files with Python's json module
# and prints one canonical line per file, in the same form JsonTestSupport.h
# builds from our QVariant trees:
#   n  null            b0 / b1  booleans
#   i<decimal>         integers that fit in 64 bits
#   d<16 hex digits>   IEEE-754 bits of a double (also integers beyond 64 bits)
#   s<hex>             strings as UTF-16 big-endian code units
#   [a,b]  {key:value} with keys ordered by UTF-16 code units, the last of a
#                      repeated key winning
# usage: json_canonical.py [--lenient] <list-file>   (one path per line)
# --lenient lets raw control characters stand inside strings.
import json
import struct
import sys


def utf16(s):
    return s.encode('utf-16-be', 'surrogatepass')


def canon(v):
    if v is None:
        return 'n'
    if isinstance(v, bool):
        return 'b1' if v else 'b0'
    if isinstance(v, int):
        if -(1 << 63) <= v < (1 << 63):
            return 'i%d' % v
        v = float(v)
    if isinstance(v, float):
        return 'd%016x' % struct.unpack('<Q', struct.pack('<d', v))[0]
    if isinstance(v, str):
        return 's' + utf16(v).hex()
    if isinstance(v, list):
        return '[' + ','.join(canon(x) for x in v) + ']'
    if isinstance(v, dict):
        keys = sorted(v.keys(), key=utf16)
        return '{' + ','.join(canon(k) + ':' + canon(v[k]) for k in keys) + '}'
    raise TypeError(type(v))


def main():
    args = sys.argv[1:]
    strict = True
    if args and args[0] == '--lenient':
        strict = False
        args = args[1:]
    with open(args[0], encoding='utf-8') as f:
        paths = [line.rstrip('\n') for line in f if line.strip()]
    for p in paths:
        with open(p, 'rb') as f:
            data = f.read()
        try:
            print(canon(json.loads(data.decode('utf-8', 'surrogatepass'), strict=strict)))
        except Exception as e:  # noqa: BLE001 - reported to the test as text
            print('ERROR ' + type(e).__name__)


main()
