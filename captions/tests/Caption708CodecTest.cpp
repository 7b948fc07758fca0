// The 708 decoder's CDP checks and packet bookkeeping, and the encoder's CDP
// layout, builders and service-information cycling.
#include "captions/CVRDAncPacket.h"
#include "captions/CVRDCaptionDecoder708.h"
#include "captions/CVRDCaptionEncoder708.h"
#include "captions/CVRDSMPTEAncData.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace
{
typedef std::vector<uint8_t> Bytes;

// A CDP with the given counter and cc_data triplets (and optional raw
// sections before the footer).
Bytes MakeCDP(uint16_t counter, const Bytes& triplets, const Bytes& extra = Bytes())
{
    // Nine header bytes come first. The last one holds the triplet count in its low five bits, so
    // at most 31 triplets can be announced. With the four footer bytes an empty CDP is 13 bytes
    // long.
    Bytes cdp = {0x96, 0x69, 0, 0x4F, 0x43, uint8_t(counter >> 8), uint8_t(counter), 0x72,
                 uint8_t(0xE0 | (triplets.size() / 3))};
    cdp.insert(cdp.end(), triplets.begin(), triplets.end());
    cdp.insert(cdp.end(), extra.begin(), extra.end());
    cdp.push_back(0x74);
    cdp.push_back(uint8_t(counter >> 8));
    cdp.push_back(uint8_t(counter));
    // The length counts the whole CDP including the checksum, which is not appended yet, hence the
    // + 1.
    cdp[2] = uint8_t(cdp.size() + 1);
    unsigned sum = 0;
    for (uint8_t b : cdp)
        sum += b;
    // The checksum brings the sum of all bytes to 0 modulo 256. If the sum is already a multiple
    // of 256, the cast turns 256 into 0.
    cdp.push_back(uint8_t(256 - sum % 256));
    return cdp;
}

bool Parse(CVRDCaptionDecoder708& d, const Bytes& cdp)
{
    // Loading and parsing are separate steps, and the && keeps a refused packet from being
    // followed by a parse of whatever was loaded before.
    return d.SetSMPTE334AncData(cdp.data(), uint32_t(cdp.size())) && d.ParseSMPTE334AncPacket();
}

Bytes CDPOf(const CVRDCaptionEncoder708& e)
{
    // Gives the encoder's CDP as bytes by skipping the six header words and the final checksum
    // word of the ancillary packet. The cast drops the parity bits of the rest.
    Bytes cdp;
    for (int i = 6; i < e.GetSMPTE334AncPacketWordCount() - 1; ++i)
        cdp.push_back(uint8_t(e.GetSMPTE334AncPacketWords()[i]));
    return cdp;
}
}  // namespace

TEST(CaptionDecoder708, CounterChecksAndShortPackets)
{
    VRDSharedRef<CVRDCaptionDecoder708> d;
    ASSERT_TRUE(CVRDCaptionDecoder708::Create(d));
    std::ostringstream log;
    d->SetLogStream(&log);
    d->SetLogMask(0x1000000);
    // A new decoder starts with 32768 as its previous counter, so a first CDP numbered 0 parses
    // but is flagged as a gap.
    EXPECT_TRUE(Parse(*d, MakeCDP(0, {0xFC, 0x94, 0x20})));
    EXPECT_TRUE(d->GetGapFlag());
    EXPECT_NE(log.str().find(":  ParseSMPTE334AncPacket:  new frame 0 is not contiguous with previous frame 32768\n"),
              std::string::npos)
        << log.str();
    EXPECT_TRUE(Parse(*d, MakeCDP(0xFFFF, {})));
    // The counter has 16 bits, so 0x0000 directly after 0xFFFF is contiguous and clears the gap
    // flag.
    EXPECT_TRUE(Parse(*d, MakeCDP(0x0000, {})));
    EXPECT_FALSE(d->GetGapFlag());
    // Footer counter differs: refused with the counters and bytes named.
    Bytes bad = MakeCDP(5, {});
    // This is the low byte of the footer counter, the last byte before the checksum. The log is
    // emptied first so that only the message for this CDP is searched.
    bad[bad.size() - 2] = 6;
    log.str("");
    EXPECT_FALSE(Parse(*d, bad));
    EXPECT_NE(log.str().find("Header and Footer sequence numbers (5, 6) don't match: 96 69 :: 00 06 -- ignoring frame"),
              std::string::npos)
        << log.str();
    // Wrong identifier.
    Bytes wrong = MakeCDP(1, {});
    wrong[1] = 0x68;
    EXPECT_FALSE(Parse(*d, wrong));
    // Packets too short for a header and a footer are refused before the
    // counters are read.
    for (uint32_t length = 0; length < 11; ++length)
    {
        Bytes tiny(length, 0x96);
        EXPECT_FALSE(Parse(*d, tiny)) << length;
    }
    // The limit of 255 is the largest value of the one-byte data count, and it holds for the byte
    // form and the word form alike.
    EXPECT_FALSE(d->SetSMPTE334AncData(Bytes(256, 0).data(), 256));
    EXPECT_TRUE(d->SetSMPTE334AncData(Bytes(255, 0).data(), 255));
    uint16_t words[256] = {};
    EXPECT_FALSE(d->SetSMPTE334AncData(words, 256));
    EXPECT_TRUE(d->SetSMPTE334AncData(words, 255));
}

