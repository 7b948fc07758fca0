# Puts one CineForm sample into a copy of a one-frame movie that ffmpeg
# wrote (moov first, mdat last): the mdat payload and the sample size in
# stsz are replaced, so ffmpeg's own demuxer and decoder read our sample.
import struct
import sys

template, sample_path, out_path = sys.argv[1:4]
data = open(template, "rb").read()
sample = open(sample_path, "rb").read()
pos = 0
mdat = None
while pos + 8 <= len(data):
    size, kind = struct.unpack_from(">I4s", data, pos)
    if kind == b"mdat":
        mdat = pos
        break
    pos += size
if mdat is None:
    sys.exit("no mdat")
head = bytearray(data[:mdat])
s = head.find(b"stsz")
if s < 0:
    sys.exit("no stsz")
uniform, count = struct.unpack_from(">II", head, s + 8)
if count != 1:
    sys.exit("template must hold one frame")
if uniform:
    struct.pack_into(">I", head, s + 8, len(sample))
else:
    struct.pack_into(">I", head, s + 16, len(sample))
with open(out_path, "wb") as f:
    f.write(head)
    f.write(struct.pack(">I4s", 8 + len(sample), b"mdat"))
    f.write(sample)
