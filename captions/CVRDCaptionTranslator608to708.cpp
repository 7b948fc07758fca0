/*
 * Decodes each frame's 608 pairs into per-channel queues of 708 service blocks and packs those
 * queues into one caption channel packet. ProcessNew608FrameData routes a pair through
 * DetermineChannel to a translator channel or the XDS decoder; MakeSMPTE334AncPacket then drains
 * the queues and has the encoder wrap the result. For a frame they run in that order, since the
 * encoder also holds the frame's 608 pairs. The current channel and the last control code are kept
 * per field, because the fields are independent streams.
 */
#include "captions/CVRDCaptionTranslator608to708.h"

#include "captions/CaptionStaticTables.h"
#include "captions/Line21Types.h"

#include <atomic>
#include <cmath>
#include <iostream>
#include <new>

namespace
{
std::atomic<unsigned> sTranslatorCount{0};
const uint64_t kPairLogMask = 0x1;

// First bytes of the miscellaneous control codes: 0x14 and 0x15 for the first data channel of a
// field, 0x1C and 0x1D for the second.
bool IsMiscControl(uint8_t c1)
{
    return c1 == 0x14 || c1 == 0x15 || c1 == 0x1C || c1 == 0x1D;
}

struct Capacity
{
    VRDFrameRate rate;
    double fps;
    int bytes;
};

// Looked up by exact rate first, then by nearest fps. The byte counts include the packet header
// and are all even, which lets BuildCaptionChannelPacket pad to an even size without exceeding
// them.
const Capacity kCapacities[] = {
    {VRD_FRAMERATE_6000, 60.0, 18},      {VRD_FRAMERATE_5994, 59.94, 18}, {VRD_FRAMERATE_3000, 30.0, 36},
    {VRD_FRAMERATE_2997, 29.97, 36},     {VRD_FRAMERATE_2500, 25.0, 48},  {VRD_FRAMERATE_2400, 24.0, 44},
    {VRD_FRAMERATE_2398, 23.976, 44},    {VRD_FRAMERATE_5000, 50.0, 24},
};

// Frames per second of the rates outside the capacity table.
double FramesPerSecond(VRDFrameRate rate)
{
    switch (rate)
    {
    case VRD_FRAMERATE_4800: return 48.0;
    case VRD_FRAMERATE_4795: return 47.952;
    case VRD_FRAMERATE_12000: return 120.0;
    case VRD_FRAMERATE_11988: return 119.88;
    case VRD_FRAMERATE_1500: return 15.0;
    case VRD_FRAMERATE_1498: return 14.985;
    case VRD_FRAMERATE_1900: return 19.0;
    case VRD_FRAMERATE_1898: return 18.981;
    case VRD_FRAMERATE_1800: return 18.0;
    case VRD_FRAMERATE_1798: return 17.982;
    default: return 0.0;
    }
}
}  // namespace

// A failed allocation, including one inside the constructor, ends as an empty reference and false;
// an object already in outRef is let go first.
bool CVRDCaptionTranslator608to708::Create(VRDSharedRef<CVRDCaptionTranslator608to708>& outRef)
{
    outRef.Release();
    try
    {
        outRef.Reset(new CVRDCaptionTranslator608to708());
    }
    catch (const std::bad_alloc&)
    {
        outRef.Release();
    }
    return bool(outRef);
}

CVRDCaptionTranslator608to708::CVRDCaptionTranslator608to708()
{
    SetName("CaptionTranslator608to708-" + std::to_string(++sTranslatorCount));
    if (!CVRDXDSDecodeChannel608::Create(mXDS) || !CVRDCaptionEncoder708::Create(mEncoder))
        throw std::bad_alloc();
    // Channels 0 to 7 start on services 1 to 8, so the last two need the two-byte extended block
    // header. Slot 8, the number used for XDS, stays empty.
    for (int i = 0; i < 8; ++i)
    {
        mChannels[i].Reset(new CVRDCaptionTranslatorChannel608to708());
        mChannels[i]->SetChannel(uint32_t(i));
        mChannels[i]->Set708ServiceNumber(i + 1);
        mChannels[i]->SetEnabled(true);
    }
}

void CVRDCaptionTranslator608to708::SetLogMask(uint64_t mask)
{
    mXDS->SetLogMask(mask);
    mEncoder->SetLogMask(mask);
    for (int i = 0; i < 8; ++i)
        mChannels[i]->SetLogMask(mask);
    CVRDCaptionLogConfig::SetLogMask(mask);
}

void CVRDCaptionTranslator608to708::SetLogStream(std::ostream* stream)
{
    mXDS->SetLogStream(stream);
    mEncoder->SetLogStream(stream);
    for (int i = 0; i < 8; ++i)
        mChannels[i]->SetLogStream(stream);
    CVRDCaptionLogConfig::SetLogStream(stream);
}

