/*
 * Unpacks the caption distribution packets (CDPs) carried in SMPTE 334 ancillary data into CEA-608
 * byte pairs, CEA-708 service blocks and service descriptions. A packet is first loaded into mCDP,
 * from words, bytes, an ancillary packet or a video frame; ParseSMPTE334AncPacket then walks its
 * sections. Byte pairs go to one queue per field, while 708 bytes gather in mPacketInfo records,
 * which may stay open from one CDP to the next. Closed records are cut into blocks for the 64
 * entries of mServices, and callers pop pairs and blocks after parsing.
 */
#include "captions/CVRDCaptionDecoder708.h"

#include "captions/CVRDSMPTEAncData.h"
#include "captions/CaptionStaticTables.h"

#include <atomic>
#include <cstring>
#include <new>

namespace
{
std::atomic<unsigned> sDecoderCount{0};
const uint64_t kCDPDumpMask = 0x800000;
const uint64_t kErrorMask = 0x1000000;
// cdp_identifier, length, frame rate, flags, counter (7 bytes) and the
// footer identifier, counter and checksum (4 bytes).
const uint32_t kMinimumCDPLength = 11;
}  // namespace

// Returns false with outRef empty when memory runs out, in the constructor's own allocations too;
// other exceptions reach the caller.
bool CVRDCaptionDecoder708::Create(VRDSharedRef<CVRDCaptionDecoder708>& outRef)
{
    outRef.Release();
    try
    {
        outRef.Reset(new CVRDCaptionDecoder708());
    }
    catch (const std::bad_alloc&)
    {
        outRef.Release();
    }
    return bool(outRef);
}

CVRDCaptionDecoder708::CVRDCaptionDecoder708() : mField1Queue(1), mField2Queue(2)
{
    SetName("CaptionDecoder708-" + std::to_string(++sDecoderCount));
    std::memset(mCDP, 0, sizeof(mCDP));
    std::memset(mCCBytes, 0, sizeof(mCCBytes));
    std::memset(mStatusBlock, 0, sizeof(mStatusBlock));
    std::memset(mPacketInfo, 0, sizeof(mPacketInfo));
    Reset();
}

std::ostream& CVRDCaptionDecoder708::ErrorLog() const
{
    return GetLogStreamForMask(kErrorMask);
}

std::ostream& CVRDCaptionDecoder708::NamedErrorLog() const
{
    std::ostream& s = GetLogStreamForMask(kErrorMask);
    s << "## " << GetName() << ":  ";
    return s;
}

void CVRDCaptionDecoder708::SetLogMask(uint64_t mask)
{
    CVRDCaptionLogConfig::SetLogMask(mask);
    mCurrentServiceInfo.SetLogMask(mask);
    mIncomingServiceInfo.SetLogMask(mask);
    for (auto& s : mServices)
        s.SetLogMask(mask);
}

void CVRDCaptionDecoder708::SetLogStream(std::ostream* stream)
{
    CVRDCaptionLogConfig::SetLogStream(stream);
    mCurrentServiceInfo.SetLogStream(stream);
    mIncomingServiceInfo.SetLogStream(stream);
    for (auto& s : mServices)
        s.SetLogStream(stream);
}

// The display channel and mLastCounter are left as they are. UpdateServiceInfo has to come after
// the table reset, so that the services receive the emptied entries and not the old ones.
void CVRDCaptionDecoder708::Reset()
{
    mField1Queue.Flush();
    mField2Queue.Flush();
    for (int n = 0; n < 64; ++n)
        mServices[n].Reset(n);
    ClearAllCaptionChannelPacketInfo();
    std::memset(mStatusBlock, 0, sizeof(mStatusBlock));
    mCurrentServiceInfo.Reset();
    mIncomingServiceInfo.Reset();
    UpdateServiceInfo();
}

bool CVRDCaptionDecoder708::SetDisplayChannel(uint32_t channel)
{
    if (channel > 8)
        return false;
    mDisplayChannel = channel;
    return true;
}

uint32_t CVRDCaptionDecoder708::GetDisplayChannel() const
{
    return mDisplayChannel;
}

bool CVRDCaptionDecoder708::SetSMPTE334AncData(const uint16_t* words, uint32_t count)
{
    if (!words || count >= 256)
        return false;
    // Ancillary words are 10 bits wide with parity in the top two, so the low 8 bits are the
    // payload byte: 0x296 becomes 0x96.
    for (uint32_t i = 0; i < count; ++i)
        mCDP[i] = uint8_t(words[i] & 0xFF);
    mCDPLength = count;
    return true;
}

