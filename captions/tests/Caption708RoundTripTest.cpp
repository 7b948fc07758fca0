// 608 pairs and 708 service blocks encoded into SMPTE 334 packets, written
// into the VANC of v210 and 2vuy frames, found again and decoded.
#include "captions/CVRDCaptionDecoder708.h"
#include "captions/CVRDCaptionEncoder708.h"
#include "captions/CVRDSMPTEAncData.h"
#include "captions/Line21Types.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One frame layout to test. The rate decides how many 608 pairs a packet carries, and the line is
// where the packet is inserted, with 0 being a valid line.
struct FrameCase
{
    VRDVideoFormat format;
    VRDFrameBufferFormat fbFormat;
    VRDFrameRate rate;
    int line;
};

std::vector<uint8_t> MakeFrame(VRDVideoFormat format, VRDFrameBufferFormat fb)
{
    const VRDFormatDescriptor d = CVRDSMPTEAncData::VancDescriptor(format, fb);
    // linePitch is in 32-bit words, hence the factor of 4. The fill below yields bytes 0x40 to
    // 0x46, so no 8-bit sample equals the 0x00 or 0xFF of a packet flag.
    std::vector<uint8_t> frame(size_t(d.numLines) * size_t(d.linePitch) * 4);
    // Mid-grey video so that nothing in the picture looks like a packet.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(0x40 + (i % 7));
    return frame;
}

// A caption channel packet with one service block of text for a service.
std::vector<uint8_t> TextPacket(CVRDCaptionEncoder708& encoder, int service, const std::string& text)
{
    encoder.ClearCaptionChannelPacket();
    // Byte 0 is left free for the packet header, which is written last because it needs the final
    // size.
    int next = 1;
    const int blockStart = next;
    // Leaves room for the block header: one byte up to service 6, two above that, where the
    // extended form is needed. The header is filled in after the text.
    next += service <= 6 ? 1 : 2;
    for (char c : text)
        EXPECT_TRUE(encoder.MakeServiceBlockCharData(next, uint8_t(c), next));
    EXPECT_TRUE(encoder.MakeServiceBlockHeader(blockStart, service, int(text.size())));
    // The packet must have an even length, since its header counts in byte pairs. "Hello" for
    // service 1 uses bytes 0 to 6, so next is 7 and a null block header pads the packet to 8.
    if (next % 2 == 1)
        encoder.MakeNullServiceBlockHeader(next, next);
    int after = 0;
    // The header takes the size without its own byte, 7 for "Hello", while the packet size set
    // below includes it, 8.
    EXPECT_TRUE(encoder.MakeCaptionChannelPacketHeader(0, next - 1, after));
    encoder.SetCaptionChannelPacketSize(next);
    const uint8_t* p = encoder.GetCaptionChannelPacket();
    // The round trip test relies on the packet left in the encoder, not on this copy.
    return std::vector<uint8_t>(p, p + next);
}
}  // namespace

class Caption708RoundTrip : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(Caption708RoundTrip, PairsAndServiceBlocksSurviveTheVanc)
{
    const FrameCase c = GetParam();
    VRDSharedRef<CVRDCaptionEncoder708> encoder;
    VRDSharedRef<CVRDCaptionDecoder708> decoder;
    ASSERT_TRUE(CVRDCaptionEncoder708::Create(encoder));
    ASSERT_TRUE(CVRDCaptionDecoder708::Create(decoder));
    // Services 1 and 9 cover the one-byte and the extended block header.
    encoder->SetServiceActive(1, true);
    encoder->SetServiceActive(9, true);
    encoder->GetServiceInfo().SetServiceLanguage(9, "spa");

    const std::string texts[] = {"Hello", "world, again", "x"};
    // Paired with texts by frame index. Service 1 returns in the third frame, so text left over
    // from the first would show up there.
    const int services[] = {1, 9, 1};
    std::vector<std::pair<uint8_t, uint8_t>> sent1, got1, sent2, got2;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Odd parity goes into bit 7: 'A' is 0x41 with two bits set and becomes 0xC1, while 'a' is
        // 0x61 with three and stays as it is.
        const uint8_t a = AddOddParity608(uint8_t('A' + frame)), b = AddOddParity608(uint8_t('a' + frame));
        encoder->Set608CaptionData(CaptionData(a, b, AddOddParity608(0x14), AddOddParity608(0x20)));
        // Has to come before MakeSMPTE334AncPacket, which packs the channel packet the encoder
        // holds at that moment.
        TextPacket(*encoder, services[frame], texts[frame]);
        ASSERT_TRUE(encoder->MakeSMPTE334AncPacket(c.rate, 1));
        std::vector<uint8_t> image = MakeFrame(c.format, c.fbFormat);
        ASSERT_TRUE(encoder->InsertCDPIntoLine(image.data(), c.format, c.fbFormat, c.line, 1));