TEST(CaptionDecoder708, Queues608PairsPerField)
{
    VRDSharedRef<CVRDCaptionDecoder708> d;
    ASSERT_TRUE(CVRDCaptionDecoder708::Create(d));
    // 0xFC and 0xFD mark valid pairs for field 1 and field 2. 0xF8 is a field 1 pair marked not
    // valid, so its bytes 0x11 and 0x22 must not show up.
    ASSERT_TRUE(Parse(*d, MakeCDP(1, {0xFC, 0x80, 0x80, 0xFD, 0xC1, 0xC2, 0xF8, 0x11, 0x22})));
    const CaptionData* held = d->GetLast608CaptionData();
    EXPECT_TRUE(held->f1_got608CaptionData);
    EXPECT_EQ(held->f1_char1, 0x80);
    CaptionData got = d->Get608CaptionData();
    // The field 1 pair consists of nulls. The last received data still reports it as received, but
    // the queue delivers nothing for that field. The field 2 pair is delivered once, and the next
    // call finds it gone.
    EXPECT_FALSE(got.f1_got608CaptionData);
    EXPECT_EQ(got.f1_char1, 0x80);
    EXPECT_TRUE(got.f2_got608CaptionData);
    EXPECT_EQ(got.f2_char1, 0xC1);
    EXPECT_EQ(got.f2_char2, 0xC2);
    EXPECT_EQ(got.char30to24_1, 0);
    got = d->Get608CaptionData();
    EXPECT_FALSE(got.f2_got608CaptionData);
}

TEST(CaptionDecoder708, CaptionChannelPacketsAndServices)
{
    VRDSharedRef<CVRDCaptionDecoder708> d;
    ASSERT_TRUE(CVRDCaptionDecoder708::Create(d));
    // Code 2: a 4-byte packet closed after the start and one data triplet;
    // its service-7 block with extended byte 0x2A goes to service 42.
    ASSERT_TRUE(Parse(*d, MakeCDP(1, {0xFF, 0x02, 0xE1, 0xFE, 0x2A, 0x41})));
    uint8_t data[40];
    EXPECT_EQ(d->PopServiceBlockData(42, data), 1);
    EXPECT_EQ(data[0], 0x41);
    const uint8_t* bytes = nullptr;
    int count = 0;
    d->Get708CaptionData(bytes, count);
    EXPECT_EQ(count, 4);
    // A packet spanning two CDPs (size code 3: 6 bytes).
    ASSERT_TRUE(Parse(*d, MakeCDP(2, {0xFF, 0x43, 0x24, 0xFE, 0x41, 0x42})));
    // Only 4 of the 6 bytes have arrived, so no service block is released yet. The next CDP must
    // carry the following counter for the packet to be completed.
    EXPECT_EQ(d->PopServiceBlockData(1, data), 0);
    ASSERT_TRUE(Parse(*d, MakeCDP(3, {0xFE, 0x43, 0x44})));
    std::string text;
    int n;
    // One pop need not return all the waiting text, so it is repeated until it gives nothing more.
    while ((n = d->PopServiceBlockData(1, data)) > 0)
        text.append(reinterpret_cast<char*>(data), size_t(n));
    EXPECT_EQ(text, "ABCD");
    // A gap drops the open packet.
    ASSERT_TRUE(Parse(*d, MakeCDP(4, {0xFF, 0x43, 0x24, 0xFE, 0x41, 0x42})));
    // The counter jumps from 4 to 9. The bytes 0x43 and 0x44 would otherwise complete the packet
    // and deliver text across the gap.
    ASSERT_TRUE(Parse(*d, MakeCDP(9, {0xFE, 0x43, 0x44})));
    EXPECT_EQ(d->PopServiceBlockData(1, data), 0);
    bool extended = false;
    // 63 is the highest service number. The variable n merely fills the output arguments, whose
    // values do not matter here.
    EXPECT_FALSE(d->GetNextServiceBlockInfo(64, n, n, n, extended));
    EXPECT_EQ(d->PopServiceBlockData(64, data), 0);
}

