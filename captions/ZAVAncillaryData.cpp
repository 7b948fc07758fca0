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

void ZAVAncillaryData::FreePayload()
{
    delete[] mPayload;
    mPayload = nullptr;
    mDC = 0;
}

void ZAVAncillaryData::Clear()
{
    FreePayload();
    mDID = 0;
    mSID = 0;
    mChecksum = 0;
    mLocation = ZAVAncPacketLocation();
    mCoding = ZAVAncDataCoding::Digital;
    mReceivedValid = false;
    mType = ZAVAncDataType::Unknown;
}

ZAVAncillaryData& ZAVAncillaryData::operator=(const ZAVAncillaryData& other)
{
    if (this == &other)
        return *this;
    mDID = other.mDID;
    mSID = other.mSID;
    mChecksum = other.mChecksum;
    mLocation = other.mLocation;
    mCoding = other.mCoding;
    mType = other.mType;
    mReceivedValid = other.mReceivedValid;
    const uint32_t count = other.GetDC();
    if (count > 0)
    {
        FreePayload();
        mPayload = AllocateBytes(count);
        if (mPayload && other.GetPayloadData(mPayload, count) == ZAV_STATUS_SUCCESS)
            mDC = count;
        else
            FreePayload();
    }
    return *this;
}

ZAVAncillaryData* ZAVAncillaryData::Clone() const
{
    return new (std::nothrow) ZAVAncillaryData(*this);
}

ZAVStatus ZAVAncillaryData::SetDID(uint8_t did)
{
    mDID = did;
    return ZAV_STATUS_SUCCESS;
}

uint8_t ZAVAncillaryData::GetDID() const
{
    return mDID;
}

ZAVStatus ZAVAncillaryData::SetSID(uint8_t sid)
{
    mSID = sid;
    return ZAV_STATUS_SUCCESS;
}

uint8_t ZAVAncillaryData::GetSID() const
{
    return mSID;
}

uint32_t ZAVAncillaryData::GetDC() const
{
    return mDC;
}

ZAVStatus ZAVAncillaryData::SetChecksum(uint8_t checksum)
{
    mChecksum = checksum;
    return ZAV_STATUS_SUCCESS;
}

uint8_t ZAVAncillaryData::GetChecksum() const
{
    return mChecksum;
}

uint8_t ZAVAncillaryData::CalculateChecksum() const
{
    uint32_t sum = uint32_t(mDID) + mSID + (mDC & 0xFF);
    if (mPayload)
        for (uint32_t i = 0; i < mDC; ++i)
            sum += mPayload[i];
    return uint8_t(sum & 0xFF);
}

