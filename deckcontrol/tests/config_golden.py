"""Prints the config.xml that a first start must write, built from the list
of default trees (data/config_defaults.txt, as documented) and the printing
rules of the settings file: XML declaration, root MorvaneConfig with two
comments, keys as elements with Type="0", Dwords as empty elements with
Value then Type, Strings and Binaries as one-line text elements; four spaces
of indentation per level. Usage: config_golden.py DEFAULTS DIR WEBPATH"""
import re
import struct
import sys


def values(path, record_dir, web_path):
    binary = {
        "AudioMappingInput": b"".join(struct.pack("<I", 1 << n) for n in range(16)),
        "AudioMappingOutput": b"".join(struct.pack("<I", 1 << n) for n in range(16)),
        "DiskName": b"HBW Disk\0\0\0",
        "DeviceID": b"MorvaneV\0\0\0",
    }
    for line in open(path, encoding="utf-8"):
        m = re.match(r'- "([^"]+)" \((\d+) values?\): (.*)\.$', line.strip())
        tree, count, body = m.group(1), int(m.group(2)), m.group(3)
        items = re.findall(r'"([^"]+)"=("[^"]*"|hex [0-9A-F]+|-?\d+|\(see below\))', body)
        assert len(items) == count, tree
        for name, value in items:
            if value.startswith('"'):
                text = value[1:-1]
                if name == "Path":
                    text = web_path
                yield tree, name, ("1", text)
            elif value.startswith("hex"):
                v = int(value[4:], 16)
                yield tree, name, ("2", str(v - (1 << 32) if v >= 1 << 31 else v))
            elif value == "(see below)":
                if name in binary:
                    yield tree, name, ("3", binary[name].hex().upper())
                elif name == "Dir":
                    yield tree, name, ("1", record_dir)
                else:
                    raise ValueError(name)
            else:
                yield tree, name, ("2", value)


def main():
    root = {"children": []}
    for tree, name, item in values(sys.argv[1], sys.argv[2], sys.argv[3]):
        node = root
        for part in tree.split("\\"):
            found = [c for c in node["children"] if c.get("key") == part]
            if not found:
                found = [{"key": part, "children": []}]
                node["children"].append(found[0])
            node = found[0]
        if not any(c.get("item") == name for c in node["children"]):
            node["children"].append({"item": name, "value": item})
    out = ['<?xml version="1.0" encoding="iso-8859-1" ?>', "<MorvaneConfig>",
           "    <!--MorvaneConfig xml structure version 1,0-->",
           "    <!--Key Types 0=Key,1=String,2=Dword,3=Binary-->"]

    def emit(node, depth):
        pad = "    " * depth
        if "key" in node:
            out.append('%s<%s Type="0">' % (pad, node["key"]))
            for c in node["children"]:
                emit(c, depth + 1)
            out.append("%s</%s>" % (pad, node["key"]))
        else:
            kind, text = node["value"]
            if kind == "2":
                out.append('%s<%s Value="%s" Type="2" />' % (pad, node["item"], text))
            else:
                out.append('%s<%s Type="%s">%s</%s>' % (pad, node["item"], kind, text, node["item"]))

    for c in root["children"]:
        emit(c, 1)
    out.append("</MorvaneConfig>")
    sys.stdout.write("\n".join(out) + "\n")


main()