TEST(CaptionDecoder708, ServiceInformationSection)
{
    VRDSharedRef<CVRDCaptionDecoder708> d;
    ASSERT_TRUE(CVRDCaptionDecoder708::Create(d));
    // The low half of 0xF2 announces two entries of 7 bytes. The low five bits of 0xE3 and 0xC5
    // give services 3 and 5, and a three-letter language follows. Bit 7 of the next byte means
    // digital captions, and bits 7 and 6 of the byte after it mean easy reader and wide aspect.
    const Bytes section = {0x73, 0xF2, 0xE3, 'f', 'r', 'a', 0xC3, 0xBF, 0xFF,
                           0xC5, 's', 'p', 'a', 0x7E, 0x7F, 0xFF};
    ASSERT_TRUE(Parse(*d, MakeCDP(1, {0xFA, 0, 0}, section)));
    const ServiceInfoBlock* info = d->GetCaptionServiceInfo();
    EXPECT_TRUE(info->entries[3].active);
    EXPECT_EQ(std::string(info->entries[3].language, 3), "fra");
    EXPECT_TRUE(info->entries[3].digitalCC);
    EXPECT_TRUE(info->entries[3].EasyReader);
    EXPECT_FALSE(info->entries[3].WideAspect);
    EXPECT_TRUE(info->entries[5].active);
    EXPECT_FALSE(info->entries[5].digitalCC);
    EXPECT_TRUE(info->entries[5].WideAspect);
    // Announcing two entries where the CDP has no room for them fails.
    const Bytes shortSection = {0x73, 0xF2, 0xE3, 'f', 'r', 'a', 0xC3, 0xBF};
    EXPECT_FALSE(Parse(*d, MakeCDP(2, {0xFA, 0, 0}, shortSection)));
}

TEST(CaptionDecoder708, AcceptsOnlyLocatedDigitalCDPPackets)
{
    VRDSharedRef<CVRDCaptionDecoder708> d;
    ASSERT_TRUE(CVRDCaptionDecoder708::Create(d));
    const Bytes cdp = MakeCDP(1, {0xFC, 0xC1, 0xC2});
    CVRDAncPacket packet;
    packet.SetPayload(cdp.data(), uint32_t(cdp.size()));
    packet.SetDIDAndSDID(0x61, 0x01);
    EXPECT_FALSE(d->SetSMPTE334AncData(packet));  // analog, no location
    packet.SetDigitalFlag(true);
    EXPECT_FALSE(d->SetSMPTE334AncData(packet));
    // Setting a line number is what gives the packet a location. With the digital flag already on,
    // the same bytes are now accepted.
    packet.SetLineNumber(9);
    ASSERT_TRUE(d->SetSMPTE334AncData(packet));
    EXPECT_TRUE(d->ParseSMPTE334AncPacket());
    // The payload is still a good CDP, but the packet's identifiers no longer say so, and that
    // alone is enough to refuse it.
    packet.SetDIDAndSDID(0x61, 0x02);
    EXPECT_FALSE(d->SetSMPTE334AncData(packet));
}