bool CVRDCaptionDecoder708::SetSMPTE334AncData(const uint8_t* bytes, uint32_t count)
{
    if (!bytes || count > 255)
        return false;
    // memmove allows bytes to point into mCDP itself, as the pointer from GetSMPTE334AncData does.
    std::memmove(mCDP, bytes, count);
    mCDPLength = count;
    return true;
}

bool CVRDCaptionDecoder708::SetSMPTE334AncData(const CVRDAncPacket& packet)
{
    if (!packet.IsDigital() || !packet.HasLocation() || packet.GetDID() != 0x61 || packet.GetSDID() != 0x01 ||
        packet.GetDataCount() > 255)
        return false;
    std::memcpy(mCDP, packet.GetPayload(), packet.GetDataCount());
    mCDPLength = packet.GetDataCount();
    return true;
}

bool CVRDCaptionDecoder708::GetSMPTE334AncData(const uint8_t*& outData, uint32_t& outLength) const
{
    outData = mCDP;
    outLength = mCDPLength;
    return true;
}

bool CVRDCaptionDecoder708::ParseSMPTE334AncPacket()
{
    bool scratch = false;
    return ParseSMPTE334AncPacket(scratch);
}

// Header and footer are checked before the first section is read, so a CDP rejected there leaves
// queues and packet records as they were. The section parsers share one read position and must run
// in this order; service blocks are handed out only once all three have succeeded.
bool CVRDCaptionDecoder708::ParseSMPTE334AncPacket(bool&)
{
    const uint32_t L = mCDPLength;
    // Too short to hold a header and a footer: neither counter exists.
    if (L < kMinimumCDPLength)
    {
        NamedErrorLog() << "ParseSMPTE334AncPacket:  packet of " << L << " byte(s) is too short -- ignoring frame"
                        << std::endl;
        return false;
    }
    const bool identifierOK = mCDP[0] == 0x96 && mCDP[1] == 0x69;
    // Both counters are big-endian, and the footer is located from the end: in an 11-byte packet
    // the header counter is in bytes 5 and 6 and the footer counter in bytes 8 and 9, just before
    // the checksum in byte 10.
    const uint16_t H = uint16_t((mCDP[5] << 8) | mCDP[6]);
    const uint16_t F = uint16_t((mCDP[L - 3] << 8) | mCDP[L - 2]);
    if (H != F)
    {
        NamedErrorLog() << "ParseSMPTE334AncPacket:  Header and Footer sequence numbers (" << H << ", " << F
                        << ") don't match: " << gByteHexTexts[mCDP[0]] << " " << gByteHexTexts[mCDP[1]] << " :: "
                        << gByteHexTexts[mCDP[L - 3]] << " " << gByteHexTexts[mCDP[L - 2]] << " -- ignoring frame"
                        << std::endl;
        return false;
    }
    if (!identifierOK)
        return false;
    // The cast to 16 bits makes 0 the successor of 65535, so a wrap is not taken for a gap.
    mGap = H != uint16_t(mLastCounter + 1);
    if (mGap)
    {
        // With a CDP lost, an open record may lack bytes, and appending to it would misplace the
        // later block headers. The table being collected may have holes too, while
        // mCurrentServiceInfo stays in use.
        ClearAllCaptionChannelPacketInfo();
        mIncomingServiceInfo.Reset();
        NamedErrorLog() << "ParseSMPTE334AncPacket:  new frame " << H << " is not contiguous with previous frame "
                        << mLastCounter << std::endl;
    }
    uint32_t position = 7;
    if (!ParseSMPTE334TimeCodeSection(position) || !ParseSMPTE334CCDataSection(position) ||
        !ParseSMPTE334ServiceInfoSection(position))
        return false;
    const bool result = ProcessCaptionChannelPackets();
    // A CDP whose sections failed does not get here, so its successor is treated as a gap and
    // starts from cleared records.
    mLastCounter = H;
    return result;
}

bool CVRDCaptionDecoder708::ParseSMPTE334TimeCodeSection(uint32_t& position)
{
    // The optional time code section is its 0x71 identifier plus 4 bytes. The step may land past
    // the end of a short packet, which is why the later sections compare position with the length
    // before reading.
    if (position < mCDPLength && mCDP[position] == 0x71)
        position += 5;
    return true;
}