        // Starts as true so that the check below proves the search wrote the flag.
        bool bad = true;
        ASSERT_TRUE(decoder->FindSMPTE334AncPacketInVideoFrame(image.data(), c.format, c.fbFormat, bad));
        EXPECT_FALSE(bad);
        const uint8_t* cdp = nullptr;
        uint32_t length = 0;
        decoder->GetSMPTE334AncData(cdp, length);
        // The 7 words left out are the six header words and the checksum. Asserting the length
        // first keeps the comparison loop inside both buffers.
        ASSERT_EQ(length, uint32_t(encoder->GetSMPTE334AncPacketWordCount() - 7));
        for (uint32_t i = 0; i < length; ++i)
            ASSERT_EQ(cdp[i], encoder->GetSMPTE334AncPacketWords()[6 + i] & 0xFF);
        ASSERT_TRUE(decoder->ParseSMPTE334AncPacket());
        // A fresh decoder has no earlier sequence number to compare with, so a gap is expected on
        // the first frame alone.
        EXPECT_EQ(decoder->GetGapFlag(), frame == 0);

        int triplets = 0, code = 0, ccCount = 0;
        // Rates differ in how many 608 pairs fit in a packet, so field 2 is checked just where
        // there are at least two.
        CVRDCaptionEncoder708::GetCDPFrameRateInfo(c.rate, code, ccCount, triplets);
        const CaptionData got = decoder->Get608CaptionData();
        if (triplets >= 1)
        {
            EXPECT_TRUE(got.f1_got608CaptionData);
            EXPECT_EQ(got.f1_char1, a);
            EXPECT_EQ(got.f1_char2, b);
        }
        if (triplets >= 2)
        {
            EXPECT_TRUE(got.f2_got608CaptionData);
            EXPECT_EQ(got.f2_char1, AddOddParity608(0x14));
        }
        uint8_t data[64];
        std::string text;
        int n;
        // Runs until the service's queue is empty, joining the text if it arrived in several
        // blocks.
        while ((n = decoder->PopServiceBlockData(uint32_t(services[frame]), data)) > 0)
            text.append(reinterpret_cast<char*>(data), size_t(n));
        EXPECT_EQ(text, texts[frame]);
    }
    // Both announced services reached the current service information.
    const ServiceInfoBlock* info = decoder->GetCaptionServiceInfo();
    EXPECT_TRUE(info->entries[1].active);
    EXPECT_TRUE(info->entries[9].active);
    // The language is three characters and is read by length, without relying on a terminator.
    EXPECT_EQ(std::string(info->entries[9].language, 3), "spa");
    EXPECT_FALSE(info->entries[2].active);
}

// 1080i and 720p run in both pixel formats; the 23.98 and 25 rates add one format each.
INSTANTIATE_TEST_SUITE_P(
    Frames, Caption708RoundTrip,
    ::testing::Values(FrameCase{VRD_FORMAT_1080i_5994, VRD_FBF_10BIT_YCBCR, VRD_FRAMERATE_2997, 8},
                      FrameCase{VRD_FORMAT_1080i_5994, VRD_FBF_8BIT_YCBCR, VRD_FRAMERATE_2997, 9},
                      FrameCase{VRD_FORMAT_720p_5994, VRD_FBF_10BIT_YCBCR, VRD_FRAMERATE_5994, 3},
                      FrameCase{VRD_FORMAT_720p_5994, VRD_FBF_8BIT_YCBCR, VRD_FRAMERATE_5994, 0},
                      FrameCase{VRD_FORMAT_1080p_2398, VRD_FBF_10BIT_YCBCR, VRD_FRAMERATE_2398, 12},
                      FrameCase{VRD_FORMAT_1080p_2500, VRD_FBF_8BIT_YCBCR, VRD_FRAMERATE_2500, 1}));
