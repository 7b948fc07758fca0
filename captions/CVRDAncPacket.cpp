/*
 * Holds one ancillary packet in decoded form and converts it to and from bytes. The raw
 * constructor and WriteRawPacket are counterparts around the same layout: six header bytes, the
 * payload and one checksum byte. SetFromWords fills the same fields from the words of a video line
 * instead. The setters return the packet itself so that calls can be chained, and the checksum is
 * a stored value that changes only when a packet is read, a payload is set or a caller asks for
 * it.
 */
#include "captions/CVRDAncPacket.h"

#include "captions/CaptionStaticTables.h"

#include <cstdio>
#include <cstring>

namespace
{
struct AncName
{
    uint8_t did;
    int firstSdid;  // -1: any SDID
    int lastSdid;
    const char* name;
};

// Scanned from the top, and the first match wins. Names are padded to 12 characters so that
// printed lines keep their columns.
const AncName kAncNames[] = {
    {0x00, -1, -1, "SMPTE-291   "}, {0x08, 0x08, 0x08, "SMPTE-353M  "}, {0x08, 0x0C, 0x0C, "SMPTE-353M  "},
    {0x40, 0x01, 0x01, "RP-305      "}, {0x40, 0x02, 0x02, "RP-348      "}, {0x40, 0x04, 0x06, "SMPTE-427   "},
    {0x41, 0x01, 0x01, "SMPTE-352M  "}, {0x41, 0x05, 0x05, "SMPTE-2016-3"}, {0x41, 0x06, 0x06, "SMPTE-2016-4"},
    {0x41, 0x07, 0x07, "SMPTE-2010  "}, {0x41, 0x08, 0x08, "SMPTE-2031  "}, {0x43, 0x01, 0x01, "BT.1685     "},
    {0x43, 0x02, 0x03, "RDD08/OP-47 "}, {0x43, 0x04, 0x04, "ARIB TR-B29 "}, {0x43, 0x05, 0x05, "RDD18       "},
    {0x44, 0x04, 0x04, "RP-214      "}, {0x44, 0x14, 0x14, "RP-214      "}, {0x44, 0x44, 0x44, "RP-223      "},
    {0x45, 0x01, 0x09, "RP-2020     "}, {0x50, 0x01, 0x01, "RDD08       "}, {0x50, 0x51, 0x51, "CineLink-2  "},
    {0x51, 0x01, 0x01, "RP-215      "}, {0x51, 0x02, 0x02, "RDD-18      "}, {0x60, 0x60, 0x60, "SMPTE-12M   "},
    {0x61, 0x01, 0x01, "SMPTE-334 HD"}, {0x61, 0x02, 0x02, "SMPTE-334 SD"}, {0x62, 0x01, 0x01, "RP-207      "},
    {0x62, 0x02, 0x02, "SMPTE-334   "}, {0x62, 0x03, 0x03, "RP-208      "}, {0x64, 0x64, 0x64, "RP-196      "},
};

// Pads with zeros to at least the given width: 7 at width 3 gives 007. Longer numbers are not cut.
std::string Decimal(unsigned value, int width)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%0*u", width, value);
    return text;
}
}  // namespace

std::string CVRDAncPacket::GetAncPacketName(uint8_t did, uint8_t sdid)
{
    for (const AncName& n : kAncNames)
        if (n.did == did && (n.firstSdid < 0 || (sdid >= n.firstSdid && sdid <= n.lastSdid)))
            return n.name;
    // Unknown pairs give blanks of the same width as a name.
    return std::string(12, ' ');
}

// The payload array is the one member without an initializer in the class, so it is cleared here.
CVRDAncPacket::CVRDAncPacket()
{
    std::memset(mPayload, 0, sizeof(mPayload));
}

