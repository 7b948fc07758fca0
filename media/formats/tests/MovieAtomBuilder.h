// Builds small movie files atom by atom for the reader tests, so that each
// table, extension and damaged size can be set exactly as a case needs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace movbuild {

// The wider writers split the value and put the high half first, so numbers come out big-endian,
// as movie atoms need them: U32(600) gives the bytes 00 00 02 58.
inline std::string U8(uint8_t v) { return std::string(1, static_cast<char>(v)); }
inline std::string U16(uint16_t v) { return U8(uint8_t(v >> 8)) + U8(uint8_t(v)); }
inline std::string U32(uint32_t v) { return U16(uint16_t(v >> 16)) + U16(uint16_t(v)); }
inline std::string U64(uint64_t v) { return U32(uint32_t(v >> 32)) + U32(uint32_t(v)); }
inline std::string Zeros(size_t n) { return std::string(n, '\0'); }

inline std::string Atom(const char* type, const std::string& body)
{
    // The size counts its own four bytes and the type's four as well as the body, so a two-byte
    // body gives a size of 10. Exactly four characters of the type are read, so it must have at
    // least four. Nesting works by passing finished atoms as the body.
    return U32(static_cast<uint32_t>(8 + body.size())) + std::string(type, 4) + body;
}

struct Entry2 {
    uint32_t a, b;
};
struct Entry3 {
    uint32_t a, b, c;
};

inline std::string Stts(const std::vector<Entry2>& e)
{
    std::string b = U32(0) + U32(static_cast<uint32_t>(e.size()));
    for (const Entry2& x : e)
        b += U32(x.a) + U32(x.b);
    return Atom("stts", b);
}
inline std::string Stsc(const std::vector<Entry3>& e)
{
    std::string b = U32(0) + U32(static_cast<uint32_t>(e.size()));
    for (const Entry3& x : e)
        b += U32(x.a) + U32(x.b) + U32(x.c);
    return Atom("stsc", b);
}
inline std::string Stsz(uint32_t uniform, const std::vector<uint32_t>& sizes, uint32_t count = 0)
{
    std::string b = U32(0) + U32(uniform);
    // With a uniform size there is no table, so the caller gives the sample count and the sizes
    // are ignored. Otherwise the count comes from the list and the argument is ignored.
    if (uniform) {
        b += U32(count);
    } else {
        b += U32(static_cast<uint32_t>(sizes.size()));
        for (uint32_t s : sizes)
            b += U32(s);
    }
    return Atom("stsz", b);
}
inline std::string Stco(const std::vector<uint64_t>& offsets)
{
    std::string b = U32(0) + U32(static_cast<uint32_t>(offsets.size()));
    // Offsets are stored in 32 bits, so the upper half of a larger value is dropped.
    for (uint64_t o : offsets)
        b += U32(uint32_t(o));
    return Atom("stco", b);
}
inline std::string Hdlr(const char* type)
{
    return Atom("hdlr", U32(0) + "mhlr" + std::string(type, 4) + "appl" + U32(0) + U32(0) + U8(0));
}
inline std::string Mdhd(uint32_t timeScale, uint32_t duration)
{
    return Atom("mdhd", U32(0) + U32(0) + U32(0) + U32(timeScale) + U32(duration) + U16(0) + U16(0));
}

// A video sample description with optional 'fiel' and 'pasp'.
inline std::string VideoStsd(const char* format, uint16_t width, uint16_t height, const std::string& extensions)
{
    std::string e = std::string(format, 4) + Zeros(6) + U16(1) + U16(0) + U16(0) + "ZAVv" + U32(0) + U32(0) +
                    U16(width) + U16(height) + U32(0x480000) + U32(0x480000) + U32(0) + U16(1) + Zeros(32) +
                    U16(24) + U16(0xFFFF) + extensions;
    // The description begins with its own size, which counts those four bytes too. The fixed
    // fields then take 86 bytes, and the extensions follow directly.
    return Atom("stsd", U32(0) + U32(1) + U32(static_cast<uint32_t>(4 + e.size())) + e);
}
inline std::string Fiel(uint8_t count, uint8_t detail) { return Atom("fiel", U8(count) + U8(detail)); }
inline std::string Pasp(uint32_t h, uint32_t v) { return Atom("pasp", U32(h) + U32(v)); }

// A version-0 sound description (optionally with 'wave'/'enda').
inline std::string SoundStsd(const char* format, uint16_t channels, uint16_t bits, uint16_t rate, int enda = -1)
{
    // The rate is a 16.16 fixed-point number, so 48000 becomes 0xBB800000. Widening to unsigned
    // before the shift keeps that top bit from overflowing a signed int.
    std::string e = std::string(format, 4) + Zeros(6) + U16(1) + U16(0) + U16(0) + U32(0) + U16(channels) +
                    U16(bits) + U16(0) + U16(0) + U32(uint32_t(rate) << 16);
    // A negative value leaves the 'wave' atom out, while 0 and 1 are both written. The last eight
    // bytes are an empty atom of type zero that ends the list inside 'wave'.
    if (enda >= 0)
        e += Atom("wave", Atom("frma", std::string(format, 4)) + Atom("enda", U16(uint16_t(enda))) + U32(8) + U32(0));
    return Atom("stsd", U32(0) + U32(1) + U32(static_cast<uint32_t>(4 + e.size())) + e);
}

inline std::string Track(const char* handler, uint32_t timeScale, const std::string& stbl,
                         const std::string& extra = std::string())
{
    const std::string tkhd = Atom("tkhd", U32(0xF) + U32(0) + U32(0) + U32(1) + U32(0) + U32(0) + Zeros(8) +
                                              U16(0) + U16(0) + U16(0) + U16(0) + Zeros(36) + U32(0) + U32(0));
    return Atom("trak", tkhd + extra + Atom("mdia", Mdhd(timeScale, 0) + Hdlr(handler) +
                                                        Atom("minf", Atom("stbl", stbl))));
}

// mdat (payload at byte 16) then moov of the given tracks.
inline std::string Movie(const std::string& payload, const std::string& tracks, const std::string& moovExtra = "")
{
    // A 32-bit size of 1 says that the real size follows the type as 64 bits. The header is
    // therefore always 16 bytes, and since mdat comes first, chunk offsets can be worked out
    // before the size of moov is known.
    const std::string mdat = U32(1) + "mdat" + U64(16 + payload.size()) + payload;
    const std::string mvhd = Atom("mvhd", U32(0) + U32(0) + U32(0) + U32(600) + U32(0) + U32(0x10000) +
                                              U16(0x100) + Zeros(10) + Zeros(36) + Zeros(28));
    return mdat + Atom("moov", mvhd + moovExtra + tracks);
}

} // namespace movbuild