bool CVRDCaptionDecoder708::ParseSMPTE334CCDataSection(uint32_t& position)
{
    const uint32_t L = mCDPLength;
    // Runs even when no caption data follows: records closed and processed in the previous CDP
    // must go, or ProcessCaptionChannelPackets would deliver their blocks again.
    CompactCaptionChannelPacketInfo();
    if (position >= L || mCDP[position] != 0x72)
    {
        NamedErrorLog() << "ParseSMPTE334CCDataSection: -- no CDP Data??" << std::endl;
        return true;
    }
    ++position;
    if (position >= L)
        return false;
    const uint32_t ccCount = mCDP[position] & 0x1F;
    ++position;
    if (position + 3 * ccCount > L || ccCount == 0)
        return true;
    Clear608CaptionData();
    mCCByteCount = 0;
    for (uint32_t t = 0; t < ccCount; ++t, position += 3)
    {
        const uint8_t marker = mCDP[position];
        const uint8_t d1 = mCDP[position + 1];
        const uint8_t d2 = mCDP[position + 2];
        // Bit 2 marks a triplet as valid. The low two bits give its type: 0 and 1 are 608 pairs
        // for fields 1 and 2, 3 starts a 708 packet and 2 continues it.
        if (!(marker & 0x04))
            continue;
        switch (marker & 3)
        {
        case 0:
            mHeld608.f1_got608CaptionData = true;
            mHeld608.f1_char1 = d1;
            mHeld608.f1_char2 = d2;
            // 0x80 0x80 is a null pair, zeros with odd parity added. It is noted in mHeld608 but
            // not queued, so filler does not delay real captions.
            if (!(d1 == 0x80 && d2 == 0x80))
                mField1Queue.Push608Data(d1, d2, true);
            break;
        case 1:
            mHeld608.f2_got608CaptionData = true;
            mHeld608.f2_char1 = d1;
            mHeld608.f2_char2 = d2;
            if (!(d1 == 0x80 && d2 == 0x80))
                mField2Queue.Push608Data(d1, d2, true);
            break;
        case 3:
        {
            mCCByteCount = 0;
            // The first byte of a 708 packet holds a 2-bit sequence number and a 6-bit size code
            // that counts byte pairs, with 0 standing for 128 bytes. For 0x45 the sequence is 1
            // and the code 5, giving 10 bytes, this header byte included.
            const int code = d1 & 0x3F;
            StartNewCaptionChannelPacketInfo(d1 >> 6, code == 0 ? 128 : 2 * code);
        }
            // The start triplet carries packet data too.
            [[fallthrough]];
        case 2:
            if (mCCByteCount + 2 <= int(sizeof(mCCBytes)))
            {
                mCCBytes[mCCByteCount++] = d1;
                mCCBytes[mCCByteCount++] = d2;
            }
            AddCaptionChannelPacketInfoData(d1);
            AddCaptionChannelPacketInfoData(d2);
            break;
        }
    }
    return true;
}

bool CVRDCaptionDecoder708::ParseSMPTE334ServiceInfoSection(uint32_t& position)
{
    const uint32_t L = mCDPLength;
    if (position >= L || mCDP[position] != 0x73)
        return true;
    ++position;
    if (position >= L)
        return false;
    const uint8_t header = mCDP[position++];
    const uint32_t count = header & 0x0F;
    // Entries take 7 bytes each, and the footer must still follow, so reaching L exactly is
    // refused too.
    if (position + 7 * count >= L)
        return false;
    // A service table can be spread over several CDPs. Bit 0x40 marks its first part and clears
    // the collecting table; bit 0x10 below marks the last, and only then does the result replace
    // the current table, so readers do not see it half filled.
    if (header & 0x40)
    {
        mIncomingServiceInfo.Reset();
        mIncomingServiceInfo.SetChanged((header & 0x20) != 0);
    }
    for (uint32_t e = 0; e < count; ++e, position += 7)
    {
        const uint8_t* p = mCDP + position;
        // Bit 0x40 selects a 5-bit service number, otherwise it has 6 bits, so n is at most 63.
        // The byte 0xC1 gives service 1.
        const int n = (p[0] & 0x40) ? (p[0] & 0x1F) : (p[0] & 0x3F);
        mIncomingServiceInfo.InitServiceEntry(n);
        mIncomingServiceInfo.SetServiceLanguage(n, reinterpret_cast<const char*>(p + 1));
        mIncomingServiceInfo.SetDigitalCC(n, (p[4] & 0x80) != 0);
        mIncomingServiceInfo.SetEasyReader(n, (p[5] & 0x80) != 0);
        mIncomingServiceInfo.SetWideAspect(n, (p[5] & 0x40) != 0);
        mIncomingServiceInfo.SetServiceActive(n, true);
    }
    if (header & 0x10)
    {
        mCurrentServiceInfo.SetServiceInfoBlock(mIncomingServiceInfo.GetServiceInfoBlock());
        UpdateServiceInfo();
    }
    return true;
}

