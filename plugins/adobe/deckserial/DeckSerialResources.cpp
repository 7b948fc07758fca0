// The plug-in's resources as the byte images a host reads: the property list
// (id 16000) that tells the host this is a device-control plug-in and its
// name, and the text resource (id 1000) with the same name.
#include "plugins/adobe/deckserial/DeckSerialResources.h"

#include <cstring>
#include <vector>

namespace {

const char kName[] = "ZAV Serial Control";

class Bytes {
public:
    // A four-character code as a little-endian 32-bit value.
    void Code(const char* c) { U32(uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
                                   uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3]))); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); }
    void U16(uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
    void Pascal(const char* s) {
        const size_t n = std::strlen(s);
        b.push_back(uint8_t(n));
        b.insert(b.end(), s, s + n);
        b.push_back(0);
    }
    void Raw(std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); }
    std::vector<uint8_t> b;
};

void Property(Bytes& out, const char* key, const Bytes& data)
{
    out.Code("8BIM");
    out.Code(key);
    out.U32(0);
    out.U32(uint32_t(data.b.size()));
    out.b.insert(out.b.end(), data.b.begin(), data.b.end());
    // The data is padded to a multiple of 4 bytes of its own length.
    for (size_t n = data.b.size(); n % 4; ++n)
        out.b.push_back(0);
}

std::vector<uint8_t> MakePipl()
{
    Bytes out;
    out.U16(1);
    out.U32(0);
    out.U32(6);
    Bytes kind, name, pvr, svr, ver;
    kind.Code("DevC");
    name.Pascal(kName);
    pvr.U16(2);
    pvr.U16(1);
    svr.U32(3);
    ver.Raw({0x00, 0x00, 0x30, 0x00});
    Property(out, "kind", kind);
    Property(out, "name", name);
    Property(out, "eMNA", name);
    Property(out, "ePVR", pvr);
    Property(out, "eSVR", svr);
    Property(out, "eVER", ver);
    return out.b;
}

std::vector<uint8_t> MakeText()
{
    Bytes out;
    out.U16(0);
    out.b.insert(out.b.end(), kName, kName + sizeof kName);
    return out.b;
}

} // namespace

const uint8_t* DeckSerialPropertyList(uint32_t* size)
{
    static const std::vector<uint8_t> bytes = MakePipl();
    *size = uint32_t(bytes.size());
    return bytes.data();
}

const uint8_t* DeckSerialTextResource(uint32_t* size)
{
    static const std::vector<uint8_t> bytes = MakeText();
    *size = uint32_t(bytes.size());
    return bytes.data();
}