CVRDAncPacket::CVRDAncPacket(const uint8_t* bytes, uint32_t byteCount, uint32_t* outRawSize, uint16_t packetNumber)
    : CVRDAncPacket()
{
    mPacketNumber = packetNumber;
    // Cleared first, so that each early return below reports that nothing was read.
    if (outRawSize)
        *outRawSize = 0;
    // Six header bytes and a checksum make 7 the smallest size. A packet with a data count of 0 is
    // not read either.
    if (!bytes || byteCount <= 6 || bytes[0] != 0xFF || bytes[5] == 0)
        return;
    mLineNumber = uint16_t(((bytes[1] << 7) & 0x7FF) | (bytes[2] & 0x7F));
    mDataCount = bytes[5];
    // Set before the length check, so a caller can recognise a cut-off packet by a raw size larger
    // than the bytes it passed.
    if (outRawSize)
        *outRawSize = mDataCount + 7;
    if (byteCount < mDataCount + 7)
    {
        // A cut-off packet must not claim payload bytes that were never copied. Its location flag
        // also stays false.
        mDataCount = 0;
        return;
    }
    // The count comes from a single byte, so at most 255 bytes go into the 256-byte array.
    std::memcpy(mPayload, bytes + 6, mDataCount);
    // Taken over as received, without comparing it with the payload.
    mChecksum = bytes[6 + mDataCount];
    mHasLocation = (bytes[1] & 0x80) != 0;
    mDigital = (bytes[1] & 0x40) == 0;
    mLuma = (bytes[1] & 0x20) != 0;
    mHANC = (bytes[1] & 0x10) != 0;
    // Analog packets keep DID and SDID at 0.
    if (mDigital)
    {
        mDID = bytes[3];
        mSDID = bytes[4];
    }
}

bool CVRDAncPacket::HasLocation() const { return mHasLocation; }
bool CVRDAncPacket::IsField1() const { return mField1; }
bool CVRDAncPacket::GetFieldFlag() const { return mField1; }
bool CVRDAncPacket::IsField2() const { return !mField1; }
bool CVRDAncPacket::IsDigital() const { return mDigital; }
bool CVRDAncPacket::IsAnalog() const { return !mDigital; }
bool CVRDAncPacket::IsLumaChannel() const { return mLuma; }
bool CVRDAncPacket::IsChromaChannel() const { return !mLuma; }
bool CVRDAncPacket::IsVANC() const { return !mHANC; }
bool CVRDAncPacket::IsHANC() const { return mHANC; }
uint8_t CVRDAncPacket::GetDID() const { return mDID; }
uint8_t CVRDAncPacket::GetSDID() const { return mSDID; }
uint8_t CVRDAncPacket::GetChecksum() const { return mChecksum; }
uint16_t CVRDAncPacket::GetLineNumber() const { return mLineNumber; }
uint16_t CVRDAncPacket::GetPacketNumber() const { return mPacketNumber; }
uint32_t CVRDAncPacket::GetRawPacketSize() const { return mDataCount + 7; }
uint32_t CVRDAncPacket::GetDataCount() const { return mDataCount; }

// An index at or past the data count gives 0, not a stale byte left by an earlier, longer payload.
uint8_t CVRDAncPacket::GetPayloadByte(uint32_t index) const
{
    return index < mDataCount ? mPayload[index] : 0;
}

// The limit of 255 follows from the one-byte count in the raw form. Refused input leaves the
// packet unchanged. memmove allows the source to lie within this packet's own payload.
bool CVRDAncPacket::SetPayload(const uint8_t* bytes, uint32_t count)
{
    if (!bytes || count > 255)
        return false;
    std::memmove(mPayload, bytes, count);
    mDataCount = count;
    CalculateChecksum();
    return true;
}

bool CVRDAncPacket::WriteRawPacket(uint8_t* buffer, uint32_t bufferSize) const
{
    if (!buffer || bufferSize < mDataCount + 7)
        return false;
    buffer[0] = 0xFF;
    // Mirrors the flag bits the raw constructor reads; 0x40 means analog. Only line bits 7 to 10
    // fit beside the flags, so line numbers above 2047 lose their upper bits.
    buffer[1] = uint8_t((HasLocation() ? 0x80 : 0) | (IsAnalog() ? 0x40 : 0) | (IsLumaChannel() ? 0x20 : 0) |
                        (IsHANC() ? 0x10 : 0) | ((mLineNumber >> 7) & 0x0F));
    buffer[2] = uint8_t(mLineNumber & 0x7F);
    buffer[3] = mDID;
    buffer[4] = mSDID;
    buffer[5] = uint8_t(mDataCount);
    std::memcpy(buffer + 6, mPayload, mDataCount);
    buffer[6 + mDataCount] = mChecksum;
    return true;
}