bool CVRDCaptionDecoder708::UpdateServiceInfo()
{
    for (int n = 0; n < 64; ++n)
        mServices[n].SetServiceInfo(mCurrentServiceInfo.GetServiceEntry(n));
    return true;
}

bool CVRDCaptionDecoder708::Clear608CaptionData()
{
    mHeld608.f1_got608CaptionData = false;
    mHeld608.f1_char1 = mHeld608.f1_char2 = 0x80;
    mHeld608.f2_got608CaptionData = false;
    mHeld608.f2_char1 = mHeld608.f2_char2 = 0x80;
    mHeld608.got30to24Data = false;
    mHeld608.char30to24_1 = mHeld608.char30to24_2 = 0x80;
    return true;
}

const CaptionData* CVRDCaptionDecoder708::GetLast608CaptionData() const
{
    return &mHeld608;
}

// Takes one pair from each field queue per call, so several pairs that arrived in one CDP can be
// drawn frame by frame. GetLast608CaptionData instead shows what the parser last noted and removes
// nothing.
CaptionData CVRDCaptionDecoder708::Get608CaptionData()
{
    CaptionData data;
    data.f1_char1 = data.f1_char2 = data.f2_char1 = data.f2_char2 = 0;
    data.char30to24_1 = data.char30to24_2 = 0;
    mField1Queue.Pop608Data(data.f1_char1, data.f1_char2, data.f1_got608CaptionData);
    mField2Queue.Pop608Data(data.f2_char1, data.f2_char2, data.f2_got608CaptionData);
    return data;
}

bool CVRDCaptionDecoder708::Get708CaptionData(const uint8_t*& outData, int& outCount) const
{
    outData = mCCBytes;
    outCount = mCCByteCount;
    return true;
}

const ServiceInfoBlock* CVRDCaptionDecoder708::GetCaptionServiceInfo() const
{
    return mCurrentServiceInfo.GetServiceInfoBlock();
}

bool CVRDCaptionDecoder708::GetNextServiceBlockInfo(uint32_t serviceNumber, int& outTotalSize, int& outBlockSize,
                                                    int& outServiceNumber, bool& outExtended) const
{
    if (serviceNumber > 63)
        return false;
    return mServices[serviceNumber].PeekNextServiceBlockInfo(outTotalSize, outBlockSize, outServiceNumber,
                                                             outExtended);
}

int CVRDCaptionDecoder708::PopServiceBlock(uint32_t serviceNumber, uint8_t* outBuffer)
{
    return serviceNumber > 63 ? 0 : mServices[serviceNumber].PopServiceBlock(outBuffer);
}

int CVRDCaptionDecoder708::PopServiceBlockData(uint32_t serviceNumber, uint8_t* outBuffer)
{
    return serviceNumber > 63 ? 0 : mServices[serviceNumber].PopServiceBlockData(outBuffer);
}

void CVRDCaptionDecoder708::CopyStatusBlock(uint8_t* destination) const
{
    if (destination)
        std::memcpy(destination, mStatusBlock, sizeof(mStatusBlock));
}

void CVRDCaptionDecoder708::ClearAllCaptionChannelPacketInfo()
{
    for (int i = 0; i < kPacketInfoCount; ++i)
        ClearCaptionChannelPacketInfo(i);
    mCurrentIndex = 0;
}

void CVRDCaptionDecoder708::ClearCaptionChannelPacketInfo(int record)
{
    if (record >= 0 && record < kPacketInfoCount)
        std::memset(&mPacketInfo[record], 0, sizeof(CaptionChannelPacketInfo));
}