TEST(CaptionEncoder708, EmptyPacketAt2997MatchesTheLayout)
{
    VRDSharedRef<CVRDCaptionEncoder708> e;
    ASSERT_TRUE(CVRDCaptionEncoder708::Create(e));
    ASSERT_TRUE(e->MakeSMPTE334AncPacket(VRD_FRAMERATE_2997, 1));
    const uint16_t* w = e->GetSMPTE334AncPacketWords();
    // 20 triplets make a CDP of 9 + 20 * 3 + 4 = 73 bytes, with six header words before it and one
    // checksum word after it.
    ASSERT_EQ(e->GetSMPTE334AncPacketWordCount(), 6 + 73 + 1);
    EXPECT_EQ(w[0], 0x000);
    EXPECT_EQ(w[1], 0x3FF);
    EXPECT_EQ(w[2], 0x3FF);
    EXPECT_EQ(w[3], 0x161);
    EXPECT_EQ(w[4], 0x101);
    EXPECT_EQ(w[5] & 0xFF, 73);
    const Bytes cdp = CDPOf(*e);
    EXPECT_EQ(cdp[2], 0x49);
    EXPECT_EQ(cdp[3], 0x4F);
    EXPECT_EQ(cdp[4], 0x43);
    EXPECT_EQ(cdp[8], 0xE0 | 20);
    EXPECT_EQ(cdp[9], 0xF8);  // field 1, not valid
    EXPECT_EQ(cdp[12], 0xF9);
    // Nothing was given to send, so the 18 triplets after the two 608 ones are padding marked not
    // valid.
    for (int t = 2; t < 20; ++t)
        EXPECT_EQ(cdp[size_t(9 + 3 * t)], 0xFA);
    unsigned sum = 0;
    for (uint8_t b : cdp)
        sum += b;
    EXPECT_EQ(sum % 256, 0u);
    EXPECT_FALSE(CVRDSMPTEAncData::AncParityOrChecksumFailed(w, 1, e->GetSMPTE334AncPacketWordCount()));
    // The counter advances with every CDP.
    e->MakeSMPTE334AncPacket(VRD_FRAMERATE_2997, 1);
    // The first CDP had counter 0. Index 6 is the low byte of the counter.
    EXPECT_EQ(CDPOf(*e)[6], 1);
}

TEST(CaptionEncoder708, FrameRatesChooseThe608Triplets)
{
    struct Case
    {
        VRDFrameRate rate;
        int code, ccCount;
        Bytes markers;  // first triplet markers
    };
    // The triplet count times the nominal frame rate is 600 per second in these cases, for example
    // 25 * 24 and 10 * 60. At 25 and 50 frames there are no 608 triplets, so padding comes first.
    // At 59.94 a CDP carries a single one, here for field 2.
    const Case cases[] = {
        {VRD_FRAMERATE_2500, 3, 24, {0xFA}},
        {VRD_FRAMERATE_2398, 1, 25, {0xFC, 0xFD, 0xF8}},
        {VRD_FRAMERATE_5994, 7, 10, {0xFD}},
        {VRD_FRAMERATE_5000, 6, 12, {0xFA}},
    };
    for (const Case& c : cases)
    {
        VRDSharedRef<CVRDCaptionEncoder708> e;
        ASSERT_TRUE(CVRDCaptionEncoder708::Create(e));
        CaptionData data(0x94, 0x20, 0x15, 0x2C);
        e->Set608CaptionData(data);
        ASSERT_TRUE(e->MakeSMPTE334AncPacket(c.rate, 2));
        const Bytes cdp = CDPOf(*e);
        EXPECT_EQ(cdp[3] >> 4, c.code);
        EXPECT_EQ(cdp[8] & 0x1F, c.ccCount);
        for (size_t i = 0; i < c.markers.size(); ++i)
            EXPECT_EQ(cdp[9 + 3 * i], c.markers[i]) << int(c.rate) << " " << i;
    }
    // Starting from -1 shows that an unsupported rate sets the three outputs to 0 and does not
    // leave them untouched.
    int code = -1, count = -1, triplets = -1;
    EXPECT_FALSE(CVRDCaptionEncoder708::GetCDPFrameRateInfo(VRD_FRAMERATE_4800, code, count, triplets));
    EXPECT_EQ(code + count + triplets, 0);
}

