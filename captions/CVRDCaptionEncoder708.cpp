/*
 * Builds outgoing CEA-708 captions and wraps them for transport in video. The command and header
 * builders write bytes into one shared packet buffer at an index given by the caller and hand back
 * the next free index, but leave the packet size alone, so the caller sets that before building a
 * frame. MakeSMPTE334AncPacket then combines the stored 608 pairs, the packet bytes and part of
 * the service table into a CDP inside an ancillary packet of parity-coded words. Packet bytes that
 * find no room in one frame wait in a queue for later calls. The finished words stay in a member
 * buffer, from which they can be read or inserted into a video line.
 */
#include "captions/CVRDCaptionEncoder708.h"

#include "captions/CVRDSMPTEAncData.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
const uint64_t kBuilderErrorMask = 0x10000000;

// One row per frame rate: the rate code for the CDP header, the number of caption triplets a CDP
// carries, and how many of those at the front are reserved for 608 data.
struct CDPRate
{
    VRDFrameRate rate;
    int code;
    int ccCount;
    int triplets608;
};

// Each row works out to 600 triplets per second at the nominal rate, for example 60 x 10, 25 x 24
// and 24 x 25. The 25 and 50 rows reserve nothing for 608, so all their triplets are left for 708
// data.
const CDPRate kCDPRates[] = {
    {VRD_FRAMERATE_6000, 8, 10, 1}, {VRD_FRAMERATE_5994, 7, 10, 1}, {VRD_FRAMERATE_3000, 5, 20, 2},
    {VRD_FRAMERATE_2997, 4, 20, 2}, {VRD_FRAMERATE_2500, 3, 24, 0}, {VRD_FRAMERATE_2400, 2, 25, 3},
    {VRD_FRAMERATE_2398, 1, 25, 3}, {VRD_FRAMERATE_5000, 6, 12, 0},
};

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Each component must fit in two bits because ColorByte shifts without masking; a value of 4 would
// spill into the neighbouring component. Opacity is ignored where the command has no field for it.
bool ColorInRange(const CaptionColor& c, bool withOpacity)
{
    return InRange(c.red, 0, 3) && InRange(c.green, 0, 3) && InRange(c.blue, 0, 3) &&
           (!withOpacity || InRange(c.opacity, 0, 3));
}

// Packs opacity, red, green and blue from the top, two bits each. Opacity 1, red 3, green 0 and
// blue 2 give 0x40 + 0x30 + 0x00 + 0x02 = 0x72.
uint8_t ColorByte(const CaptionColor& c, bool withOpacity)
{
    return uint8_t(((withOpacity ? c.opacity : 0) << 6) | (c.red << 4) | (c.green << 2) | c.blue);
}
}  // namespace

// Whatever outRef held is released first, so after a failed allocation the caller has an empty
// reference and not the previous encoder.
bool CVRDCaptionEncoder708::Create(VRDSharedRef<CVRDCaptionEncoder708>& outRef)
{
    outRef.Release();
    try
    {
        outRef.Reset(new CVRDCaptionEncoder708());
    }
    catch (const std::bad_alloc&)
    {
        outRef.Release();
    }
    return bool(outRef);
}

CVRDCaptionEncoder708::CVRDCaptionEncoder708()
{
    Clear608CaptionData();
    std::memset(mPacket, 0, sizeof(mPacket));
    std::memset(mWords, 0, sizeof(mWords));
    mServiceInfo.Reset();
}

// The service table logs on its own, so the mask and the stream must be passed on to it as well as
// to the base class.
void CVRDCaptionEncoder708::SetLogMask(uint64_t mask)
{
    CVRDCaptionLogConfig::SetLogMask(mask);
    mServiceInfo.SetLogMask(mask);
}

void CVRDCaptionEncoder708::SetLogStream(std::ostream* stream)
{
    CVRDCaptionLogConfig::SetLogStream(stream);
    mServiceInfo.SetLogStream(stream);
}

std::ostream& CVRDCaptionEncoder708::ErrorLog() const
{
    return GetLogStreamForMask(kBuilderErrorMask);
}

// Also drops the triplets still waiting from earlier packets. The packet and CDP sequence counters
// are not touched, so numbering carries on after a reset, and the last built words stay readable.
void CVRDCaptionEncoder708::Reset()
{
    Clear608CaptionData();
    ClearCaptionChannelPacket();
    mServiceInfo.Reset();
    mPending.clear();
}

