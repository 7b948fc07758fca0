// The caption packets of the simulated board's input signal, read as a
// program reads them: the card's raw ancillary form through the packet list,
// then the CEA-708 decoder, whose 608 pair must spell the board's text.
#include <gtest/gtest.h>

#include <cstring>

#include "captions/CVRDAncPacketList.h"
#include "captions/CVRDCaptionDecoder708.h"
#include "simboard/ZAVSimCaptionPacket.h"

TEST(SimBoardCaptions, EveryFramesPacketDecodesToTheNextTwoCharacters)
{
    VRDSharedRef<CVRDCaptionDecoder708> decoder;
    ASSERT_TRUE(CVRDCaptionDecoder708::Create(decoder));
    const char* text = ZAVSimCaptionPacket::Text();
    const size_t length = std::strlen(text);
    for (uint64_t frame = 0; frame < 60; ++frame) {
        uint8_t raw[256];
        const size_t size = ZAVSimCaptionPacket::Build(frame, 30000, 1001, raw, sizeof(raw));
        ASSERT_GT(size, 7u);
        CVRDAncPacketList list;
        ASSERT_TRUE(list.ParseRawBuffer(raw, static_cast<uint32_t>(size), true));
        ASSERT_EQ(list.GetPacketCount(), 1u);
        const CVRDAncPacket& packet = list.GetPacket(0);
        EXPECT_EQ(packet.GetDID(), 0x61);
        EXPECT_EQ(packet.GetSDID(), 0x01);
        EXPECT_EQ(packet.GetLineNumber(), 9);
        EXPECT_TRUE(packet.IsDigital());
        ASSERT_TRUE(decoder->SetSMPTE334AncData(packet));
        ASSERT_TRUE(decoder->ParseSMPTE334AncPacket()) << "frame " << frame;
        const CaptionData* cc = decoder->GetLast608CaptionData();
        ASSERT_NE(cc, nullptr);
        EXPECT_TRUE(cc->f1_got608CaptionData);
        EXPECT_EQ(cc->f1_char1 & 0x7F, text[(frame * 2) % length]);
        EXPECT_EQ(cc->f1_char2 & 0x7F, text[(frame * 2 + 1) % length]);
    }
}

TEST(SimBoardCaptions, ATooSmallBufferGetsNoPacket)
{
    uint8_t raw[16];
    EXPECT_EQ(ZAVSimCaptionPacket::Build(0, 30000, 1001, raw, sizeof(raw)), 0u);
}