TEST(CaptionEncoder708, PacketBytesThatDoNotFitGoOutInTheNextCDP)
{
    VRDSharedRef<CVRDCaptionEncoder708> e;
    VRDSharedRef<CVRDCaptionDecoder708> d;
    ASSERT_TRUE(CVRDCaptionEncoder708::Create(e));
    ASSERT_TRUE(CVRDCaptionDecoder708::Create(d));
    // A 40-byte packet (one block of 38 characters would not fit a block;
    // use two blocks of service 1) at 29.97: 36 bytes now, 4 next time.
    Bytes packet = {0x14, 0x3F};
    for (int i = 0; i < 31; ++i)
        packet.push_back(uint8_t('a' + i % 26));
    packet.push_back(0x25);
    for (int i = 0; i < 5; ++i)
        packet.push_back(uint8_t('A' + i));
    packet.push_back(0x00);
    ASSERT_EQ(packet.size(), 40u);
    ASSERT_TRUE(e->SetCaptionChannelPacket(packet.data(), 40));
    ASSERT_TRUE(e->MakeSMPTE334AncPacket(VRD_FRAMERATE_2997, 1));
    Bytes cdp = CDPOf(*e);
    EXPECT_EQ(cdp[15], 0xFF);  // packet start after the two 608 triplets
    // Two of the 20 triplets are taken by 608 data, so 18 * 2 = 36 packet bytes fit. The other 4
    // wait as two triplets.
    EXPECT_EQ(e->GetPendingTripletCount(), 2);
    ASSERT_TRUE(Parse(*d, cdp));
    // Clearing the packet keeps it from being sent a second time. The waiting triplets are not
    // affected and go out in the next CDP.
    e->ClearCaptionChannelPacket();
    ASSERT_TRUE(e->MakeSMPTE334AncPacket(VRD_FRAMERATE_2997, 1));
    cdp = CDPOf(*e);
    EXPECT_EQ(cdp[15], 0xFE);  // continuation
    EXPECT_EQ(e->GetPendingTripletCount(), 0);
    ASSERT_TRUE(Parse(*d, cdp));
    std::string text;
    uint8_t data[40];
    int n;
    while ((n = d->PopServiceBlockData(1, data)) > 0)
        text.append(reinterpret_cast<char*>(data), size_t(n));
    // Both blocks arrive whole, 31 + 5 characters, although the second was split between the two
    // CDPs.
    EXPECT_EQ(text.size(), 36u);
    EXPECT_EQ(text.substr(31), "ABCDE");
}

