// The card's raw ancillary packet and its list, the ancillary data packet
// family with its list and factory, and SMPTE 291 packets in VANC lines.
#include "captions/CVRDAncPacket.h"
#include "captions/CVRDAncPacketList.h"
#include "captions/CVRDCaptionLogConfig.h"
#include "captions/CVRDSMPTEAncData.h"
#include "captions/Line21Types.h"
#include "captions/ZAVAncillaryData.h"
#include "captions/ZAVAncillaryDataFactory.h"
#include "captions/ZAVAncillaryData_Cea608_Line21.h"
#include "captions/ZAVAncillaryData_Cea608_Vanc.h"
#include "captions/ZAVAncillaryData_Cea708.h"
#include "captions/ZAVAncillaryList.h"

#include "sdk/include/VRDRingflowTransferMsg.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace
{
typedef std::vector<uint8_t> Bytes;

// Lays out a raw packet as start byte, flags with line bits 7 to 10, line bits 0 to 6, DID, SID,
// DC, payload and checksum, so it is 7 bytes longer than its payload. The checksum is stored as
// passed and not computed, and the DC byte only holds payload sizes up to 255.
Bytes RawPacket(uint8_t flags, uint16_t line, uint8_t did, uint8_t sid, const Bytes& payload, uint8_t checksum = 0)
{
    Bytes raw = {0xFF, uint8_t(flags | ((line >> 7) & 0x0F)), uint8_t(line & 0x7F), did, sid, uint8_t(payload.size())};
    raw.insert(raw.end(), payload.begin(), payload.end());
    raw.push_back(checksum);
    return raw;
}
}  // namespace

TEST(CVRDAncPacket, RawFormAndPrint)
{
    // The second byte has bit 7 clear, so the packet reports no location although its line byte
    // 0x15 still reads as 21. The list below walks such a packet successfully but does not keep
    // it.
    const Bytes raw = {0xFF, 0x00, 0x15, 0x61, 0x01, 0x03, 0x96, 0x69, 0x49, 0x00};
    uint32_t size = 0;
    CVRDAncPacket p(raw.data(), uint32_t(raw.size()), &size, 0);
    EXPECT_EQ(size, 10u);
    EXPECT_FALSE(p.HasLocation());
    EXPECT_TRUE(p.IsDigital());
    EXPECT_EQ(p.GetLineNumber(), 21);
    CVRDAncPacketList list;
    EXPECT_TRUE(list.ParseRawBuffer(raw.data(), uint32_t(raw.size()), true));
    EXPECT_EQ(list.GetPacketCount(), 0u);
    Bytes located = raw;
    // Setting bit 7 is the only change to the bytes, and now the same packet is kept.
    located[1] = 0x80;
    EXPECT_TRUE(list.ParseRawBuffer(located.data(), uint32_t(located.size()), true));
    ASSERT_EQ(list.GetPacketCount(), 1u);
    std::ostringstream out;
    list.GetPacket(0).Print(out, "> ");
    EXPECT_EQ(out.str(), "> F1Pkt0|Dig|C|V|LN:0021|DID:0x61|SID:0x01|SMPTE-334 HD|DC:003|CS:000|966949\n");
    // With DID and SID swapped there is no name. The result is 12 blanks, as wide as "SMPTE-334
    // HD", so printed columns stay aligned.
    EXPECT_EQ(CVRDAncPacket::GetAncPacketName(0x60, 0x61), std::string(12, ' '));
    // A DC of 0 is not read and stops the walk.
    const Bytes empty = {0xFF, 0x80, 0x15, 0x61, 0x01, 0x00, 0x00};
    CVRDAncPacket none(empty.data(), 7, &size, 0);
    EXPECT_EQ(size, 0u);
    // Three payload bytes need 7 + 3 = 10 bytes in raw form, so a 9-byte buffer is refused. A
    // payload of 256 is refused as well, because the count travels in one byte, while a size of 0
    // is accepted and empties the packet.
    EXPECT_FALSE(p.WriteRawPacket(Bytes(9).data(), 9));
    EXPECT_FALSE(p.SetPayload(Bytes(256).data(), 256));
    EXPECT_TRUE(p.SetPayload(raw.data(), 0));
    EXPECT_EQ(p.GetDataCount(), 0u);
    EXPECT_EQ(p.GetChecksum(), 0);
    // The DC word 0x205 carries a count of 5 below its two parity bits, so a whole packet is 6
    // header words + 5 data words + 1 checksum = 12. Offering only 7 words is refused.
    uint16_t words[12] = {0, 0x3FF, 0x3FF, 0x161, 0x101, 0x205};
    EXPECT_FALSE(p.SetFromWords(words, 7, true, 9));
    EXPECT_TRUE(p.SetFromWords(words, 12, true, 9));
}