CVRDCaptionTranslatorChannel608to708* CVRDCaptionTranslator608to708::GetChannel(int channel) const
{
    return channel >= 0 && channel <= 7 ? mChannels[channel].Get() : nullptr;
}

int CVRDCaptionTranslator608to708::Reset()
{
    for (int i = 0; i < 8; ++i)
        mChannels[i]->Reset();
    mXDS->Reset();
    mEncoder->Reset();
    // Cleared so that the first control code after a reset is not taken for the repeat of one
    // before it.
    mLastControlCode[0] = mLastControlCode[1] = 0;
    return 0;
}

bool CVRDCaptionTranslator608to708::SetDisplayChannel(int channel)
{
    if (channel < 0 || channel > 7)
        return false;
    mDisplayChannel = channel;
    return true;
}

bool CVRDCaptionTranslator608to708::SetChannelServiceNumber(int channel, int serviceNumber)
{
    return channel >= 0 && channel <= 7 && mChannels[channel]->Set708ServiceNumber(serviceNumber);
}

int CVRDCaptionTranslator608to708::GetChannelServiceNumber(int channel) const
{
    return channel >= 0 && channel <= 7 ? mChannels[channel]->Get708ServiceNumber() : 0;
}

bool CVRDCaptionTranslator608to708::SetChannelEnabled(int channel, bool enabled)
{
    if (channel < 0 || channel > 7)
        return false;
    mChannels[channel]->SetEnabled(enabled);
    return true;
}

bool CVRDCaptionTranslator608to708::GetChannelEnabled(int channel) const
{
    return channel >= 0 && channel <= 7 && mChannels[channel]->IsEnabled();
}

bool CVRDCaptionTranslator608to708::GetCaptionChannelPacket(const uint8_t*& outBuffer, int& outSize)
{
    outBuffer = mEncoder->GetCaptionChannelPacketBuffer();
    outSize = mEncoder->GetCaptionChannelPacketSize();
    return true;
}

bool CVRDCaptionTranslator608to708::ProcessNew608FrameData(const CaptionData& data)
{
    return ProcessNew608FrameData(&data);
}

bool CVRDCaptionTranslator608to708::ProcessNew608FrameData(const CaptionData* data)
{
    if (!data)
        return false;
    mEncoder->Set608CaptionData(*data);
    mEncoder->ClearCaptionChannelPacket();
    bool result = true;
    if (data->f1_got608CaptionData)
        result = Process608Pair(data->f1_char1, data->f1_char2, 1);
    if (data->f2_got608CaptionData)
        result = Process608Pair(data->f2_char1, data->f2_char2, 2);
    return result;
}

bool CVRDCaptionTranslator608to708::MakeSMPTE334AncPacket(VRDFrameRate frameRate, int field,
                                                          const uint16_t*& outWords, int& outWordCount)
{
    outWords = mEncoder->GetSMPTE334AncPacketWords();
    outWordCount = 0;
    // Building pops blocks from the channel queues, so a second call for the same frame would send
    // the next blocks, not the same ones.
    if (!UpdateServiceInfo() || !BuildCaptionChannelPacket(frameRate))
        return false;
    mEncoder->MakeSMPTE334AncPacket(frameRate, field, outWords, outWordCount);
    return true;
}

bool CVRDCaptionTranslator608to708::InsertAncPacketIntoLine(void* frame, VRDVideoFormat videoFormat,
                                                            VRDFrameBufferFormat fbFormat, int frameLine)
{
    return mEncoder->InsertCDPIntoLine(frame, videoFormat, fbFormat, frameLine, 1);
}

void CVRDCaptionTranslator608to708::SetEncoderFlag(bool flag)
{
    mEncoder->SetEncoderFlag(flag);
}

bool CVRDCaptionTranslator608to708::Process608Pair(uint8_t byte1, uint8_t byte2, int field)
{
    if (field != 1 && field != 2)
        return false;
    const int channel = DetermineChannel(byte1, byte2, field);
    if (channel == 8)
        return ProcessXDSPair(byte1, byte2, field);
    return ProcessChannelPair(byte1, byte2, field, channel);
}