TEST(CaptionEncoder708, BuildersAndTheirRefusals)
{
    VRDSharedRef<CVRDCaptionEncoder708> e;
    ASSERT_TRUE(CVRDCaptionEncoder708::Create(e));
    std::ostringstream log;
    e->SetLogStream(&log);
    e->SetLogMask(0x10000000);
    // The pointer is fetched once, and the builders below write into the buffer it points to.
    const uint8_t* p = e->GetCaptionChannelPacket();
    int next = 0;
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(e->MakeCaptionChannelPacketHeader(0, 128, next));
        // A size of 128 is coded as 0 in the low six bits, which leaves the sequence number
        // visible in the top two. It has two bits, so the fifth header starts again at 0.
        EXPECT_EQ(p[0], uint8_t((i % 4) << 6));
    }
    EXPECT_FALSE(e->MakeCaptionChannelPacketHeader(0, 129, next));
    EXPECT_NE(log.str().find("MakeCaptionChannelPacketHeader() ERROR - packetSize 129 out of range"), std::string::npos);
    // The three service bits can only hold 7 as the sign of an extended number, so service 7 takes
    // two bytes: 7 << 5 | 3 = 0xE3 and then 0x07. The next free index moves from 3 to 5.
    EXPECT_TRUE(e->MakeServiceBlockHeader(3, 7, 3, next));
    EXPECT_EQ(p[3], 0xE3);
    EXPECT_EQ(p[4], 0x07);
    EXPECT_EQ(next, 5);
    EXPECT_FALSE(e->MakeServiceBlockHeader(3, 0, 3));
    EXPECT_NE(log.str().find("MakeServiceBlockHeader() ERROR - Service Number 0 not allowed"), std::string::npos);
    EXPECT_FALSE(e->MakeServiceBlockHeader(3, 1, 32));
    SetPenLocationParams location{15, 0};
    // A refused command must leave the index as it was, so that the caller can go on building at
    // the same place. Rows run from 0 to 14.
    next = 7;
    EXPECT_FALSE(e->MakeSetPenLocationCommand(10, location, next));
    EXPECT_EQ(next, 7);
    EXPECT_NE(log.str().find("MakeSetPenLocationCommand() ERROR - one or more parameters out of range (row = 15, "
                             "column = 0)"),
              std::string::npos);
    EXPECT_FALSE(e->MakeResetCommand(256, next));
    EXPECT_NE(log.str().find("MakeResetCommand() ERROR - index 256 out of range"), std::string::npos);
    // The command takes two bytes. Index 255 itself is still allowed, but the second byte would
    // fall beyond it.
    EXPECT_FALSE(e->MakeDelayCommand(255, 1, next));
    DefineWindowParams d{};
    d.rowCount = 17;
    d.colCount = 32;
    EXPECT_FALSE(e->MakeDefineWindowCommand(0, 0, d, next));
    EXPECT_NE(log.str().find("   rowCount = 17, colCount = 32, windowStyleID = 0, penStyleID = 0"), std::string::npos);
    EXPECT_FALSE(e->MakeSetCurrentWindowCommand(0, 8, next));
    // Data handed in for one packet: at most 255 bytes.
    const Bytes big(256, 0x11);
    const uint16_t* words = nullptr;
    int count = -1;
    EXPECT_FALSE(e->MakeSMPTE334AncPacketFromData(big.data(), 256, words, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(e->MakeSMPTE334AncPacketFromData(big.data(), 255, words, count));
    // 6 header words + 255 data words + 1 checksum word.
    EXPECT_EQ(count, 262);
    EXPECT_EQ(words[5] & 0xFF, 255);
    EXPECT_FALSE(CVRDSMPTEAncData::AncParityOrChecksumFailed(words, 1, count));
    EXPECT_FALSE(e->SetCaptionChannelPacket(big.data(), 256));
}

TEST(CaptionEncoder708, ServiceInformationCyclesFifteenAtATime)
{
    VRDSharedRef<CVRDCaptionEncoder708> e;
    VRDSharedRef<CVRDCaptionDecoder708> d;
    ASSERT_TRUE(CVRDCaptionEncoder708::Create(e));
    ASSERT_TRUE(CVRDCaptionDecoder708::Create(d));
    for (int s = 1; s <= 20; ++s)
        e->SetServiceActive(s, true);
    const struct
    {
        int entries;
        bool start, complete;
        int first;
    } expected[] = {{15, true, false, 1}, {5, false, true, 16}, {15, true, false, 1}};
    // Of 20 active services a CDP announces at most 15, so a round takes two CDPs. The first
    // carries the start flag and the second the complete flag, and then the cycle begins again.
    for (const auto& x : expected)
    {
        ASSERT_TRUE(e->MakeSMPTE334AncPacket(VRD_FRAMERATE_2997, 1));
        const Bytes cdp = CDPOf(*e);
        // The section follows the 9 header bytes and 20 triplets, at offset 69.
        const size_t at = 9 + 3 * 20;
        ASSERT_EQ(cdp[at], 0x73);
        const uint8_t header = cdp[at + 1];
        EXPECT_EQ(header & 0x0F, x.entries);
        EXPECT_EQ((header & 0x40) != 0, x.start);
        EXPECT_EQ((header & 0x10) != 0, x.complete);
        EXPECT_EQ(cdp[at + 2] & 0x1F, x.first);
        // The section's three state bits 0x70 are repeated two places lower in the CDP's flag
        // byte, so start 0x40 appears there as 0x10 and complete 0x10 as 0x04.
        EXPECT_EQ(cdp[4], 0x43 | 0x20 | ((header >> 2) & 0x1C));
        EXPECT_EQ(cdp[2], cdp.size());
        ASSERT_TRUE(Parse(*d, cdp));
    }
    // The decoder's current information took the announced set once complete.
    const ServiceInfoBlock* info = d->GetCaptionServiceInfo();
    // The third CDP has already begun a new round with only 15 services, yet all 20 are still
    // reported. Numbers 0 and 21 guard the two ends of the range.
    for (int s = 0; s <= 21; ++s)
        EXPECT_EQ(info->entries[s].active, s >= 1 && s <= 20) << s;
}
