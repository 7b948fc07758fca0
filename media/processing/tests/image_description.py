# Decodes a movie image description (86-byte little-endian header, then
# big-endian atoms) with struct and prints it as JSON, so the tests compare
# our writer against an independent reader.
import json
import struct
import sys

data = open(sys.argv[1], "rb").read()
(size, ctype, _r0, _r1, dref, version, revision, vendor, tq, sq, width, height, hres, vres, dsize,
 frames) = struct.unpack_from("<I4sIHHHH4sIIHHIIIH", data, 0)
name_len = data[50]
name = data[51:51 + name_len].decode("latin-1")
depth, ctab = struct.unpack_from("<Hh", data, 82)
out = {"size": size, "type": ctype.decode("latin-1"), "dref": dref, "version": version, "revision": revision,
       "vendor": vendor.decode("latin-1"), "temporal": tq, "spatial": sq, "width": width, "height": height,
       "hres": hres, "vres": vres, "datasize": dsize, "frames": frames, "name": name,
       "name_zero": data[50:82] == bytes(32), "depth": depth, "ctab": ctab, "atoms": []}
pos = 86
while pos + 8 <= len(data):
    asize, atype = struct.unpack_from(">I4s", data, pos)
    if asize < 8 or pos + asize > len(data):
        break
    body = data[pos + 8:pos + asize]
    atom = {"type": atype.decode("latin-1"), "size": asize}
    if atype == b"pasp":
        atom["h"], atom["v"] = struct.unpack_from(">II", body)
    elif atype == b"fiel":
        atom["count"], atom["detail"] = struct.unpack_from(">BB", body)
    elif atype in (b"ACLR", b"APRG"):
        atom["tag"], atom["ver"], atom["value"], atom["zero"] = struct.unpack_from(">4s4sII", body)
        atom["tag"] = atom["tag"].decode(); atom["ver"] = atom["ver"].decode()
    elif atype == b"ARES":
        f = struct.unpack_from(">4s4sIIIIIII", body)
        atom.update(tag=f[0].decode(), ver=f[1].decode(), cid=f[2], width=f[3], field_height=f[4],
                    fields=f[5], z1=f[6], raster=f[7], z2=f[8], rest_zero=body[36:] == bytes(len(body) - 36))
    out["atoms"].append(atom)
    pos += asize
out["tail"] = data[pos:].hex()
print(json.dumps(out))