bool CVRDCaptionTranslator608to708::ProcessChannelPair(uint8_t byte1, uint8_t byte2, int field, int channel)
{
    if (channel < 0 || channel > 7 || (field != 1 && field != 2))
        return true;
    const bool parityOK = HasOddParity608(byte1) && HasOddParity608(byte2);
    const uint8_t c1 = byte1 & 0x7F, c2 = byte2 & 0x7F;
    const bool control = c1 >= 0x10 && c1 <= 0x1F;
    const uint16_t code = uint16_t((c1 << 8) | c2);
    uint16_t& last = mLastControlCode[field - 1];
    // 608 senders repeat control codes for robustness, so the second of two equal codes in a row
    // is dropped. Clearing last after a drop lets a third count as new: 0x14 0x2D sent three times
    // runs, is skipped, and runs again.
    const bool duplicate = control && code == last;
    int target = channel;
    // The two erase commands act on caption memory even while the field is in text mode, and the
    // text channel's handlers emit nothing for them. They go to the caption channel of the same
    // data channel: 4 to 0, 6 to 2.
    if (IsMiscControl(c1) && (c2 == 0x2C || c2 == 0x2E) && channel >= 4)
        target = channel - 4;
    std::ostream& log = GetLogStreamForMask(kPairLogMask);
    log << (parityOK ? "" : "   ") << "Field " << field << " [" << gCaptionChannelNames[channel] << "]: "
        << gByteHexTexts[byte1] << " " << gByteHexTexts[byte2];
    if (!control && c1 >= 0x20)
        log << "  '" << char(c1) << (c2 >= 0x20 ? char(c2) : ' ') << "'";
    log << (parityOK ? "" : "  - Parity Bad!") << std::endl;
    if (!duplicate)
    {
        std::string description;
        mChannels[target]->DecodeBytePair(c1, c2, description);
    }
    else
        log << "   Duplicate 608 command..." << std::endl;
    last = duplicate ? 0 : (control ? code : 0);
    if (!duplicate && IsMiscControl(c1) && (c2 == 0x2D || c2 == 0x2F) && channel == mDisplayChannel &&
        TestLogMask(kPairLogMask, false))
        DumpDisplayScreen();
    return true;
}

bool CVRDCaptionTranslator608to708::ProcessXDSPair(uint8_t byte1, uint8_t byte2, int field)
{
    return mXDS->DecodeXDSData(byte1 & 0x7F, byte2 & 0x7F, uint32_t(field));
}

// Keeps one current channel per field, since character bytes carry no channel number and belong to
// whatever the last control code chose.
int CVRDCaptionTranslator608to708::DetermineChannel(uint8_t byte1, uint8_t byte2, int field)
{
    if (field != 1 && field != 2)
        return 0;
    int32_t& current = mCurrentChannel[field - 1];
    const uint8_t c1 = byte1 & 0x7F, c2 = byte2 & 0x7F;
    // While XDS is current there is no translator channel to ask, as slot 8 is empty, so the
    // switch back is worked out here.
    if (current == 8)
    {
        int dataChannel = 0;
        if (c1 >= 0x10 && c1 <= 0x17)
            dataChannel = 1;
        else if (c1 >= 0x18 && c1 <= 0x1F)
            dataChannel = 2;
        if (dataChannel == 0)
            return 8;
        // 0x2A and 0x2B select text. On field 2, 0x1C 0x2B is data channel 2 with text and gives
        // channel 7, while 0x1C 0x20 gives channel 3.
        const bool text = IsMiscControl(c1) && (c2 == 0x2A || c2 == 0x2B);
        if (field == 1)
            current = dataChannel == 1 ? (text ? 4 : 0) : (text ? 5 : 1);
        else
            current = dataChannel == 1 ? (text ? 6 : 2) : (text ? 7 : 3);
        return current;
    }
    current = int32_t(mChannels[current]->GetCaptionChannel(c1, c2, uint32_t(field)));
    return current;
}

int CVRDCaptionTranslator608to708::GetCaptionChannelCapacity(VRDFrameRate frameRate) const
{
    for (const Capacity& c : kCapacities)
        if (c.rate == frameRate)
            return c.bytes;
    const double fps = FramesPerSecond(frameRate);
    if (fps <= 0.0)
        return 0;
    // Ties keep the earlier entry. At 48 fps the 50 fps entry is nearest, giving 24 bytes; at 15
    // fps it is 23.976, giving 44.
    const Capacity* nearest = &kCapacities[0];
    for (const Capacity& c : kCapacities)
        if (std::fabs(c.fps - fps) < std::fabs(nearest->fps - fps))
            nearest = &c;
    return nearest->bytes;
}