// Status 0 is a free record, 1 one still filling and 2 a closed one. The search skips the closed
// records at the front: for 2, 2, 1, 0 it returns 2 with outOpen true. When all are closed it
// returns kPacketInfoCount, which is not a valid index.
int CVRDCaptionDecoder708::FindFirstOpenCaptionChannelPacketInfo(int* outIndex, bool* outOpen) const
{
    int index = 0;
    while (index < kPacketInfoCount && mPacketInfo[index].status == 2)
        ++index;
    if (outIndex)
        *outIndex = index;
    if (outOpen)
        *outOpen = index < kPacketInfoCount && mPacketInfo[index].status == 1;
    return index;
}

// Moves a packet that is still filling to record 0 with its bytes, so the next CDP can complete
// it, and wipes the closed ones. For statuses 2, 1, 0 record 1 is copied to 0 and then cleared.
// Without this the fixed array would fill up.
void CVRDCaptionDecoder708::CompactCaptionChannelPacketInfo()
{
    bool open = false;
    const int a = FindFirstOpenCaptionChannelPacketInfo(nullptr, &open);
    if (a < kPacketInfoCount && open)
    {
        if (a > 0)
        {
            mPacketInfo[0] = mPacketInfo[a];
            for (int i = 1; i <= a; ++i)
                ClearCaptionChannelPacketInfo(i);
        }
    }
    else
        for (int i = 0; i < a; ++i)
            ClearCaptionChannelPacketInfo(i);
    mCurrentIndex = 0;
}

// Closing first moves mCurrentIndex past a packet that was still filling, so the new one does not
// overwrite it. That step can use up the last slot, hence the second index check.
void CVRDCaptionDecoder708::StartNewCaptionChannelPacketInfo(int sequenceNumber, int packetSize)
{
    if (mCurrentIndex > kPacketInfoCount - 1)
    {
        ErrorLog() << "StartNewCaptionChannelPacketInfo() - Error: Invalid CaptionChannelPacketInfo index: "
                   << mCurrentIndex << std::endl;
        return;
    }
    CloseCurrentCaptionChannelPacketInfo();
    if (mCurrentIndex == kPacketInfoCount)
    {
        ErrorLog() << "StartNewCaptionChannelPacketInfo() - Error:  We're out of CaptionChannelPacketInfo structs! "
                   << mCurrentIndex << std::endl;
        return;
    }
    CaptionChannelPacketInfo& r = mPacketInfo[mCurrentIndex];
    r.status = 1;
    r.sequenceNumber = sequenceNumber;
    r.packetSize = packetSize;
    r.byteCount = 0;
}

void CVRDCaptionDecoder708::CloseCurrentCaptionChannelPacketInfo()
{
    if (mCurrentIndex > kPacketInfoCount - 1)
    {
        ErrorLog() << "CloseCurrentCaptionChannelPacketInfo() - Error: Invalid CaptionChannelPacketInfo index: "
                   << mCurrentIndex << std::endl;
        return;
    }
    if (mPacketInfo[mCurrentIndex].status != 0)
    {
        mPacketInfo[mCurrentIndex].status = 2;
        ++mCurrentIndex;
    }
}

bool CVRDCaptionDecoder708::AddCaptionChannelPacketInfoData(uint8_t byte)
{
    if (mCurrentIndex > kPacketInfoCount - 1)
    {
        ErrorLog() << "AddCaptionChannelPacketInfoData() - Error: Invalid CaptionChannelPacketInfo index: "
                   << mCurrentIndex << std::endl;
        return false;
    }
    CaptionChannelPacketInfo& r = mPacketInfo[mCurrentIndex];
    if (r.status != 1)
    {
        ErrorLog() << "AddCaptionChannelPacketInfoData() - Error: CaptionChannelPacketInfo[" << mCurrentIndex
                   << "] is not started! (status = " << r.status << ")" << std::endl;
        return false;
    }
    if (r.byteCount > 127)
    {
        ErrorLog() << "AddCaptionChannelPacketInfoData() - Error: CaptionChannelPacketInfo[" << mCurrentIndex
                   << "] is full!" << std::endl;
        return false;
    }
    if (r.byteCount >= r.packetSize)
    {
        ErrorLog() << "AddCaptionChannelPacketInfoData() - Error: CaptionChannelPacketInfo[" << mCurrentIndex
                   << "] has exceeded size " << r.packetSize << std::endl;
        return false;
    }
    r.data[r.byteCount++] = byte;
    // The declared size ends a packet, without waiting for the next start. Later bytes are refused
    // until then, because the index now stands on a free record or past the end.
    if (r.byteCount == r.packetSize)
        CloseCurrentCaptionChannelPacketInfo();
    return true;
}