TEST(CVRDAncPacketList, MovesPacketsThroughATransferRecord)
{
    CVRDAncPacketList list;
    CVRDAncPacket a, b;
    const Bytes payload = {1, 2, 3};
    a.SetPayload(payload.data(), 3);
    a.SetDIDAndSDID(0x61, 0x02).SetDigitalFlag(true).SetLineNumber(9).SetField1();
    b.SetPayload(payload.data(), 3);
    b.SetDIDAndSDID(0x41, 0x01).SetDigitalFlag(true).SetLineNumber(572);
    list.AddPacket(a);
    list.AddPacket(b);
    // With true the size counts whole raw packets, 2 * (7 + 3) = 20. With false it counts payload
    // bytes only, 2 * 3 = 6.
    EXPECT_EQ(list.GetTotalSize(true), 20u);
    EXPECT_EQ(list.GetTotalSize(false), 6u);
    // The second buffer has exactly the 10 bytes its one packet needs, so any extra byte written
    // for field 2 would not fit.
    Bytes f1(64, 0), f2(10, 0);
    VRDRingflowTransferMsg xfer;
    xfer.SetAncBuffers(f1.data(), uint32_t(f1.size()), f2.data(), uint32_t(f2.size()));
    ASSERT_TRUE(list.WriteToTransfer(xfer));
    // Reading back goes by the sizes in the transfer's status, not by the buffer sizes alone, so
    // the test fills them in by hand between writing and reading.
    xfer.status.ancField1Size = 10;
    xfer.status.ancField2Size = 10;
    CVRDAncPacketList back;
    // With false the field 2 buffer is read. The packet with DID 0x41 is therefore found and the
    // field 1 packet with DID 0x61 is not.
    ASSERT_TRUE(back.ReadFromTransfer(xfer, false));
    CVRDAncPacket found;
    EXPECT_TRUE(back.FindPacket(0x41, 0x01, found));
    EXPECT_EQ(found.GetLineNumber(), 572);
    EXPECT_FALSE(back.FindPacket(0x61, 0x02, found));
    // A reported size beyond the host buffer is not read past it.
    xfer.status.ancField2Size = 5000;
    EXPECT_TRUE(back.ReadFromTransfer(xfer, false));
    // One byte less than the field 2 packet needs makes the whole write report failure, although
    // field 1 still has plenty of room.
    Bytes tiny(9, 0);
    xfer.SetAncBuffers(f1.data(), uint32_t(f1.size()), tiny.data(), uint32_t(tiny.size()));
    EXPECT_FALSE(list.WriteToTransfer(xfer));
}

