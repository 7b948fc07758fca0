/*
 * Holds one ancillary data packet and converts it to and from a raw byte form with 7 bytes of
 * framing around the payload. InitWithReceivedData fills the object from raw bytes;
 * GenerateTransmitData writes them back, after GetRawPacketSize has told how much room is needed.
 * The object owns its payload block, and payload and dc change together through FreePayload and
 * the set and append methods. Allocation failures are reported by status or by an empty result,
 * not by exceptions.
 */
#include "captions/ZAVAncillaryData.h"

#include "captions/CaptionStaticTables.h"

#include <cstring>
#include <iomanip>
#include <new>
#include <string>

namespace
{
uint8_t* AllocateBytes(uint32_t count)
{
    return new (std::nothrow) uint8_t[count];
}

std::string LowerHex(uint8_t v)
{
    static const char kDigits[] = "0123456789abcdef";
    return std::string{kDigits[v >> 4], kDigits[v & 0xF]};
}
}  // namespace

ZAVAncillaryData::ZAVAncillaryData() = default;

// Assignment frees the current payload first, so the members need their declared initial values
// before this body runs.
ZAVAncillaryData::ZAVAncillaryData(const ZAVAncillaryData& other)
{
    *this = other;
}

ZAVAncillaryData::ZAVAncillaryData(const ZAVAncillaryData* other)
{
    if (other)
        ZAVAncillaryData::operator=(*other);
}

ZAVAncillaryData::~ZAVAncillaryData()
{
    FreePayload();
}

// Resets the pointer and the count together, so dc never describes bytes that are gone. Calling it
// twice does no harm, as delete[] accepts null.
void ZAVAncillaryData::FreePayload()
{
    delete[] payload;
    payload = nullptr;
    dc = 0;
}

void ZAVAncillaryData::Clear()
{
    FreePayload();
    did = 0;
    sid = 0;
    checksum = 0;
    location = ZAVAncPacketLocation();
    coding = ZAVAncDataCoding::Digital;
    receivedValid = false;
    type = ZAVAncDataType::Unknown;
}

ZAVAncillaryData& ZAVAncillaryData::operator=(const ZAVAncillaryData& other)
{
    // Without this check FreePayload below would delete the bytes about to be copied.
    if (this == &other)
        return *this;
    did = other.did;
    sid = other.sid;
    checksum = other.checksum;
    location = other.location;
    coding = other.coding;
    type = other.type;
    receivedValid = other.receivedValid;
    const uint32_t count = other.GetDC();
    // A copy never keeps a payload the source does not have.
    FreePayload();
    if (count > 0)
    {
        payload = AllocateBytes(count);
        if (payload && other.GetPayloadData(payload, count) == ZAV_STATUS_SUCCESS)
            dc = count;
        else
            FreePayload();
    }
    return *this;
}

// The caller owns the result. It is null if the object itself cannot be allocated; if only the
// payload allocation fails, the clone comes back with a DC of 0.
ZAVAncillaryData* ZAVAncillaryData::Clone() const
{
    return new (std::nothrow) ZAVAncillaryData(*this);
}

ZAVStatus ZAVAncillaryData::SetDID(uint8_t value)
{
    did = value;
    return ZAV_STATUS_SUCCESS;
}

uint8_t ZAVAncillaryData::GetDID() const
{
    return did;
}

ZAVStatus ZAVAncillaryData::SetSID(uint8_t value)
{
    sid = value;
    return ZAV_STATUS_SUCCESS;
}

uint8_t ZAVAncillaryData::GetSID() const
{
    return sid;
}

uint32_t ZAVAncillaryData::GetDC() const
{
    return dc;
}

ZAVStatus ZAVAncillaryData::SetChecksum(uint8_t value)
{
    checksum = value;
    return ZAV_STATUS_SUCCESS;
}

uint8_t ZAVAncillaryData::GetChecksum() const
{
    return checksum;
}

// Adds DID, SID, the low byte of the count and the payload bytes, and keeps the low 8 bits. For
// DID 0x61, SID 0x02 and payload 0x80 0x80 the sum is 0x61 + 0x02 + 0x02 + 0x100 = 0x165, so the
// result is 0x65.
uint8_t ZAVAncillaryData::CalculateChecksum() const
{
    uint32_t sum = uint32_t(did) + sid + (dc & 0xFF);
    if (payload)
        for (uint32_t i = 0; i < dc; ++i)
            sum += payload[i];
    return uint8_t(sum & 0xFF);
}

// The stored checksum is not updated when fields or payload change, so after an edit this can turn
// false until SetChecksum is called.
bool ZAVAncillaryData::ChecksumOK() const
{
    return checksum == CalculateChecksum();
}