bool ZAVAncillaryData::ChecksumOK() const
{
    return mChecksum == CalculateChecksum();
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
    outLink = mLocation.videoLink;
    outChannel = mLocation.dataChannel;
    outSpace = mLocation.videoSpace;
    outLine = mLocation.lineNumber;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData::GetDataLocation(ZAVAncPacketLocation& outLocation) const
{
    outLocation = mLocation;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData::SetLocationVideoLink(int32_t link)
{
    if (link != 0 && link != 1)
        return ZAV_STATUS_OUT_OF_RANGE;
    mLocation.videoLink = link;
    return ZAV_STATUS_SUCCESS;
}

int32_t ZAVAncillaryData::GetLocationVideoLink() const
{
    return mLocation.videoLink;
}

ZAVStatus ZAVAncillaryData::SetLocationDataChannel(int32_t channel)
{
    if (channel != 0 && channel != 1)
        return ZAV_STATUS_OUT_OF_RANGE;
    mLocation.dataChannel = channel;
    return ZAV_STATUS_SUCCESS;
}

int32_t ZAVAncillaryData::GetLocationDataChannel() const
{
    return mLocation.dataChannel;
}

ZAVStatus ZAVAncillaryData::SetLocationVideoSpace(int32_t space)
{
    if (space != 0 && space != 1)
        return ZAV_STATUS_OUT_OF_RANGE;
    mLocation.videoSpace = space;
    return ZAV_STATUS_SUCCESS;
}

int32_t ZAVAncillaryData::GetLocationVideoSpace() const
{
    return mLocation.videoSpace;
}

ZAVStatus ZAVAncillaryData::SetLocationLineNumber(uint16_t line)
{
    mLocation.lineNumber = line;
    return ZAV_STATUS_SUCCESS;
}

uint16_t ZAVAncillaryData::GetLocationLineNumber() const
{
    return mLocation.lineNumber;
}

ZAVStatus ZAVAncillaryData::SetDataCoding(ZAVAncDataCoding coding)
{
    if (coding != ZAVAncDataCoding::Digital && coding != ZAVAncDataCoding::Analog)
        return ZAV_STATUS_OUT_OF_RANGE;
    mCoding = coding;
    return ZAV_STATUS_SUCCESS;
}

ZAVAncDataCoding ZAVAncillaryData::GetDataCoding() const
{
    return mCoding;
}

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
    mPayload = copy;
    mDC = count;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData::AppendPayloadData(const uint8_t* bytes, uint32_t count)
{
    if (!bytes || count == 0)
        return ZAV_STATUS_NULL_ARGUMENT;
    uint8_t* grown = AllocateBytes(mDC + count);
    if (!grown)
        return ZAV_STATUS_FAIL;
    if (mPayload && mDC)
        std::memcpy(grown, mPayload, mDC);
    std::memcpy(grown + mDC, bytes, count);
    const uint32_t total = mDC + count;
    FreePayload();
    mPayload = grown;
    mDC = total;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData::AppendPayload(const ZAVAncillaryData* other)
{
    if (!other)
        return ZAV_STATUS_NULL_ARGUMENT;
    const uint32_t count = other->GetDC();
    if (count == 0)
        return ZAV_STATUS_SUCCESS;
    uint8_t* grown = AllocateBytes(mDC + count);
    if (!grown)
        return ZAV_STATUS_FAIL;
    const ZAVStatus result = other->GetPayloadData(grown + mDC, count);
    if (result != ZAV_STATUS_SUCCESS)
    {
        delete[] grown;
        return result;
    }
    if (mPayload && mDC)
        std::memcpy(grown, mPayload, mDC);
    const uint32_t total = mDC + count;
    FreePayload();
    mPayload = grown;
    mDC = total;
    return result;
}

const uint8_t* ZAVAncillaryData::GetPayloadPointer() const
{
    return mPayload;
}

ZAVStatus ZAVAncillaryData::GetPayloadData(uint8_t* buffer, uint32_t count) const
{
    if (!buffer)
        return ZAV_STATUS_NULL_ARGUMENT;
    if (count > mDC || (count > 0 && !mPayload))
        return ZAV_STATUS_OUT_OF_RANGE;
    if (count > 0)
        std::memcpy(buffer, mPayload, count);
    return ZAV_STATUS_SUCCESS;
}

ZAVAncDataType ZAVAncillaryData::GetAncillaryDataType() const
{
    return mType;
}

ZAVStatus ZAVAncillaryData::ParsePayloadData()
{
    mReceivedValid = false;
    return ZAV_STATUS_SUCCESS;
}

bool ZAVAncillaryData::GotValidReceiveData() const
{
    return mReceivedValid;
}

ZAVStatus ZAVAncillaryData::GeneratePayloadData()
{
    return ZAV_STATUS_SUCCESS;
}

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
    const uint32_t dc = raw[5];
    if (dc + 7 > size)
    {
        outConsumed = size;
        return ZAV_STATUS_OUT_OF_RANGE;
    }
    mDID = raw[3];
    mSID = raw[4];
    mChecksum = raw[6 + dc];
    mLocation = defaults;
    const uint8_t flags = raw[1];
    if (flags & 0x80)
    {
        mCoding = (flags & 0x40) ? ZAVAncDataCoding::Analog : ZAVAncDataCoding::Digital;
        mLocation.dataChannel = (flags & 0x20) ? 1 : 0;
        mLocation.videoSpace = (flags & 0x10) ? 1 : 0;
        mLocation.lineNumber = uint16_t((flags & 0x0F) * 128 + (raw[2] & 0x7F));
    }
    ZAVStatus result = ZAV_STATUS_SUCCESS;
    if (dc > 0)
        result = SetPayloadData(raw + 6, dc);
    outConsumed = dc + 7;
    return result;
}

ZAVStatus ZAVAncillaryData::GetRawPacketSize(uint32_t& outSize) const
{
    outSize = 0;
    if (mCoding == ZAVAncDataCoding::Digital)
    {
        outSize = mDC <= 255 ? mDC + 7 : 262;
        return ZAV_STATUS_SUCCESS;
    }
    if (mCoding == ZAVAncDataCoding::Analog)
    {
        const uint32_t chunks = (mDC + 254) / 255;
        outSize = mDC + 7 * chunks;
        return ZAV_STATUS_SUCCESS;
    }
    return ZAV_STATUS_FAIL;
}

uint8_t ZAVAncillaryData::RawFlags() const
{
    return uint8_t(0x80 | (mCoding == ZAVAncDataCoding::Analog ? 0x40 : 0) | (mLocation.dataChannel == 1 ? 0x20 : 0) |
                   (mLocation.videoSpace == 1 ? 0x10 : 0) | ((mLocation.lineNumber >> 7) & 0x0F));
}

ZAVStatus ZAVAncillaryData::GenerateTransmitData(uint8_t* buffer, uint32_t size, uint32_t& outWritten) const
{
    outWritten = 0;
    uint32_t rawSize = 0;
    GetRawPacketSize(rawSize);
    if (!buffer || rawSize == 0 || rawSize > size)
        return ZAV_STATUS_FAIL;
    auto header = [&](uint8_t* p, uint32_t count) {
        p[0] = 0xFF;
        p[1] = RawFlags();
        p[2] = uint8_t(mLocation.lineNumber & 0x7F);
        p[3] = mDID;
        p[4] = mSID;
        p[5] = uint8_t(count);
    };
    if (mCoding == ZAVAncDataCoding::Digital)
    {
        const uint32_t count = mDC < 255 ? mDC : 255;
        header(buffer, count);
        const ZAVStatus result = GetPayloadData(buffer + 6, count);
        buffer[6 + count] = CalculateChecksum();
        outWritten = rawSize;
        return result;
    }
    uint32_t offset = 0;
    for (uint32_t done = 0; done < mDC;)
    {
        const uint32_t count = mDC - done < 255 ? mDC - done : 255;
        header(buffer + offset, count);
        std::memcpy(buffer + offset + 6, mPayload + done, count);
        buffer[offset + 6 + count] = mChecksum;
        offset += count + 7;
        done += count;
    }
    outWritten = rawSize;
    return ZAV_STATUS_SUCCESS;
}

uint32_t ZAVAncillaryData::GetPayloadByteCount() const
{
    return mDC;
}

std::ostream& ZAVAncillaryData::Print(std::ostream& stream, bool dumpPayload) const
{
    const int type = int(mType);
    if (type == 0 || type > 10)
        stream << "   Unknown Ancillary Type ("
               << (mCoding == ZAVAncDataCoding::Digital ? "Digital"
                                                        : mCoding == ZAVAncDataCoding::Analog ? "Analog" : "???????")
               << ")" << std::endl;
    stream << "   DID = 0x" << LowerHex(mDID) << "   SID = 0x" << LowerHex(mSID) << "   DC = " << mDC
           << "   Checksum = " << LowerHex(mChecksum) << std::endl;
    stream << "   Location:" << std::endl;
    const int link = mLocation.videoLink, channel = mLocation.dataChannel, space = mLocation.videoSpace;
    stream << "      Link: " << (link == 0 ? "A" : link == 1 ? "B" : "?") << "   Stream: "
           << (channel == 0 ? "C" : channel == 1 ? "Y" : "?") << "   Space: "
           << (space == 0 ? "VANC" : space == 1 ? "HANC" : "????") << "   Frame Line: " << mLocation.lineNumber
           << std::endl
           << std::endl;
    if (dumpPayload)
        DumpPayload(stream);
    return stream;
}

std::ostream& ZAVAncillaryData::DumpPayload(std::ostream& stream) const
{
    stream << "   Payload:\n";
    if (mDC == 0 || !mPayload)
        stream << "      (null)" << std::endl;
    else
        for (uint32_t row = 0; row < mDC; row += 16)
        {
            stream << "     ";
            for (uint32_t i = row; i < mDC && i < row + 16; ++i)
            {
                stream << " " << LowerHex(mPayload[i]);
                if ((i - row) % 4 == 3)
                    stream << " ";
            }
            stream << std::endl;
        }
    stream << std::endl;
    return stream;
}