TEST(ZAVAncillaryData, RawSizesAndTransmitForms)
{
    ZAVAncillaryData digital;
    Bytes big(300);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i);
    // The payload itself may exceed one packet: 300 bytes are stored with status 2, the value
    // these calls return on success. The limit of 255 is applied only when a raw size or raw data
    // is asked for.
    ASSERT_EQ(digital.SetPayloadData(big.data(), 300), 2);
    // More than 255 data bytes do not fit one packet: refused, not cut.
    uint32_t size = 1;
    // The outputs start at 1 here and below, so reading 0 afterwards proves that a refused call
    // still writes them.
    EXPECT_EQ(digital.GetRawPacketSize(size), -4);
    EXPECT_EQ(size, 0u);
    Bytes out(400);
    uint32_t written = 1;
    EXPECT_EQ(digital.GenerateTransmitData(out.data(), 400, written), -4);
    EXPECT_EQ(written, 0u);
    ZAVAncillaryList tooLong;
    // The list owns and destroys its packets, so it is given a heap copy. The packet on the stack
    // must not be put in directly.
    tooLong.GetPacketList().push_back(digital.Clone());
    uint32_t s1 = 0, s2 = 0;
    EXPECT_EQ(tooLong.GetTransmitDataSize(true, 264, s1, s2), -4);
    EXPECT_EQ(tooLong.GetTransmitData(true, 264, out.data(), 400, nullptr, 0), -4);
    ASSERT_EQ(digital.SetPayloadData(big.data(), 255), 2);
    // 262 is the largest digital packet: 6 bytes before the payload, 255 payload bytes and the
    // checksum. The DC is therefore at index 5 and the checksum at 6 + 255 = 261.
    ASSERT_EQ(digital.GenerateTransmitData(out.data(), 262, written), 2);
    EXPECT_EQ(written, 262u);
    EXPECT_EQ(out[5], 255);
    EXPECT_EQ(out[261], digital.CalculateChecksum());
    struct Case
    {
        uint32_t dc, raw;
    };
    // Analog data is cut into chunks of at most 255 bytes, with 7 bytes added per chunk. 720
    // samples become 255 + 255 + 210, giving 720 + 3 * 7 = 741, and an empty packet needs no bytes
    // at all.
    for (const Case& c : {Case{255, 262}, Case{510, 524}, Case{720, 741}, Case{0, 0}})
    {
        ZAVAncillaryData analog;
        analog.SetDataCoding(ZAVAncDataCoding::Analog);
        if (c.dc)
            analog.SetPayloadData(Bytes(c.dc, 7).data(), c.dc);
        analog.GetRawPacketSize(size);
        EXPECT_EQ(size, c.raw);
    }
    ZAVAncillaryData analog;
    analog.SetDataCoding(ZAVAncDataCoding::Analog);
    // An analog packet without payload has no chunk to write, so generating it fails even though
    // the buffer is large enough.
    EXPECT_EQ(analog.GenerateTransmitData(out.data(), 262, written), -2);
    // Line 284 travels as flag bits 2 and line byte 0x1C.
    ZAVAncillaryData located;
    // The arguments are link, channel, space and line. 284 is 2 * 128 + 28, which puts 2 in the
    // low flag bits and 28 in the line byte. Channel 1 adds 0x20, and 0x80 marks the location as
    // present.
    located.SetDataLocation(0, 1, 0, 284);
    located.SetPayloadData(big.data(), 3);
    ASSERT_EQ(located.GenerateTransmitData(out.data(), 10, written), 2);
    EXPECT_EQ(out[1], 0x80 | 0x20 | 2);
    EXPECT_EQ(out[2], 0x1C);
    ZAVAncillaryData p;
    p.SetDID(0x61);
    p.SetSID(0x01);
    const Bytes cdp = {0x10, 0x20, 0x30};
    p.SetPayloadData(cdp.data(), 3);
    // The sum covers DID, SID and DC as well as the payload: 0x61 + 0x01 + 0x03 + 0x60 = 0xC5.
    EXPECT_EQ(p.CalculateChecksum(), 0xC5);
    // A coding outside the enumeration is refused and the previous coding stays in force.
    EXPECT_EQ(p.SetDataCoding(ZAVAncDataCoding(2)), -4);
    EXPECT_EQ(p.GetDataCoding(), ZAVAncDataCoding::Digital);
    // Link 2 does not make the call fail. The link reads back as 0 while the line number of the
    // same call is taken.
    EXPECT_EQ(p.SetDataLocation(2, 0, 0, 9), 2);
    EXPECT_EQ(p.GetLocationVideoLink(), 0);
    EXPECT_EQ(p.GetLocationDataChannel(), 0);
    EXPECT_EQ(p.GetLocationLineNumber(), 9);
    // Assigning a packet without payload leaves no stale payload behind.
    ZAVAncillaryData empty;
    p = empty;
    EXPECT_EQ(p.GetDC(), 0u);
    EXPECT_EQ(p.GetPayloadPointer(), nullptr);
}