// Merges queued blocks of one channel into a single service block. Only their data is popped, and
// one new header with the channel's current service number replaces their own. With position 1, a
// one-byte header and three blocks of one data byte, the data goes to 2, 3 and 4, the header at 1
// states 3, and outPosition is 5.
bool CVRDCaptionTranslator608to708::AddChannelServiceBlocks(int channel, uint8_t* packet, int position, int limit,
                                                            int& outPosition)
{
    outPosition = position;
    if (position >= limit)
        return true;
    if (position >= 128 || channel < 0 || channel > 7 || !packet)
        return false;
    CVRDCaptionTranslatorChannel608to708& ch = *mChannels[channel];
    if (!ch.IsEnabled())
        return true;
    int total = 0, dataSize = 0, service = 0;
    bool extended = false;
    if (!ch.PeekNextServiceBlockInfo(total, dataSize, service, extended))
        return true;
    // A block that does not fit is left at the head of the queue for a later frame.
    if (position + total >= 128 || position + total > limit)
        return true;
    const int start = position;
    int cursor = position + (ch.Get708ServiceNumber() > 6 ? 2 : 1);
    int sum = 0;
    while (cursor + total <= limit)
    {
        // 31 is the most that the five-bit size field of a service block header can state; the
        // other test keeps the data inside a 128-byte packet.
        if (cursor + dataSize > 127 || sum + dataSize > 31)
            break;
        const int n = ch.PopServiceBlockData(packet + cursor);
        cursor += n;
        sum += n;
        if (!ch.PeekNextServiceBlockInfo(total, dataSize, service, extended))
            break;
    }
    // The header comes last because its size is known only now; it fills the bytes skipped at
    // start.
    int next = 0;
    const bool ok = mEncoder->MakeServiceBlockHeader(start, ch.Get708ServiceNumber(), sum, next);
    outPosition = cursor;
    return ok;
}

bool CVRDCaptionTranslator608to708::BuildCaptionChannelPacket(VRDFrameRate frameRate)
{
    mEncoder->ClearCaptionChannelPacket();
    uint8_t* packet = mEncoder->GetCaptionChannelPacketBuffer();
    if (!packet)
        return false;
    // One byte is held back for the closing null block header. At 30 fps the limit is 35: data
    // ending at 35 plus one null header makes 36, and data ending at 34 takes two, so the size
    // stays even and within capacity.
    const int limit = GetCaptionChannelCapacity(frameRate) - 1;
    int position = 1;
    // The first data channel of both fields goes before the second, and captions before text. When
    // space runs out, the later channels wait in their queues.
    static const int kOrder[8] = {0, 2, 1, 3, 4, 6, 5, 7};
    for (int channel : kOrder)
    {
        int next = position;
        if (!AddChannelServiceBlocks(channel, packet, position, limit, next))
        {
            // What was taken from the queues is lost; the packet goes out empty.
            mEncoder->ClearCaptionChannelPacket();
            return true;
        }
        position = next;
    }
    int size = 0;
    if (position > 1)
    {
        mEncoder->MakeNullServiceBlockHeader(position, position);
        if (position % 2 == 1)
            mEncoder->MakeNullServiceBlockHeader(position, position);
        int next = 0;
        mEncoder->MakeCaptionChannelPacketHeader(0, position - 1, next);
        size = position;
    }
    mEncoder->SetCaptionChannelPacketSize(size);
    return true;
}

bool CVRDCaptionTranslator608to708::UpdateServiceInfo()
{
    CVRDCaption708ServiceInfo& info = mEncoder->GetServiceInfo();
    for (int n = 0; n < 64; ++n)
        info.SetServiceActive(n, false);
    if (m608Service)
        info.SetServiceActive(0, true);
    // Slot 0 stands for the 608 pairs, so a channel set to service 0 is not announced.
    for (int i = 0; i < 8; ++i)
        if (mChannels[i]->IsEnabled() && mChannels[i]->Get708ServiceNumber() > 0)
            info.SetServiceActive(mChannels[i]->Get708ServiceNumber(), true);
    return true;
}

void CVRDCaptionTranslator608to708::DumpDisplayScreen()
{
    const CVRDCaptionTranslatorChannel608to708& ch = *mChannels[mDisplayChannel];
    std::cerr << " -------------------------------- " << std::endl;
    for (uint16_t row = 1; row <= 15; ++row)
    {
        std::string line;
        for (uint16_t column = 1; column <= 32; ++column)
        {
            // Rows and columns count from 1. Characters with a printable high byte and an empty
            // low byte are shown; others appear as blanks.
            const Line21CharCode code = ch.GetScreenCharacter(ch.GetDisplayedScreen(), row, column);
            const uint8_t b1 = uint8_t(code >> 8), b2 = uint8_t(code);
            const uint8_t c = b1 >= 0x20 && b1 < 0x80 && b2 == 0 ? b1 : ' ';
            line += char(c);
        }
        std::cerr << "|" << line << "|" << std::endl;
    }
    std::cerr << " -------------------------------- " << std::endl;
}