void CVRDCaptionEncoder708::ClearCaptionChannelPacket()
{
    mPacketSize = 0;
    std::memset(mPacket, 0, sizeof(mPacket));
}

// The old packet is cleared before the arguments are checked, so a refused call leaves an empty
// packet. For the same reason the bytes must not come from this object's own buffer, which is
// already zeroed when the copy runs.
bool CVRDCaptionEncoder708::SetCaptionChannelPacket(const uint8_t* bytes, int count)
{
    ClearCaptionChannelPacket();
    if (!bytes || count <= 0 || count >= VRD_CC708MaxPktSize)
        return false;
    std::memcpy(mPacket, bytes, size_t(count));
    mPacketSize = count;
    return true;
}

// Gives write access to the member buffer. Bytes written through the pointer are sent only up to
// the size set with SetCaptionChannelPacketSize.
uint8_t* CVRDCaptionEncoder708::GetCaptionChannelPacket()
{
    return mPacket;
}

uint8_t* CVRDCaptionEncoder708::GetCaptionChannelPacketBuffer()
{
    return mPacket;
}

int CVRDCaptionEncoder708::GetCaptionChannelPacketSize() const
{
    return mPacketSize;
}

bool CVRDCaptionEncoder708::SetCaptionChannelPacketSize(int size)
{
    // The buffer holds 256 bytes; a larger size would send bytes beyond it.
    mPacketSize = std::max(0, std::min(size, VRD_CC708MaxPktSize));
    return true;
}

// Checks that a whole command fits before its first byte is written. With the 256-byte buffer, a
// seven-byte command is accepted at index 249 (249 + 7 = 256) and refused at 250. The command
// builders run this and their range checks before storing anything, so a refused command leaves
// both the buffer and outNext as they were.
bool CVRDCaptionEncoder708::Fits(const char* operation, int index, int length)
{
    if (index >= 0 && index + length <= VRD_CC708MaxPktSize)
        return true;
    ErrorLog() << operation << "() ERROR - index " << index << " out of range" << std::endl;
    return false;
}

// The result is always false, so a builder can log and fail in one return statement.
bool CVRDCaptionEncoder708::ParameterError(const char* operation)
{
    ErrorLog() << operation << "() ERROR - one or more parameters out of range" << std::endl;
    return false;
}

// The top two bits carry the sequence number, which moves through 0 to 3 with each call, and the
// low six bits carry the size code.
bool CVRDCaptionEncoder708::MakeCaptionChannelPacketHeader(int index, int packetSize, int& outNext)
{
    const int sequence = mPacketSequence;
    mPacketSequence = (mPacketSequence + 1) % 4;
    if (!Fits("MakeCaptionChannelPacketHeader", index, 1))
        return false;
    bool ok = true;
    int code = 0;
    if (packetSize > 128 || packetSize < 0)
    {
        ErrorLog() << "MakeCaptionChannelPacketHeader() ERROR - packetSize " << packetSize << " out of range"
                   << std::endl;
        ok = false;
    }
    else if (packetSize < 127)
        code = (packetSize + 1) / 2;
    mPacket[index] = uint8_t((sequence << 6) | code);
    outNext = index + 1;
    return ok;
}

// A zero byte is service 0 with block size 0, which marks the end of the service blocks in a
// packet. MakeServiceBlockHeader refuses service 0, so this is the way to write it.
bool CVRDCaptionEncoder708::MakeNullServiceBlockHeader(int index, int& outNext)
{
    if (!Fits("MakeNullServiceBlockHeader", index, 1))
        return false;
    mPacket[index] = 0x00;
    outNext = index + 1;
    return true;
}

bool CVRDCaptionEncoder708::MakeServiceBlockHeader(int index, int serviceNumber, int blockSize)
{
    int next = 0;
    return MakeServiceBlockHeader(index, serviceNumber, blockSize, next);
}

