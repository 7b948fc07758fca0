#!/usr/bin/env python3
"""Independent check of the caption distribution packets in an MCC file
against the CEA-708 CDP layout: identifier, length, frame rate, flags,
sequence counters, cc_data marker bits and count, service information
entries, footer and checksum.  Prints one line "OK <cdps> <svcinfo sections>"
or the first problem found, and exits non-zero on a problem."""
import sys

RATES = {1: 23.976, 2: 24, 3: 25, 4: 29.97, 5: 30, 6: 50, 7: 59.94, 8: 60}
CC_COUNT = {1: 25, 2: 25, 3: 24, 4: 20, 5: 20, 6: 12, 7: 10, 8: 10}


def fail(msg):
    print("FAIL " + msg)
    sys.exit(1)


def check_cdp(cdp, expected_seq):
    if cdp[0:2] != b"\x96\x69":
        fail("cdp_identifier")
    if cdp[2] != len(cdp):
        fail("cdp_length %d != %d" % (cdp[2], len(cdp)))
    rate = cdp[3] >> 4
    if rate not in RATES or cdp[3] & 0x0F != 0x0F:
        fail("cdp_frame_rate byte %02X" % cdp[3])
    flags = cdp[4]
    time_code_present = flags & 0x80
    ccdata_present = flags & 0x40
    svcinfo_present = flags & 0x20
    if not ccdata_present or not (flags & 0x02) or not (flags & 0x01):
        fail("flags %02X" % flags)
    seq = (cdp[5] << 8) | cdp[6]
    if expected_seq is not None and seq != expected_seq:
        fail("sequence %d, expected %d" % (seq, expected_seq))
    pos = 7
    if time_code_present:
        fail("unexpected time code section")
    if cdp[pos] != 0x72:
        fail("ccdata_id")
    if cdp[pos + 1] & 0xE0 != 0xE0:
        fail("cc_count marker bits")
    count = cdp[pos + 1] & 0x1F
    if count != CC_COUNT[rate]:
        fail("cc_count %d for frame rate code %d" % (count, rate))
    pos += 2
    for i in range(count):
        marker = cdp[pos]
        if marker & 0xF8 != 0xF8:
            fail("cc marker bits %02X" % marker)
        pos += 3
    sections = 0
    if svcinfo_present:
        if cdp[pos] != 0x73:
            fail("ccsvcinfo_id")
        header = cdp[pos + 1]
        if header & 0x80 != 0x80:
            fail("svc_info reserved bit")
        if (flags >> 2) & 0x07 != (header >> 4) & 0x07:
            fail("svc_info start/change/complete bits differ between flags and section")
        n = header & 0x0F
        pos += 2
        for i in range(n):
            entry = cdp[pos:pos + 7]
            if entry[0] & 0x80 != 0x80:
                fail("caption service entry reserved bit")
            lang = entry[1:4].decode("ascii")
            if not lang.isalpha():
                fail("language %r" % lang)
            digital = entry[4] & 0x80
            if digital and entry[4] & 0x40 != 0x40:
                fail("digital_cc reserved bit")
            if entry[5] & 0x3F != 0x3F or entry[6] != 0xFF:
                fail("caption service entry reserved bits")
            pos += 7
        sections += 1
    if cdp[pos] != 0x74:
        fail("cdp_footer_id at %d" % pos)
    if ((cdp[pos + 1] << 8) | cdp[pos + 2]) != seq:
        fail("footer sequence")
    if pos + 4 != len(cdp):
        fail("footer is not the end")
    if sum(cdp) % 256 != 0:
        fail("packet_checksum")
    return seq, sections


def main():
    cdps = 0
    sections = 0
    seq = None
    with open(sys.argv[1], "r") as f:
        for line in f:
            line = line.strip()
            if "\t" not in line:
                continue
            data = bytes.fromhex(line.split("\t", 1)[1])
            if data[0] != 0x61 or data[1] != 0x01:
                fail("DID/SDID")
            if data[2] != len(data) - 3:
                fail("data count")
            got, n = check_cdp(data[3:], seq)
            seq = (got + 1) & 0xFFFF
            cdps += 1
            sections += n
    print("OK %d %d" % (cdps, sections))


main()