TEST(ZAVAncillaryData, ReceivedRawPackets)
{
    ZAVAncillaryData p;
    ZAVAncPacketLocation defaults;
    defaults.lineNumber = 9;
    uint32_t consumed = 99;
    const Bytes six(6, 0xFF);
    // Even an empty raw packet takes 7 bytes. For a shorter rest the call reports all 6 bytes as
    // consumed, so a caller stepping through a buffer by that count reaches its end.
    EXPECT_EQ(p.InitWithReceivedData(six.data(), 6, defaults, consumed), -4);
    EXPECT_EQ(consumed, 6u);
    const Bytes zero(8, 0x00);
    // This buffer is long enough but does not begin with 0xFF. It gets a status of its own and
    // nothing is consumed.
    EXPECT_EQ(p.InitWithReceivedData(zero.data(), 8, defaults, consumed), -11);
    EXPECT_EQ(consumed, 0u);
    // A flag byte without bit 7 leaves the default location in place.
    const Bytes raw = RawPacket(0x70, 300, 0x61, 0x02, {1, 2, 3}, 0x99);
    ASSERT_EQ(p.InitWithReceivedData(raw.data(), uint32_t(raw.size()), defaults, consumed), 2);
    EXPECT_EQ(consumed, 10u);
    EXPECT_EQ(p.GetLocationLineNumber(), 9);
    EXPECT_EQ(p.GetLocationDataChannel(), 1);
    // The checksum is kept as received and not recalculated. Summing DID, SID, DC and payload
    // would give 0x6C here, not 0x99.
    EXPECT_EQ(p.GetChecksum(), 0x99);
    std::ostringstream out;
    p.Print(out, true);
    EXPECT_NE(out.str().find("   Unknown Ancillary Type (Digital)\n   DID = 0x61   SID = 0x02   DC = 3   Checksum = 99"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("   Payload:\n      01 02 03\n\n"), std::string::npos) << out.str();
}

TEST(ZAVAncillaryData_Cea608, BytesParityAndVancPayload)
{
    ZAVAncillaryData_Cea608 c;
    c.SetCEA608Characters(0x41, 0x42);
    uint8_t b1, b2;
    bool valid;
    c.GetCEA608Bytes(b1, b2, valid);
    // Bytes carry odd parity in bit 7. 0x41 and 0x42 have two bits set each, so they become 0xC1
    // and 0xC2, and reading them as characters removes the bit again. 0x01 already has an odd
    // count and stays as it is.
    EXPECT_EQ(b1, 0xC1);
    EXPECT_EQ(b2, 0xC2);
    c.GetCEA608Characters(b1, b2, valid);
    EXPECT_EQ(b1, 0x41);
    EXPECT_EQ(c.AddOddParity(0x80), 0x80);
    EXPECT_EQ(c.AddOddParity(0x01), 0x01);
    ZAVAncillaryData_Cea608_Vanc v;
    ASSERT_EQ(v.GeneratePayloadData(), 2);
    Bytes payload(3);
    v.GetPayloadData(payload.data(), 3);
    // A packet that was given no characters sends line offset 12 with two null characters. A null
    // has no bits set, so parity turns it into 0x80.
    EXPECT_EQ(payload, (Bytes{0x0C, 0x80, 0x80}));
    // 0x8C is 0x80 | 12: bit 7 is the field and the low bits are the line offset. 0x94 and 0x2C
    // have three bits set each, so their parity is right and the pair is valid.
    const Bytes received = {0x8C, 0x94, 0x2C};
    v.SetPayloadData(received.data(), 3);
    ASSERT_EQ(v.ParsePayloadData(), 2);
    uint8_t field, offset;
    v.GetFieldAndLine(field, offset);
    EXPECT_EQ(field, 1);
    EXPECT_EQ(offset, 12);
    v.GetCEA608Bytes(b1, b2, valid);
    EXPECT_EQ(b1, 0x94);
    EXPECT_TRUE(valid);
    // After a failed parse the earlier characters must not be reported again. The pair falls back
    // to nulls and is marked not valid.
    v.SetPayloadData(received.data(), 2);
    EXPECT_EQ(v.ParsePayloadData(), -2);
    v.GetCEA608Bytes(b1, b2, valid);
    EXPECT_EQ(b1, 0x80);
    EXPECT_FALSE(valid);
}

TEST(ZAVAncillaryData_Cea608_Line21, WaveformRoundTrip)
{
    ZAVAncillaryData_Cea608_Line21 line;
    line.SetCEA608Characters('Z', 'a');
    ASSERT_EQ(line.GeneratePayloadData(), 2);
    ASSERT_EQ(line.GetDC(), 720u);
    uint8_t b1 = 0, b2 = 0;
    bool found = false;
    // The decoder returns the bytes with their parity bit still on. 'Z' is 0x5A with four bits
    // set, so it comes back as 0xDA.
    ASSERT_EQ(ZAVAncillaryData_Cea608_Line21::DecodeLine21(line.GetPayloadPointer(), 720, b1, b2, found), 2);
    EXPECT_TRUE(found);
    EXPECT_EQ(b1, AddOddParity608('Z'));
    // The cast to the base class selects the constructor that takes a generic packet. The payload
    // comes over with it, and the characters are decoded from the samples by the parse call that
    // follows.
    ZAVAncillaryData_Cea608_Line21 received(static_cast<const ZAVAncillaryData*>(&line));
    ASSERT_EQ(received.ParsePayloadData(), 2);
    bool valid;
    received.GetCEA608Characters(b1, b2, valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(b1, 'Z');
    EXPECT_EQ(b2, 'a');
    // A flat line has the right length but carries no caption signal. Parsing succeeds and only
    // the valid flag tells that nothing was received, whereas a payload shorter than 720 samples
    // is an error.
    const Bytes flat(720, 16);
    received.SetPayloadData(flat.data(), 720);
    EXPECT_EQ(received.ParsePayloadData(), 2);
    EXPECT_FALSE(received.GotValidReceiveData());
    received.SetPayloadData(flat.data(), 719);
    EXPECT_EQ(received.ParsePayloadData(), -2);
}

TEST(ZAVAncillaryList, SplitsTypesJoinsChunksAndWritesFields)
{
    Bytes raw = RawPacket(0x80 | 0x20, 9, 0x61, 0x01, {0x96, 0x69, 0x10});
    const Bytes vanc = RawPacket(0x80 | 0x20, 9, 0x61, 0x02, {0x8C, 0x94, 0x2C});
    raw.insert(raw.end(), vanc.begin(), vanc.end());
    ZAVAncillaryData_Cea608_Line21 wave;
    wave.SetDataLocation(0, 1, 0, 21);
    wave.SetCEA608Characters('O', 'K');
    wave.GeneratePayloadData();
    Bytes chunks(741);
    uint32_t written = 0;
    ASSERT_EQ(wave.GenerateTransmitData(chunks.data(), uint32_t(chunks.size()), written), 2);
    raw.insert(raw.end(), chunks.begin(), chunks.end());
    const Bytes other = RawPacket(0x80 | 0x40 | 0x20, 19, 0, 0, {1, 2});
    raw.insert(raw.end(), other.begin(), other.end());

    ZAVAncillaryList list;
    ASSERT_EQ(list.AddReceivedAncillaryData(raw.data(), uint32_t(raw.size())), 2);
    ASSERT_EQ(list.CountAncillaryData(), 4u);
    EXPECT_EQ(list.GetAncillaryDataAtIndex(0)->GetAncillaryDataType(), ZAVAncDataType::Cea708);
    EXPECT_EQ(list.GetAncillaryDataAtIndex(1)->GetAncillaryDataType(), ZAVAncDataType::Cea608Vanc);
    ZAVAncillaryData* line21 = list.GetAncillaryDataWithType(ZAVAncDataType::Cea608Line21, 0);
    ASSERT_NE(line21, nullptr);
    EXPECT_EQ(line21->GetDC(), 720u);
    EXPECT_EQ(list.GetAncillaryDataAtIndex(3)->GetAncillaryDataType(), ZAVAncDataType::Unknown);
    // Receiving only types and stores the packets. The characters read below exist once this call
    // has decoded the waveform.
    EXPECT_EQ(list.ParseAllAncillaryData(), 2);
    uint8_t b1, b2;
    bool valid;
    // The cast is sound because the packet was looked up by the Cea608Line21 type, whose class
    // derives from the 608 base.
    static_cast<ZAVAncillaryData_Cea608*>(line21)->GetCEA608Characters(b1, b2, valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(b1, 'O');
    // 0xFF stands for any DID or SID. All four packets match the first call, and the two with DID
    // 0x61 match the second.
    EXPECT_EQ(list.CountAncillaryDataWithID(0xFF, 0xFF), 4u);
    EXPECT_EQ(list.CountAncillaryDataWithID(0x61, 0xFF), 2u);
    // A buffer that ends inside a packet: -4, packets before it kept.
    ZAVAncillaryList cut;
    EXPECT_EQ(cut.AddReceivedAncillaryData(raw.data(), 15), -4);
    EXPECT_EQ(cut.CountAncillaryData(), 1u);
    // Analog line 21 without the map entry is type 0.
    ZAVAncillaryList unmapped;
    unmapped.SetAnalogAncillaryDataTypeForLine(21, ZAVAncDataType::Unknown);
    EXPECT_EQ(unmapped.GetAnalogAncillaryDataTypeForLine(284), ZAVAncDataType::Cea608Line21);
    unmapped.AddReceivedAncillaryData(chunks.data(), uint32_t(chunks.size()));
    EXPECT_EQ(unmapped.GetAncillaryDataAtIndex(0)->GetAncillaryDataType(), ZAVAncDataType::Unknown);

    // Fields: line 9 to field 1, line 272 to field 2 unless progressive.
    ZAVAncillaryList out;
    ZAVAncillaryDataFactory factory;
    // Passing no source packet creates an empty packet of the wanted type. Once pushed into the
    // list, both packets belong to it and must not be deleted here.
    ZAVAncillaryData* p9 = factory.Create(ZAVAncDataType::Cea708, nullptr);
    ZAVAncillaryData* p272 = factory.Create(ZAVAncDataType::Cea608Vanc, nullptr);
    p9->SetLocationLineNumber(9);
    // The bytes are arbitrary, only their number matters: 4 bytes give a raw size of 11. The 608
    // packet has a generated payload of 3 bytes and takes 10.
    p9->SetPayloadData(vanc.data(), 4);
    p272->SetLocationLineNumber(272);
    p272->GeneratePayloadData();
    out.GetPacketList().push_back(p9);
    out.GetPacketList().push_back(p272);
    uint32_t s1 = 0, s2 = 0;
    out.GetTransmitDataSize(false, 264, s1, s2);
    EXPECT_EQ(s1, 11u);
    EXPECT_EQ(s2, 10u);
    // In progressive mode the field 2 start line is ignored and both packets count for field 1: 11
    // + 10 = 21.
    out.GetTransmitDataSize(true, 264, s1, s2);
    EXPECT_EQ(s1, 21u);
    EXPECT_EQ(s2, 0u);
    Bytes f1(11), f2(10);
    EXPECT_EQ(out.GetTransmitData(false, 264, f1.data(), 11, f2.data(), 10), 2);
    // These identifiers were not set in the test. They come from the packet's own type, so they
    // show that the 608 packet is the one that went to field 2.
    EXPECT_EQ(f2[3], 0x61);
    EXPECT_EQ(f2[4], 0x02);
    // A packet that finds no room in its field's buffer is a failure.
    EXPECT_EQ(out.GetTransmitData(false, 264, f1.data(), 11, f2.data(), 9), -2);
    // Progressive output needs 21 bytes in the first buffer, which has 11. The space in the second
    // buffer does not help.
    EXPECT_EQ(out.GetTransmitData(true, 264, f1.data(), 11, f2.data(), 10), -2);
    // A null second buffer is not an error. The call succeeds although the list holds a field 2
    // packet.
    EXPECT_EQ(out.GetTransmitData(false, 264, f1.data(), 11, nullptr, 0), 2);
}

TEST(ZAVAncillaryList, SortsByLocation)
{
    ZAVAncillaryList list;
    // The DIDs only label the packets so that their order can be read back after sorting.
    const struct
    {
        uint16_t line;
        int space, channel;
        uint8_t did;
    } packets[] = {{11, 0, 1, 1}, {10, 0, 1, 2}, {10, 1, 0, 3}, {10, 0, 0, 4}};
    for (const auto& p : packets)
    {
        ZAVAncillaryData* d = new ZAVAncillaryData();
        d->SetDataLocation(0, p.channel, p.space, p.line);
        d->SetDID(p.did);
        list.GetPacketList().push_back(d);
    }
    list.SortListByLocation();
    Bytes order;
    for (ZAVAncillaryData* d : list.GetPacketList())
        order.push_back(d->GetDID());
    EXPECT_EQ(order, (Bytes{3, 2, 4, 1}));
    list.SortListByDID();
    EXPECT_EQ(list.GetAncillaryDataAtIndex(0)->GetDID(), 1);
    EXPECT_EQ(list.RemoveAncillaryData(list.GetAncillaryDataAtIndex(0)), 2);
    EXPECT_EQ(list.CountAncillaryData(), 3u);
    EXPECT_EQ(list.RemoveAncillaryData(nullptr), -6);
}

TEST(CVRDSMPTEAncData, WordsLinesAndPackedForm)
{
    // Bit 8 makes the parity of the low eight bits even and bit 9 is its inverse. 0x61 has three
    // bits set and gets 0x100, while 0x00 and 0xFF have an even count and get 0x200.
    EXPECT_EQ(CVRDSMPTEAncData::AddParity(0x00), 0x200);
    EXPECT_EQ(CVRDSMPTEAncData::AddParity(0x61), 0x161);
    EXPECT_EQ(CVRDSMPTEAncData::AddParity(0xFF), 0x2FF);
    const VRDFormatDescriptor d1080 = CVRDSMPTEAncData::VancDescriptor(VRD_FORMAT_1080i_5994, VRD_FBF_10BIT_YCBCR);
    const VRDSmpteLineNumbers l1080 = GetSmpteLineNumbers(VRD_STANDARD_1080);
    EXPECT_EQ(CVRDSMPTEAncData::SmpteLineToFrameLine(d1080, l1080, 9), 8);
    EXPECT_EQ(CVRDSMPTEAncData::SmpteLineToFrameLine(d1080, l1080, 572), 9);
    // The walk visits every VANC line twice, luma first, and maps lines.
    VRDVancLinePosition pos;
    ASSERT_TRUE(CVRDSMPTEAncData::GetFirstVancLine(d1080, l1080, pos));
    // The first position is already a visit, so the count starts at 1.
    int visits = 1;
    while (CVRDSMPTEAncData::GetNextVancLine(d1080, l1080, pos))
    {
        ++visits;
        EXPECT_EQ(pos.frameLine, CVRDSMPTEAncData::SmpteLineToFrameLine(d1080, l1080, pos.smpteLine));
    }
    EXPECT_EQ(visits, 2 * d1080.firstActiveLine);
    // Packed line 100.
    uint16_t words[CVRDSMPTEAncData::kMaxPacketWords];
    CVRDSMPTEAncData::MakeAncHeaderWords(words, 0x61, 0x01, 2);
    words[6] = CVRDSMPTEAncData::AddParity(0x96);
    words[7] = CVRDSMPTEAncData::AddParity(0x69);
    CVRDSMPTEAncData::SetPacketChecksum(words, 0);
    uint8_t packed[16];
    int size = 0;
    ASSERT_TRUE(CVRDSMPTEAncData::AncWordsToPacked(words, packed, 16, &size, 0, 100));
    EXPECT_EQ(size, 9);
    EXPECT_EQ(packed[0], 0xE4);
    EXPECT_EQ(packed[1] & 0x0F, 0);
    EXPECT_FALSE(CVRDSMPTEAncData::AncWordsToPacked(words, packed, 8, &size, 0, 100));
    uint16_t back[CVRDSMPTEAncData::kMaxPacketWords];
    bool hasLine = false;
    int channel = -1, line = 0;
    ASSERT_TRUE(CVRDSMPTEAncData::PackedToAncWords(packed, back, &size, &hasLine, &channel, &line));
    EXPECT_TRUE(hasLine);
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(line, 100);
    EXPECT_TRUE(std::equal(words, words + 9, back));
}

// The word limit is the room the caller has: 0 or less means no room, and
// nothing is written (it used to mean no limit at all).
TEST(CVRDSMPTEAncData, FindAncInLineWritesNothingWithoutRoom)
{
    std::vector<uint16_t> line(64, 0x040);
    // The last word is only a place for the checksum, which is filled in once the packet has been
    // copied into the line at sample 4.
    const uint16_t packet[10] = {0x000,
                                 0x3FF,
                                 0x3FF,
                                 CVRDSMPTEAncData::AddParity(0x61),
                                 CVRDSMPTEAncData::AddParity(0x01),
                                 CVRDSMPTEAncData::AddParity(3),
                                 CVRDSMPTEAncData::AddParity(0x11),
                                 CVRDSMPTEAncData::AddParity(0x22),
                                 CVRDSMPTEAncData::AddParity(0x33),
                                 0x000};
    std::copy(packet, packet + 10, line.begin() + 4);
    CVRDSMPTEAncData::SetPacketChecksum(line.data() + 4, 3);
    for (int maxWords : {0, -1, -262}) {
        uint16_t out[16];
        // 0xEEEE does not fit in ten bits, so it cannot be mistaken for a sample copied from the
        // line.
        std::fill(out, out + 16, 0xEEEE);
        int count = 99, pixel = 0;
        bool bad = false;
        // The search still succeeds and reports the position, because finding a packet and having
        // room to copy it are separate matters.
        EXPECT_TRUE(CVRDSMPTEAncData::FindAncInLine(CVRDSMPTEAncData::kWildcard, CVRDSMPTEAncData::kWildcard,
                                                    line.data(), CVRDSMPTEAncData::kAllSamples, int(line.size()), out,
                                                    &count, maxWords, &bad, &pixel));
        EXPECT_EQ(count, 0) << maxWords;
        EXPECT_EQ(pixel, 4);
        EXPECT_TRUE(bad) << "a packet not copied is not checked";
        for (uint16_t w : out)
            EXPECT_EQ(w, 0xEEEE) << "written with maxWords " << maxWords;
    }
    // With room the whole packet comes, checked.
    uint16_t out[16];
    int count = 0;
    bool bad = false;  // only ever set, never cleared
    ASSERT_TRUE(CVRDSMPTEAncData::FindAncInLine(CVRDSMPTEAncData::kWildcard, CVRDSMPTEAncData::kWildcard, line.data(),
                                                CVRDSMPTEAncData::kAllSamples, int(line.size()), out, &count, 16, &bad,
                                                nullptr));
    EXPECT_EQ(count, 10);
    EXPECT_FALSE(bad);
    EXPECT_TRUE(std::equal(out, out + 10, line.begin() + 4));
}

TEST(CVRDSMPTEAncData, FindInsertAndFrameFormats)
{
    for (VRDFrameBufferFormat fb : {VRD_FBF_10BIT_YCBCR, VRD_FBF_8BIT_YCBCR})
    {
        const VRDFormatDescriptor d = CVRDSMPTEAncData::VancDescriptor(VRD_FORMAT_1080i_5994, fb);
        // The line pitch counts 32-bit words, hence the factor of 4 to get bytes.
        std::vector<uint8_t> frame(size_t(d.numLines) * size_t(d.linePitch) * 4, 0x40);
        uint16_t words[CVRDSMPTEAncData::kMaxPacketWords];
        CVRDSMPTEAncData::MakeAncHeaderWords(words, 0x61, 0x01, 3);
        words[6] = CVRDSMPTEAncData::AddParity(0x96);
        words[7] = CVRDSMPTEAncData::AddParity(0x69);
        words[8] = CVRDSMPTEAncData::AddParity(0x49);
        CVRDSMPTEAncData::SetPacketChecksum(words, 3);
        ASSERT_TRUE(CVRDSMPTEAncData::InsertAncWordsIntoLine(words, 10, 8, 1, frame.data(), VRD_FORMAT_1080i_5994, fb));
        uint16_t found[CVRDSMPTEAncData::kMaxPacketWords];
        int count = 0, line = 0, pixel = 0;
        bool bad = true;
        ASSERT_TRUE(CVRDSMPTEAncData::FindAnc(0x61, 0x01, frame.data(), 0, VRD_FORMAT_1080i_5994, fb, found, &count,
                                              262, &bad, 1, &line, &pixel));
        EXPECT_EQ(line, 8);
        EXPECT_EQ(pixel, 0);
        EXPECT_EQ(count, 10);
        EXPECT_FALSE(bad);
        // The 8-bit format has no room for the two upper bits of a word. Equality there shows that
        // the search restores parity and checksum to full ten-bit words.
        EXPECT_TRUE(std::equal(words, words + 10, found)) << int(fb);
        EXPECT_TRUE(CVRDSMPTEAncData::FindAnc(0xFF, 0xFF, frame.data(), 0, VRD_FORMAT_1080i_5994, fb, found, &count,
                                              262));
        // Cut to the maximum: copied cut and reported bad.
        ASSERT_TRUE(CVRDSMPTEAncData::FindAnc(0x61, 0x01, frame.data(), 0, VRD_FORMAT_1080i_5994, fb, found, &count,
                                              8, &bad));
        EXPECT_EQ(count, 8);
        EXPECT_TRUE(bad);
        // A packet that does not fit the line is not written and says so.
        std::vector<uint16_t> long300(300, 0x200);
        const std::vector<uint8_t> before = frame;
        // A 1080 line has 1920 pixels of two samples each, so 300 words starting at 3700 run past
        // its end. Comparing the whole frame afterwards shows that no leading part was written
        // either.
        EXPECT_FALSE(CVRDSMPTEAncData::InsertAncWordsIntoLine(long300.data(), 300, 9, 3700, frame.data(),
                                                              VRD_FORMAT_1080i_5994, fb));
        EXPECT_EQ(frame, before);
        // Packed extraction and insertion round trip.
        std::vector<uint8_t> packed(1024);
        int written = 0;
        ASSERT_TRUE(CVRDSMPTEAncData::ExtractAllAncFromFrame(frame.data(), packed.data(), 1024, &written,
                                                             VRD_FORMAT_1080i_5994, fb));
        EXPECT_EQ(written, 10);
        // The copy needs the same fill value as the original frame, or the comparison would differ
        // in bytes that insertion never touches.
        std::vector<uint8_t> copy(frame.size(), 0x40);
        ASSERT_TRUE(CVRDSMPTEAncData::InsertAllAncIntoFrame(packed.data(), copy.data(), written, VRD_FORMAT_1080i_5994,
                                                            fb));
        EXPECT_EQ(copy, frame);
    }
    // A wrong parity bit in word 4 is found and reported bad.
    const VRDFormatDescriptor d = CVRDSMPTEAncData::VancDescriptor(VRD_FORMAT_720p_5994, VRD_FBF_10BIT_YCBCR);
    std::vector<uint8_t> frame(size_t(d.numLines) * size_t(d.linePitch) * 4, 0);
    uint16_t words[10];
    CVRDSMPTEAncData::MakeAncHeaderWords(words, 0x61, 0x01, 3);
    words[6] = words[7] = words[8] = CVRDSMPTEAncData::AddParity(0x11);
    CVRDSMPTEAncData::SetPacketChecksum(words, 3);
    // The bit is flipped after the checksum was set, so the packet goes into the frame damaged.
    // The low eight bits still read as SID 0x01.
    words[4] ^= 0x100;
    ASSERT_TRUE(CVRDSMPTEAncData::InsertAncWordsIntoLine(words, 10, 2, 1, frame.data(), VRD_FORMAT_720p_5994,
                                                         VRD_FBF_10BIT_YCBCR));
    bool bad = false;
    int count = 0;
    uint16_t found[262];
    EXPECT_TRUE(CVRDSMPTEAncData::FindAnc(0x61, 0xFF, frame.data(), 0, VRD_FORMAT_720p_5994, VRD_FBF_10BIT_YCBCR,
                                          found, &count, 262, &bad));
    EXPECT_TRUE(bad);
    // RGB frames are not searched.
    std::ostringstream log;
    // The default log mask and stream are global. They are restored before the test ends, since
    // the stream set here is a local object that later messages must not reach.
    const uint64_t mask = GetDefaultLogMask();
    std::ostream* stream = GetDefaultLogStream();
    SetDefaultLogStream(&log);
    SetDefaultLogMask(1ull << 36);
    EXPECT_FALSE(CVRDSMPTEAncData::FindAnc(0x61, 0x01, frame.data(), 0, VRD_FORMAT_720p_5994, VRD_FBF_ARGB, found,
                                           &count, 262));
    SetDefaultLogMask(mask);
    SetDefaultLogStream(stream);
    EXPECT_NE(log.str().find("## ERROR:  CVRDSMPTEAncData::FindAnc:  Unimplemented frame buffer format '"),
              std::string::npos)
        << log.str();
}