// The block size has five bits, hence the limit of 31, and it must match the number of data bytes
// the caller writes after the header, which is not checked here.
bool CVRDCaptionEncoder708::MakeServiceBlockHeader(int index, int serviceNumber, int blockSize, int& outNext)
{
    if (blockSize > 31 || blockSize < 0)
    {
        ErrorLog() << "MakeServiceBlockHeader() ERROR - Block Size " << blockSize << " too large" << std::endl;
        return false;
    }
    if (serviceNumber == 0)
    {
        ErrorLog() << "MakeServiceBlockHeader() ERROR - Service Number 0 not allowed" << std::endl;
        return false;
    }
    if (serviceNumber < 0 || serviceNumber > 63)
        return ParameterError("MakeServiceBlockHeader");
    // Three bits hold the service number in the short form, and the value 7 there announces a
    // second byte with the real number. Service 1 with 5 bytes gives 0x25, while service 10 with 5
    // bytes gives 0xE5 0x0A. outNext therefore moves by one or two.
    if (serviceNumber <= 6)
    {
        if (!Fits("MakeServiceBlockHeader", index, 1))
            return false;
        mPacket[index] = uint8_t((serviceNumber << 5) | blockSize);
        outNext = index + 1;
        return true;
    }
    if (!Fits("MakeServiceBlockHeader", index, 2))
        return false;
    mPacket[index] = uint8_t(0xE0 | blockSize);
    mPacket[index + 1] = uint8_t(serviceNumber & 0x3F);
    outNext = index + 2;
    return true;
}

bool CVRDCaptionEncoder708::MakeServiceBlockCharData(int index, uint8_t byte, int& outNext)
{
    if (!Fits("MakeServiceBlockCharData", index, 1))
        return false;
    mPacket[index] = byte;
    outNext = index + 1;
    return true;
}

bool CVRDCaptionEncoder708::MakeDefineWindowCommand(int index, int windowID, const DefineWindowParams& p,
                                                    int& outNext)
{
    if (!Fits("MakeDefineWindowCommand", index, 7))
        return false;
    if (!InRange(windowID, 0, 7) || !InRange(p.priority, 0, 7) || !InRange(p.anchorPt, 0, 8) ||
        !InRange(p.anchorV, 0, 127) || !InRange(p.anchorH, 0, 255) || !InRange(p.rowCount, 1, 16) ||
        !InRange(p.colCount, 1, 64) || !InRange(p.windowStyleID, 0, 7) || !InRange(p.penStyleID, 0, 7))
    {
        ParameterError("MakeDefineWindowCommand");
        ErrorLog() << "   windowID = " << windowID << ", priority = " << p.priority << ", anchorPt = " << p.anchorPt
                   << ", anchorV = " << p.anchorV << ", anchorH = " << p.anchorH << std::endl;
        ErrorLog() << "   rowCount = " << p.rowCount << ", colCount = " << p.colCount
                   << ", windowStyleID = " << p.windowStyleID << ", penStyleID = " << p.penStyleID << std::endl;
        return false;
    }
    // The window number is part of the command code, so window 2 gives 0x9A. Row and column counts
    // are stored less one, which is why zero is refused above: anchor point 7 with 4 rows gives
    // 0x73, and 32 columns give 0x1F.
    uint8_t* b = mPacket + index;
    b[0] = uint8_t(0x98 + windowID);
    b[1] = uint8_t((p.visible << 5) | (p.rowLock << 4) | (p.colLock << 3) | p.priority);
    b[2] = uint8_t((p.relativePos << 7) | p.anchorV);
    b[3] = uint8_t(p.anchorH);
    b[4] = uint8_t((p.anchorPt << 4) | (p.rowCount - 1));
    b[5] = uint8_t(p.colCount - 1);
    b[6] = uint8_t((p.windowStyleID << 3) | p.penStyleID);
    outNext = index + 7;
    return true;
}