// Words 3, 4 and 5 carry DID, SDID and data count; words 0 to 2 are not examined. Only the low
// eight bits of each word are kept, which drops the parity bits. Both length checks come before
// the first assignment, so a failed call changes nothing. Field flag and packet number keep their
// former values.
bool CVRDAncPacket::SetFromWords(const uint16_t* words, uint32_t wordCount, bool lumaChannel, uint16_t lineNumber)
{
    if (!words || wordCount < 7)
        return false;
    const uint32_t dc = words[5] & 0xFF;
    if (wordCount < dc + 7)
        return false;
    mDataCount = dc;
    mDigital = true;
    mHANC = false;
    SetLineNumber(lineNumber);
    mLuma = lumaChannel;
    mChecksum = uint8_t(words[6 + dc] & 0xFF);
    mDID = uint8_t(words[3] & 0xFF);
    mSDID = uint8_t(words[4] & 0xFF);
    for (uint32_t i = 0; i < dc; ++i)
        mPayload[i] = uint8_t(words[6 + i] & 0xFF);
    return true;
}

// Writes one line per packet. A missing location is shown by dashes of the same width as the real
// values, so lines from different packets stay aligned.
std::ostream& CVRDAncPacket::Print(std::ostream& stream, const std::string& prefix) const
{
    stream << prefix << (GetFieldFlag() ? "F1" : "F2") << "Pkt" << mPacketNumber;
    if (HasLocation())
        stream << "|" << (IsAnalog() ? "Anl" : "Dig") << "|" << (IsLumaChannel() ? "Y" : "C") << "|"
               << (IsHANC() ? "H" : "V") << "|LN:" << Decimal(mLineNumber, 4);
    else
        stream << "|---" << "|-" << "|-" << "|LN:----";
    stream << "|DID:0x" << gByteHexTexts[mDID] << "|SID:0x" << gByteHexTexts[mSDID] << "|"
           << GetAncPacketName(mDID, mSDID) << "|DC:" << Decimal(mDataCount, 3);
    if (mDataCount > 0)
    {
        stream << "|CS:" << Decimal(mChecksum, 3) << "|";
        for (uint32_t i = 0; i < mDataCount; ++i)
            stream << gByteHexTexts[mPayload[i]];
    }
    else
        stream << "|CS:---|";
    stream << std::endl;
    return stream;
}

CVRDAncPacket& CVRDAncPacket::SetField1Flag(bool field1)
{
    mField1 = field1;
    return *this;
}
CVRDAncPacket& CVRDAncPacket::SetField1()
{
    return SetField1Flag(true);
}
CVRDAncPacket& CVRDAncPacket::SetDigitalFlag(bool digital)
{
    mDigital = digital;
    return *this;
}
CVRDAncPacket& CVRDAncPacket::SetAnalog()
{
    return SetDigitalFlag(false);
}
CVRDAncPacket& CVRDAncPacket::SetLumaChannelFlag(bool luma)
{
    mLuma = luma;
    return *this;
}
CVRDAncPacket& CVRDAncPacket::SetChromaChannel()
{
    return SetLumaChannelFlag(false);
}
CVRDAncPacket& CVRDAncPacket::SetVANC(bool vanc)
{
    mHANC = !vanc;
    return *this;
}
CVRDAncPacket& CVRDAncPacket::SetHANC()
{
    return SetVANC(false);
}
CVRDAncPacket& CVRDAncPacket::SetDIDAndSDID(uint8_t did, uint8_t sdid)
{
    mDID = did;
    mSDID = sdid;
    return *this;
}
CVRDAncPacket& CVRDAncPacket::SetChecksum(uint8_t checksum)
{
    mChecksum = checksum;
    return *this;
}
// Adds the payload bytes modulo 256, so 0xFF and 0x02 give 0x01.
CVRDAncPacket& CVRDAncPacket::CalculateChecksum()
{
    uint8_t sum = 0;
    for (uint32_t i = 0; i < mDataCount; ++i)
        sum = uint8_t(sum + mPayload[i]);
    mChecksum = sum;
    return *this;
}
// Also marks the packet as located, and no setter takes that back.
CVRDAncPacket& CVRDAncPacket::SetLineNumber(uint16_t line)
{
    mLineNumber = line;
    mHasLocation = true;
    return *this;
}
CVRDAncPacket& CVRDAncPacket::SetPacketNumber(uint16_t number)
{
    mPacketNumber = number;
    return *this;
}