ZAVStatus ZAVAncillaryData::SetDataLocation(int32_t link, int32_t channel, int32_t space, uint16_t line)
{
    SetLocationVideoLink(link);
    SetLocationDataChannel(channel);
    SetLocationVideoSpace(space);
    return SetLocationLineNumber(line);
}

ZAVStatus ZAVAncillaryData::SetDataLocation(const ZAVAncPacketLocation& l)
{
    return SetDataLocation(l.videoLink, l.dataChannel, l.videoSpace, l.lineNumber);
}

ZAVStatus ZAVAncillaryData::GetDataLocation(int32_t& outLink, int32_t& outChannel, int32_t& outSpace,
                                            uint16_t& outLine) const
{
    outLink = location.videoLink;
    outChannel = location.dataChannel;
    outSpace = location.videoSpace;
    outLine = location.lineNumber;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData::GetDataLocation(ZAVAncPacketLocation& outLocation) const
{
    outLocation = location;
    return ZAV_STATUS_SUCCESS;
}

// Only 0 and 1 are accepted; another value is refused and the old one stays. The data channel and
// video space setters follow the same rule.
ZAVStatus ZAVAncillaryData::SetLocationVideoLink(int32_t link)
{
    if (link != 0 && link != 1)
        return ZAV_STATUS_OUT_OF_RANGE;
    location.videoLink = link;
    return ZAV_STATUS_SUCCESS;
}

int32_t ZAVAncillaryData::GetLocationVideoLink() const
{
    return location.videoLink;
}

ZAVStatus ZAVAncillaryData::SetLocationDataChannel(int32_t channel)
{
    if (channel != 0 && channel != 1)
        return ZAV_STATUS_OUT_OF_RANGE;
    location.dataChannel = channel;
    return ZAV_STATUS_SUCCESS;
}

int32_t ZAVAncillaryData::GetLocationDataChannel() const
{
    return location.dataChannel;
}

ZAVStatus ZAVAncillaryData::SetLocationVideoSpace(int32_t space)
{
    if (space != 0 && space != 1)
        return ZAV_STATUS_OUT_OF_RANGE;
    location.videoSpace = space;
    return ZAV_STATUS_SUCCESS;
}

int32_t ZAVAncillaryData::GetLocationVideoSpace() const
{
    return location.videoSpace;
}

ZAVStatus ZAVAncillaryData::SetLocationLineNumber(uint16_t line)
{
    location.lineNumber = line;
    return ZAV_STATUS_SUCCESS;
}

uint16_t ZAVAncillaryData::GetLocationLineNumber() const
{
    return location.lineNumber;
}

ZAVStatus ZAVAncillaryData::SetDataCoding(ZAVAncDataCoding value)
{
    if (value != ZAVAncDataCoding::Digital && value != ZAVAncDataCoding::Analog)
        return ZAV_STATUS_OUT_OF_RANGE;
    coding = value;
    return ZAV_STATUS_SUCCESS;
}

ZAVAncDataCoding ZAVAncillaryData::GetDataCoding() const
{
    return coding;
}

// Copies the new bytes before freeing the old ones, so the source may lie inside the current
// payload. If allocation fails, the old payload is dropped as well, unlike in AppendPayloadData; a
// null or empty source leaves it untouched.
ZAVStatus ZAVAncillaryData::SetPayloadData(const uint8_t* bytes, uint32_t count)
{
    if (!bytes || count == 0)
        return ZAV_STATUS_NULL_ARGUMENT;
    uint8_t* copy = AllocateBytes(count);
    if (!copy)
    {
        FreePayload();
        return ZAV_STATUS_FAIL;
    }
    std::memcpy(copy, bytes, count);
    FreePayload();
    payload = copy;
    dc = count;
    return ZAV_STATUS_SUCCESS;
}

// Builds a joined block and swaps it in last, so a failure leaves the payload as it was and the
// source may be part of it.
ZAVStatus ZAVAncillaryData::AppendPayloadData(const uint8_t* bytes, uint32_t count)
{
    if (!bytes || count == 0)
        return ZAV_STATUS_NULL_ARGUMENT;
    uint8_t* grown = AllocateBytes(dc + count);
    if (!grown)
        return ZAV_STATUS_FAIL;
    if (payload && dc)
        std::memcpy(grown, payload, dc);
    std::memcpy(grown + dc, bytes, count);
    // Saved first because FreePayload sets dc to 0.
    const uint32_t total = dc + count;
    FreePayload();
    payload = grown;
    dc = total;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData::AppendPayload(const ZAVAncillaryData* other)
{
    if (!other)
        return ZAV_STATUS_NULL_ARGUMENT;
    const uint32_t count = other->GetDC();
    if (count == 0)
        return ZAV_STATUS_SUCCESS;
    uint8_t* grown = AllocateBytes(dc + count);
    if (!grown)
        return ZAV_STATUS_FAIL;
    // Fills the tail before touching this payload, so a failed read only costs the new block. It
    // also lets a packet be appended to itself.
    const ZAVStatus result = other->GetPayloadData(grown + dc, count);
    if (result != ZAV_STATUS_SUCCESS)
    {
        delete[] grown;
        return result;
    }
    if (payload && dc)
        std::memcpy(grown, payload, dc);
    const uint32_t total = dc + count;
    FreePayload();
    payload = grown;
    dc = total;
    return result;
}

// Stays valid only until the payload is replaced, extended or cleared; null when there is none.
const uint8_t* ZAVAncillaryData::GetPayloadPointer() const
{
    return payload;
}

ZAVStatus ZAVAncillaryData::GetPayloadData(uint8_t* buffer, uint32_t count) const
{
    if (!buffer)
        return ZAV_STATUS_NULL_ARGUMENT;
    if (count > dc || (count > 0 && !payload))
        return ZAV_STATUS_OUT_OF_RANGE;
    if (count > 0)
        std::memcpy(buffer, payload, count);
    return ZAV_STATUS_SUCCESS;
}

ZAVAncDataType ZAVAncillaryData::GetAncillaryDataType() const
{
    return type;
}

ZAVStatus ZAVAncillaryData::ParsePayloadData()
{
    receivedValid = false;
    return ZAV_STATUS_SUCCESS;
}

bool ZAVAncillaryData::GotValidReceiveData() const
{
    return receivedValid;
}

ZAVStatus ZAVAncillaryData::GeneratePayloadData()
{
    return ZAV_STATUS_SUCCESS;
}

// Reads one packet laid out as 0xFF, flags, line bits, DID, SID, count, payload and checksum.
// outConsumed tells the caller how far to advance: 0 for a null pointer or a wrong first byte, all
// of size when the bytes are too few, otherwise count + 7. The checksum is stored as received;
// ChecksumOK compares it.
ZAVStatus ZAVAncillaryData::InitWithReceivedData(const uint8_t* raw, uint32_t size, const ZAVAncPacketLocation& defaults,
                                                 uint32_t& outConsumed)
{
    outConsumed = 0;
    if (!raw)
        return ZAV_STATUS_NULL_ARGUMENT;
    if (size < 7)
    {
        outConsumed = size;
        return ZAV_STATUS_OUT_OF_RANGE;
    }
    if (raw[0] != 0xFF)
        return ZAV_STATUS_BAD_PARAMETER;
    const uint32_t count = raw[5];
    if (count + 7 > size)
    {
        outConsumed = size;
        return ZAV_STATUS_OUT_OF_RANGE;
    }
    did = raw[3];
    sid = raw[4];
    checksum = raw[6 + count];
    // The defaults stand unless flag 0x80 says that the header carries its own location. The video
    // link is not in the header, so it always comes from the defaults.
    location = defaults;
    const uint8_t flags = raw[1];
    if (flags & 0x80)
    {
        coding = (flags & 0x40) ? ZAVAncDataCoding::Analog : ZAVAncDataCoding::Digital;
        location.dataChannel = (flags & 0x20) ? 1 : 0;
        location.videoSpace = (flags & 0x10) ? 1 : 0;
        // Four high bits and seven low bits form the line: flags ending in 0x2 with raw[2] = 0x1C
        // give 2 * 128 + 28 = 284.
        location.lineNumber = uint16_t((flags & 0x0F) * 128 + (raw[2] & 0x7F));
    }
    ZAVStatus result = ZAV_STATUS_SUCCESS;
    if (count > 0)
        result = SetPayloadData(raw + 6, count);
    // Set even when storing the payload failed, so the caller can still step to the next packet.
    outConsumed = count + 7;
    return result;
}

ZAVStatus ZAVAncillaryData::GetRawPacketSize(uint32_t& outSize) const
{
    outSize = 0;
    if (coding == ZAVAncDataCoding::Digital)
    {
        // The data count of a SMPTE 291 packet holds 8 bits: a longer payload
        // cannot be sent as one packet, and cutting it would leave a checksum
        // over bytes that are not sent.
        if (dc > 255)
            return ZAV_STATUS_OUT_OF_RANGE;
        outSize = dc + 7;
        return ZAV_STATUS_SUCCESS;
    }
    if (coding == ZAVAncDataCoding::Analog)
    {
        // Each chunk holds up to 255 bytes plus 7 of framing. For dc = 600 this gives 854 / 255 =
        // 3 chunks and 621 bytes; an empty payload gives 0 chunks and size 0.
        const uint32_t chunks = (dc + 254) / 255;
        outSize = dc + 7 * chunks;
        return ZAV_STATUS_SUCCESS;
    }
    return ZAV_STATUS_FAIL;
}

uint8_t ZAVAncillaryData::RawFlags() const
{
    return uint8_t(0x80 | (coding == ZAVAncDataCoding::Analog ? 0x40 : 0) | (location.dataChannel == 1 ? 0x20 : 0) |
                   (location.videoSpace == 1 ? 0x10 : 0) | ((location.lineNumber >> 7) & 0x0F));
}

ZAVStatus ZAVAncillaryData::GenerateTransmitData(uint8_t* buffer, uint32_t size, uint32_t& outWritten) const
{
    outWritten = 0;
    uint32_t rawSize = 0;
    const ZAVStatus sized = GetRawPacketSize(rawSize);
    if (sized != ZAV_STATUS_SUCCESS)
        return sized;
    // Size 0 arises for analog data with no payload, which therefore fails, while an empty digital
    // packet still takes 7 bytes.
    if (!buffer || rawSize == 0 || rawSize > size)
        return ZAV_STATUS_FAIL;
    auto header = [&](uint8_t* p, uint32_t count) {
        p[0] = 0xFF;
        p[1] = RawFlags();
        p[2] = uint8_t(location.lineNumber & 0x7F);
        p[3] = did;
        p[4] = sid;
        p[5] = uint8_t(count);
    };
    if (coding == ZAVAncDataCoding::Digital)
    {
        const uint32_t count = dc;
        header(buffer, count);
        const ZAVStatus result = GetPayloadData(buffer + 6, count);
        buffer[6 + count] = CalculateChecksum();
        outWritten = rawSize;
        return result;
    }
    uint32_t offset = 0;
    for (uint32_t done = 0; done < dc;)
    {
        // 600 bytes go out as chunks of 255, 255 and 90, starting at offsets 0, 262 and 524; the
        // header repeats with only its count changed.
        const uint32_t count = dc - done < 255 ? dc - done : 255;
        header(buffer + offset, count);
        std::memcpy(buffer + offset + 6, payload + done, count);
        buffer[offset + 6 + count] = checksum;
        offset += count + 7;
        done += count;
    }
    outWritten = rawSize;
    return ZAV_STATUS_SUCCESS;
}

uint32_t ZAVAncillaryData::GetPayloadByteCount() const
{
    return dc;
}

std::ostream& ZAVAncillaryData::Print(std::ostream& stream, bool dumpPayload) const
{
    const int typeCode = int(type);
    if (typeCode == 0 || typeCode > 10)
        stream << "   Unknown Ancillary Type ("
               << (coding == ZAVAncDataCoding::Digital ? "Digital"
                                                        : coding == ZAVAncDataCoding::Analog ? "Analog" : "???????")
               << ")" << std::endl;
    stream << "   DID = 0x" << LowerHex(did) << "   SID = 0x" << LowerHex(sid) << "   DC = " << dc
           << "   Checksum = " << LowerHex(checksum) << std::endl;
    stream << "   Location:" << std::endl;
    const int link = location.videoLink, channel = location.dataChannel, space = location.videoSpace;
    stream << "      Link: " << (link == 0 ? "A" : link == 1 ? "B" : "?") << "   Stream: "
           << (channel == 0 ? "C" : channel == 1 ? "Y" : "?") << "   Space: "
           << (space == 0 ? "VANC" : space == 1 ? "HANC" : "????") << "   Frame Line: " << location.lineNumber
           << std::endl
           << std::endl;
    if (dumpPayload)
        DumpPayload(stream);
    return stream;
}

std::ostream& ZAVAncillaryData::DumpPayload(std::ostream& stream) const
{
    stream << "   Payload:\n";
    if (dc == 0 || !payload)
        stream << "      (null)" << std::endl;
    else
        for (uint32_t row = 0; row < dc; row += 16)
        {
            stream << "     ";
            for (uint32_t i = row; i < dc && i < row + 16; ++i)
            {
                stream << " " << LowerHex(payload[i]);
                // Puts a wider gap after every fourth byte of a row of 16.
                if ((i - row) % 4 == 3)
                    stream << " ";
            }
            stream << std::endl;
        }
    stream << std::endl;
    return stream;
}