// The pointer leads into the record itself, which compaction at the next CDP may move or clear.
bool CVRDCaptionDecoder708::GetCaptionChannelPacketInfo(int index, const uint8_t** outData, int* outByteCount) const
{
    if (index < 0 || index > kPacketInfoCount - 1 || !outData || !outByteCount)
        return false;
    *outData = mPacketInfo[index].data;
    *outByteCount = mPacketInfo[index].byteCount;
    return true;
}

bool CVRDCaptionDecoder708::ProcessCaptionChannelPackets()
{
    // Closed records lie at the front without holes, so the loop can stop at the first other
    // status; a packet still filling waits for a later CDP.
    for (int i = 0; i < kPacketInfoCount && mPacketInfo[i].status == 2; ++i)
        ParseCaptionChannelPacket(i);
    return true;
}

bool CVRDCaptionDecoder708::ParseCaptionChannelPacket(int record)
{
    if (record < 0 || record >= kPacketInfoCount)
        return false;
    const CaptionChannelPacketInfo& r = mPacketInfo[record];
    const int size = r.packetSize < 0 ? 0 : (r.packetSize > 128 ? 128 : r.packetSize);
    // Byte 0 is the packet header, already used for sequence and size, so the blocks start at 1.
    int i = 1;
    while (i < size)
    {
        // A block header has the service number in its top 3 bits and the data size in the low 5:
        // 0x25 is service 1 with 5 bytes, so the next header lies 6 bytes on. Service 7 puts the
        // real number in the next byte: 0xE3 0x09 is service 9 with 3 bytes. Service 0 ends the
        // packet.
        const uint8_t b = r.data[i];
        int service = b >> 5;
        const int blockSize = b & 0x1F;
        if (service == 0)
            break;
        int dataStart = i + 1;
        if (service == 7)
        {
            if (dataStart >= size)
                break;
            service = r.data[dataStart] & 0x3F;
            ++dataStart;
        }
        // A block that would run past the packet is dropped whole; i then lands beyond size and
        // ends the loop.
        if (dataStart + blockSize <= size)
            mServices[service].AddServiceBlockData(r.data + dataStart, blockSize);
        i = dataStart + blockSize;
    }
    return true;
}

bool CVRDCaptionDecoder708::FindSMPTE334AncPacketInVideoFrame(const void* frame, VRDVideoFormat videoFormat,
                                                              VRDFrameBufferFormat fbFormat)
{
    bool scratch = false;
    return FindSMPTE334AncPacketInVideoFrame(frame, videoFormat, fbFormat, scratch);
}

// Only loads mCDP, from the luma channel; ParseSMPTE334AncPacket has to be called next to decode
// it. If no packet is found, the CDP already loaded stays.
bool CVRDCaptionDecoder708::FindSMPTE334AncPacketInVideoFrame(const void* frame, VRDVideoFormat videoFormat,
                                                              VRDFrameBufferFormat fbFormat, bool& flag)
{
    flag = false;
    uint16_t words[CVRDSMPTEAncData::kMaxPacketWords];
    int wordCount = 0;
    if (!CVRDSMPTEAncData::FindAnc(0x61, 0x01, frame, CVRDSMPTEAncData::kLumaChannel, videoFormat, fbFormat, words,
                                   &wordCount, CVRDSMPTEAncData::kMaxPacketWords, &flag) ||
        wordCount < 7)
        return false;
    // Seven words are not payload: three of preamble, DID, SDID and data count come first, and a
    // checksum ends the packet. A find of 50 words thus yields 43 bytes, starting at words[6].
    mCDPLength = uint32_t(wordCount - 7);
    for (uint32_t i = 0; i < mCDPLength; ++i)
        mCDP[i] = uint8_t(words[6 + i] & 0xFF);
    if (TestLogMask(kCDPDumpMask, false))
    {
        std::ostream& s = GetLogStream();
        s << "FindSMPTE334AncPacketInVideoFrame:  " << mCDPLength << " byte(s):" << std::endl;
        HexDumpBytes(mCDP, mCDPLength, s, 16, 4, 8, 16, true, 0);
    }
    return true;
}