// These five commands differ only in their code. The second byte is a bit map with bit n standing
// for window n, so 0x05 addresses windows 0 and 2. Any byte value is a possible map, so there is
// no range check. The method name is also turned into the text for the error log.
#define ZAV_WINDOW_MAP_COMMAND(NAME, CODE)                                          \
    bool CVRDCaptionEncoder708::NAME(int index, uint8_t windowMap, int& outNext)  \
    {                                                                             \
        if (!Fits(#NAME, index, 2))                                               \
            return false;                                                         \
        mPacket[index] = CODE;                                                    \
        mPacket[index + 1] = windowMap;                                           \
        outNext = index + 2;                                                      \
        return true;                                                              \
    }

ZAV_WINDOW_MAP_COMMAND(MakeClearWindowsCommand, 0x88)
ZAV_WINDOW_MAP_COMMAND(MakeDisplayWindowsCommand, 0x89)
ZAV_WINDOW_MAP_COMMAND(MakeHideWindowsCommand, 0x8A)
ZAV_WINDOW_MAP_COMMAND(MakeToggleWindowsCommand, 0x8B)
ZAV_WINDOW_MAP_COMMAND(MakeDeleteWindowsCommand, 0x8C)
#undef ZAV_WINDOW_MAP_COMMAND

bool CVRDCaptionEncoder708::MakeSetCurrentWindowCommand(int index, int windowID, int& outNext)
{
    if (!Fits("MakeSetCurrentWindowCommand", index, 1))
        return false;
    if (!InRange(windowID, 0, 7))
        return ParameterError("MakeSetCurrentWindowCommand");
    mPacket[index] = uint8_t(0x80 + windowID);
    outNext = index + 1;
    return true;
}

bool CVRDCaptionEncoder708::MakeSetWindowAttributesCommand(int index, const SetWindowAttributesParams& p,
                                                           int& outNext)
{
    if (!Fits("MakeSetWindowAttributesCommand", index, 5))
        return false;
    if (!InRange(p.justify, 0, 3) || !InRange(p.printDirection, 0, 1) || !InRange(p.scrollDirection, 0, 3) ||
        !InRange(p.displayEffect, 0, 2) || !InRange(p.effectDirection, 0, 3) || !InRange(p.effectSpeed, 0, 15) ||
        !ColorInRange(p.fillColor, true) || !InRange(p.borderType, 0, 5) || !ColorInRange(p.borderColor, false))
        return ParameterError("MakeSetWindowAttributesCommand");
    uint8_t* b = mPacket + index;
    b[0] = 0x97;
    b[1] = ColorByte(p.fillColor, true);
    // The border type needs three bits, but only two are free beside the border color, so its high
    // bit goes to the top of the next byte. Type 5 (binary 101) puts 0x40 here and 0x80 in b[3].
    b[2] = uint8_t(((p.borderType & 3) << 6) | ColorByte(p.borderColor, false));
    b[3] = uint8_t(((p.borderType >> 2) << 7) | (p.wordWrap << 6) | (p.printDirection << 4) |
                   (p.scrollDirection << 2) | p.justify);
    b[4] = uint8_t((p.effectSpeed << 4) | (p.effectDirection << 2) | p.displayEffect);
    outNext = index + 5;
    return true;
}

bool CVRDCaptionEncoder708::MakeSetPenAttributesCommand(int index, const SetPenAttributesParams& p, int& outNext)
{
    if (!Fits("MakeSetPenAttributesCommand", index, 3))
        return false;
    if (!InRange(p.penSize, 0, 2) || !InRange(p.fontStyle, 0, 7) || !InRange(p.textTag, 0, 15) ||
        !InRange(p.offset, 0, 2) || !InRange(p.edgeType, 0, 5))
        return ParameterError("MakeSetPenAttributesCommand");
    uint8_t* b = mPacket + index;
    b[0] = 0x90;
    b[1] = uint8_t((p.textTag << 4) | (p.offset << 2) | p.penSize);
    b[2] = uint8_t((p.italics << 7) | (p.underline << 6) | (p.edgeType << 3) | p.fontStyle);
    outNext = index + 3;
    return true;
}

bool CVRDCaptionEncoder708::MakeSetPenColorCommand(int index, const SetPenColorParams& p, int& outNext)
{
    if (!Fits("MakeSetPenColorCommand", index, 4))
        return false;
    if (!ColorInRange(p.foreground, true) || !ColorInRange(p.background, true) || !ColorInRange(p.edge, false))
        return ParameterError("MakeSetPenColorCommand");
    uint8_t* b = mPacket + index;
    b[0] = 0x91;
    b[1] = ColorByte(p.foreground, true);
    b[2] = ColorByte(p.background, true);
    // The edge color has no opacity in this command, so the top two bits stay zero whatever the
    // caller left in that member.
    b[3] = ColorByte(p.edge, false);
    outNext = index + 4;
    return true;
}

bool CVRDCaptionEncoder708::MakeSetPenLocationCommand(int index, const SetPenLocationParams& p, int& outNext)
{
    if (!Fits("MakeSetPenLocationCommand", index, 3))
        return false;
    // Rows and columns count from zero, so the limits allow 15 rows and 42 columns.
    if (!InRange(p.row, 0, 14) || !InRange(p.column, 0, 41))
    {
        ErrorLog() << "MakeSetPenLocationCommand() ERROR - one or more parameters out of range (row = " << p.row
                   << ", column = " << p.column << ")" << std::endl;
        return false;
    }
    mPacket[index] = 0x92;
    mPacket[index + 1] = uint8_t(p.row);
    mPacket[index + 2] = uint8_t(p.column);
    outNext = index + 3;
    return true;
}

bool CVRDCaptionEncoder708::MakeDelayCommand(int index, uint8_t tenths, int& outNext)
{
    if (!Fits("MakeDelayCommand", index, 2))
        return false;
    mPacket[index] = 0x8D;
    mPacket[index + 1] = tenths;
    outNext = index + 2;
    return true;
}

bool CVRDCaptionEncoder708::MakeDelayCancelCommand(int index, int& outNext)
{
    if (!Fits("MakeDelayCancelCommand", index, 1))
        return false;
    mPacket[index] = 0x8E;
    outNext = index + 1;
    return true;
}

bool CVRDCaptionEncoder708::MakeResetCommand(int index, int& outNext)
{
    if (!Fits("MakeResetCommand", index, 1))
        return false;
    mPacket[index] = 0x8F;
    outNext = index + 1;
    return true;
}

// 0x80 is a 608 null byte with its odd parity bit set. A pair sent without valid data thus still
// carries well-formed padding.
bool CVRDCaptionEncoder708::Clear608CaptionData()
{
    mCaptionData.f1_got608CaptionData = false;
    mCaptionData.f1_char1 = mCaptionData.f1_char2 = 0x80;
    mCaptionData.f2_got608CaptionData = false;
    mCaptionData.f2_char1 = mCaptionData.f2_char2 = 0x80;
    mCaptionData.got30to24Data = false;
    mCaptionData.char30to24_1 = mCaptionData.char30to24_2 = 0x80;
    return true;
}

// The bytes are stored as given, so the caller supplies them with 608 parity already applied. A
// field other than 1 or 2 stores nothing, and the call still returns true.
bool CVRDCaptionEncoder708::Set608CaptionData(int field, uint8_t byte1, uint8_t byte2, bool valid)
{
    if (field == 1)
    {
        mCaptionData.f1_got608CaptionData = valid;
        mCaptionData.f1_char1 = byte1;
        mCaptionData.f1_char2 = byte2;
    }
    else if (field == 2)
    {
        mCaptionData.f2_got608CaptionData = valid;
        mCaptionData.f2_char1 = byte1;
        mCaptionData.f2_char2 = byte2;
    }
    return true;
}

bool CVRDCaptionEncoder708::Set608CaptionData(const CaptionData& data)
{
    mCaptionData = data;
    return true;
}

// An unlisted rate zeroes all three outputs and returns false. Callers that ignore the result then
// work with no triplets at all.
bool CVRDCaptionEncoder708::GetCDPFrameRateInfo(VRDFrameRate frameRate, int& outCode, int& outCCCount,
                                                int& outTriplets608)
{
    for (const CDPRate& r : kCDPRates)
        if (r.rate == frameRate)
        {
            outCode = r.code;
            outCCCount = r.ccCount;
            outTriplets608 = r.triplets608;
            return true;
        }
    outCode = 0;
    outCCCount = 0;
    outTriplets608 = 0;
    return false;
}

// Stores one byte as an ancillary word with parity bits and moves the position on. When the
// position is outside the buffer, nothing is written and the position stays put.
bool CVRDCaptionEncoder708::PutWord(int& position, uint8_t byte)
{
    if (position < 0 || position >= kWordBufferSize)
        return false;
    mWords[position++] = CVRDSMPTEAncData::AddParity(byte);
    return true;
}

// Writes six words: three for the start flag, then the identifiers 0x61 and 0x01 that mark a CDP,
// then the data count. The count is 0 for now, because it is known only once the CDP is finished.
// The limit of 250 keeps these words within the first 256.
bool CVRDCaptionEncoder708::MakeAncPacketHeader(int& position)
{
    if (position > 250)
        return false;
    CVRDSMPTEAncData::MakeAncHeaderWords(mWords + position, 0x61, 0x01, 0);
    position += 6;
    return true;
}

// Assumes the packet starts at word 0, so its data count is the position less the six header
// words. The sum covers the low nine bits of each word from the first identifier (word 3) through
// the last data word. Any word changed afterwards would make it stale, so this step comes last.
bool CVRDCaptionEncoder708::MakeAncPacketChecksum(int& position)
{
    if (position >= 256 || position < 6)
        return false;
    const uint32_t dc = uint32_t(position - 6);
    uint32_t sum = 0;
    for (uint32_t k = 3; k < dc + 6; ++k)
        sum += mWords[k] & 0x1FF;
    CVRDSMPTEAncData::MakeChecksumWord(mWords + position, sum);
    ++position;
    return true;
}

bool CVRDCaptionEncoder708::MakeCDPHeader(int& position, VRDFrameRate frameRate, uint16_t sequenceCounter)
{
    int code = 0, ccCount = 0, triplets608 = 0;
    const bool known = GetCDPFrameRateInfo(frameRate, code, ccCount, triplets608);
    if (position > 249)
        return known;
    PutWord(position, 0x96);
    PutWord(position, 0x69);
    // 13 is the fixed part of the CDP: 7 header bytes, 2 that open the caption data section and 4
    // in the footer. At 29.97 frames per second the length is 13 + 3 x 20 = 73.
    // MakeSMPTE334AncPacket raises it when service information is added.
    PutWord(position, uint8_t(13 + 3 * ccCount));
    PutWord(position, uint8_t((code << 4) | 0x0F));
    // Flags for caption data present (0x40) and caption service active (0x02), plus the reserved
    // low bit. The service information flags are added later.
    PutWord(position, 0x43);
    PutWord(position, uint8_t(sequenceCounter >> 8));
    PutWord(position, uint8_t(sequenceCounter & 0xFF));
    return known;
}

// Repeats the header's sequence counter, as the CDP format requires, and closes with a byte that
// makes all CDP bytes add up to 0 modulo 256. If the low byte of the sum is 0x34, the checksum is
// 0xCC. Parity bits are masked out, and length and flags must be final by now.
bool CVRDCaptionEncoder708::MakeCDPFooter(int& position, int cdpStart, uint16_t sequenceCounter)
{
    if (position > 252)
        return false;
    PutWord(position, 0x74);
    PutWord(position, uint8_t(sequenceCounter >> 8));
    PutWord(position, uint8_t(sequenceCounter & 0xFF));
    uint32_t sum = 0;
    for (int k = cdpStart; k < position; ++k)
        sum += mWords[k] & 0xFF;
    PutWord(position, uint8_t((256 - (sum & 0xFF)) & 0xFF));
    return true;
}

bool CVRDCaptionEncoder708::MakeCCDataTriplet(int& position, bool valid, int ccType, uint8_t byte1, uint8_t byte2)
{
    // Checks room for all three words at once, so a triplet is never cut off halfway.
    if (position + 3 > kWordBufferSize)
        return false;
    // The upper five bits are fixed marker bits, followed by the valid bit and two type bits. A
    // valid packet start (type 3) gives 0xFF, and an invalid type 2 filler gives 0xFA.
    PutWord(position, uint8_t(0xF8 + (valid ? 4 : 0) + (ccType & 3)));
    PutWord(position, byte1);
    PutWord(position, byte2);
    return true;
}

// Always emits the number of triplets the rate calls for, because the length in the CDP header was
// computed from the same table. The 608 triplets come first, then queued 708 data, then invalid
// fillers.
bool CVRDCaptionEncoder708::MakeCCDataSection(int& position, VRDFrameRate frameRate, int field)
{
    int code = 0, ccCount = 0, triplets608 = 0;
    GetCDPFrameRateInfo(frameRate, code, ccCount, triplets608);
    if (position + 3 * ccCount > 254)
        return false;
    PutWord(position, 0x72);
    PutWord(position, uint8_t(0xE0 + ccCount));
    const CaptionData& d = mCaptionData;
    // With a single 608 triplet per frame, the field argument picks which field's pair goes out,
    // so the caller has to alternate it. At the other rates it has no effect.
    if (triplets608 == 1)
    {
        if (field == 2)
            MakeCCDataTriplet(position, d.f2_got608CaptionData, 1, d.f2_char1, d.f2_char2);
        else
            MakeCCDataTriplet(position, d.f1_got608CaptionData, 0, d.f1_char1, d.f1_char2);
    }
    else if (triplets608 >= 2)
    {
        MakeCCDataTriplet(position, d.f1_got608CaptionData, 0, d.f1_char1, d.f1_char2);
        MakeCCDataTriplet(position, d.f2_got608CaptionData, 1, d.f2_char1, d.f2_char2);
        if (triplets608 == 3)
            MakeCCDataTriplet(position, d.got30to24Data, 0, d.char30to24_1, d.char30to24_2);
    }
    // The packet goes out after whatever earlier CDPs had no room for.
    for (int i = 0; i < mPacketSize; i += 2)
    {
        if (mPending.size() >= kMaxPendingTriplets)
        {
            ErrorLog() << "MakeCCDataSection() ERROR - " << (mPacketSize - i)
                       << " caption channel packet byte(s) dropped, earlier packets still wait for room" << std::endl;
            break;
        }
        // Type 3 marks the first pair of a packet and type 2 the rest, which is how a receiver
        // finds the packet start. An odd last byte is paired with zero.
        mPending.push_back(Triplet{i == 0 ? 3 : 2, mPacket[i], i + 1 < mPacketSize ? mPacket[i + 1] : uint8_t(0)});
    }
    // At 29.97 frames per second, 18 of the 20 triplets are left for 708 data, or 36 bytes. A
    // 128-byte packet makes 64 triplets and is therefore spread over four CDPs: 18, 18, 18 and 10.
    for (int t = triplets608; t < ccCount; ++t)
    {
        if (!mPending.empty())
        {
            const Triplet triplet = mPending.front();
            mPending.pop_front();
            MakeCCDataTriplet(position, true, triplet.ccType, triplet.byte1, triplet.byte2);
        }
        else
            MakeCCDataTriplet(position, false, 2, 0, 0);
    }
    return true;
}

bool CVRDCaptionEncoder708::MakeServiceInfoSection(int& position, int& outEntries, uint8_t& outHeader)
{
    outEntries = 0;
    outHeader = 0;
    // Counts the active services from where the previous CDP stopped. When none are left, the
    // iterator goes back to the start and a new round begins.
    int available = mServiceInfo.CountActiveServices(mServiceInfo.GetServiceIterator());
    if (available == 0)
    {
        mServiceInfo.ResetServiceIterator();
        available = mServiceInfo.CountActiveServices(0);
    }
    // The section header has four bits for the entry count, hence the limit of 15. An entry takes
    // 7 bytes and the section start 2, so the position test keeps 2 + 7n words within 256.
    const int n = std::min(available, std::min(int(mServiceEntriesPerCDP), 15));
    const bool complete = available <= 15;
    if (n == 0 || position > 254 - 7 * n)
        return false;
    // Read before GetNextActiveService is called below, since the iterator position decides
    // whether this section starts a new round.
    const bool start = mServiceInfo.GetServiceIterator() == 0;
    const bool change = mServiceInfo.GetChanged();
    const uint8_t header = uint8_t((start << 6) | (change << 5) | (complete << 4) | 0x80 | n);
    PutWord(position, 0x73);
    PutWord(position, header);
    int service = mServiceInfo.GetNextActiveService(true);
    for (int e = 0; e < n && service >= 0; ++e)
    {
        char language[3];
        mServiceInfo.GetServiceLanguage(service, language);
        PutWord(position, uint8_t(0xE0 | (service & 0x1F)));
        for (char c : language)
            PutWord(position, uint8_t(c));
        PutWord(position, mServiceInfo.GetDigitalCC(service) ? uint8_t(0xC0 | (service & 0x3F)) : uint8_t(0x7E));
        PutWord(position,
                uint8_t((mServiceInfo.GetEasyReader(service) << 7) | (mServiceInfo.GetWideAspect(service) << 6) | 0x3F));
        PutWord(position, 0xFF);
        // Steps on only between entries. The move past the last one is left to the call after the
        // loop, so no service is skipped.
        if (e + 1 < n)
            service = mServiceInfo.GetNextActiveService(false);
    }
    // The next CDP continues after the last entry sent (or starts over).
    mServiceInfo.GetNextActiveService(false);
    outEntries = n;
    outHeader = header;
    return true;
}

// outWords points into this object's own buffer, so the next build overwrites what the caller sees
// there.
bool CVRDCaptionEncoder708::MakeSMPTE334AncPacket(VRDFrameRate frameRate, int field, const uint16_t*& outWords,
                                                  int& outWordCount)
{
    const bool result = MakeSMPTE334AncPacket(frameRate, field);
    outWords = mWords;
    outWordCount = mWordCount;
    return result;
}

// The order of steps matters: the service section changes the length and flags already written,
// the footer checksum covers both, and the ancillary checksum covers the data count. The footer
// therefore follows the service section, and the count is stored before the final checksum.
bool CVRDCaptionEncoder708::MakeSMPTE334AncPacket(VRDFrameRate frameRate, int field)
{
    std::memset(mWords, 0, sizeof(mWords));
    int position = 0;
    MakeAncPacketHeader(position);
    const int cdpStart = position;
    MakeCDPHeader(position, frameRate, mCDPSequence);
    MakeCCDataSection(position, frameRate, field);
    if (mServiceInfo.CountActiveServices(0) > 0)
    {
        int entries = 0;
        uint8_t header = 0;
        if (MakeServiceInfoSection(position, entries, header))
        {
            // Shifts start, change and complete from the section header down to their places in
            // the CDP flags and adds the section-present bit. Header 0xD2 (start, complete, two
            // entries) contributes 0x14, so 0x43 becomes 0x77. The old parity bits are stripped
            // and computed anew because the byte has changed.
            const uint8_t flags = uint8_t((mWords[cdpStart + 4] & 0xFF) | 0x20 | ((header >> 2) & 0x1C));
            mWords[cdpStart + 4] = CVRDSMPTEAncData::AddParity(flags);
            // Two entries add 2 + 7 x 2 = 16 bytes, which turns a length of 73 into 89.
            const uint8_t length = uint8_t((mWords[cdpStart + 2] & 0xFF) + 2 + 7 * entries);
            mWords[cdpStart + 2] = CVRDSMPTEAncData::AddParity(length);
        }
    }
    MakeCDPFooter(position, cdpStart, mCDPSequence);
    CVRDSMPTEAncData::SetParityWord(&mWords[5], uint8_t((position - 6) & 0xFF));
    MakeAncPacketChecksum(position);
    mWordCount = position;
    // Advanced only after header and footer have both used the same value.
    ++mCDPSequence;
    return true;
}

bool CVRDCaptionEncoder708::MakeSMPTE334AncPacketFromData(const uint8_t* bytes, int count)
{
    const uint16_t* words = nullptr;
    int wordCount = 0;
    return MakeSMPTE334AncPacketFromData(bytes, count, words, wordCount);
}

// Wraps bytes from the caller as they are, without building a CDP or advancing its counter. The
// data count is a single byte, hence the limit of 255. A refused call reports zero words but
// leaves the previously built packet and its word count in place.
bool CVRDCaptionEncoder708::MakeSMPTE334AncPacketFromData(const uint8_t* bytes, int count, const uint16_t*& outWords,
                                                          int& outWordCount)
{
    outWords = mWords;
    outWordCount = 0;
    if (!bytes || count < 0 || count > 255)
    {
        ErrorLog() << "MakeSMPTE334AncPacketFromData() ERROR - " << count
                   << " byte(s) do not fit in one ancillary packet" << std::endl;
        return false;
    }
    std::memset(mWords, 0, sizeof(mWords));
    mWordCount = 0;
    CVRDSMPTEAncData::MakeAncHeaderWords(mWords, 0x61, 0x01, uint8_t(count));
    for (int i = 0; i < count; ++i)
        mWords[6 + i] = CVRDSMPTEAncData::AddParity(bytes[i]);
    CVRDSMPTEAncData::SetPacketChecksum(mWords, uint32_t(count));
    // Six header words and one checksum word surround the data.
    mWordCount = count + 7;
    outWordCount = mWordCount;
    return true;
}

bool CVRDCaptionEncoder708::SetServiceActive(int serviceNumber, bool active)
{
    return mServiceInfo.SetServiceActive(serviceNumber, active);
}

bool CVRDCaptionEncoder708::CopyServiceInfo(const ServiceInfoBlock* block)
{
    return mServiceInfo.SetServiceInfoBlock(block);
}

// Inserts the most recently built packet, so one of the packet builders has to run first for each
// frame. The result is that of the insertion itself.
bool CVRDCaptionEncoder708::WriteSMPTE334AncPacketToVideoFrame(void* frame, VRDVideoFormat videoFormat,
                                                               VRDFrameBufferFormat fbFormat, int frameLine,
                                                               int firstWord)
{
    return CVRDSMPTEAncData::InsertAncWordsIntoLine(mWords, mWordCount, frameLine, firstWord, frame, videoFormat,
                                                    fbFormat);
}

bool CVRDCaptionEncoder708::InsertCDPIntoLine(void* frame, VRDVideoFormat videoFormat, VRDFrameBufferFormat fbFormat,
                                              int frameLine, int firstSample)
{
    return CVRDSMPTEAncData::InsertAncWordsIntoLine(mWords, mWordCount, frameLine, firstSample, frame, videoFormat,
                                                    fbFormat);
}

void CVRDCaptionEncoder708::SetEncoderFlag(bool flag)
{
    mEncoderFlag = flag;
}

const uint16_t* CVRDCaptionEncoder708::GetSMPTE334AncPacketWords() const
{
    return mWords;
}

int CVRDCaptionEncoder708::GetSMPTE334AncPacketWordCount() const
{
    return mWordCount;
}
