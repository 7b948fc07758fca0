// Captured ancillary data comes from outside: the decoders of the card
// device module take bounded random mutations of real packets (a CEA-708
// caption packet and a line-21 waveform) and truncations without reading
// past them or crashing (run under ASan/UBSan).
#include "captions/ZAVAncillaryData_Cea608_Line21.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/devices/RynDevice2Vrd.h"
#include "simboard/ZAVSimCaptionPacket.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Feeds the two caption decoders first with intact packets and then with damaged ones. The helpers
// build one packet of each kind, and this subclass makes the decoders callable from the tests. The
// first test shows that the starting packets really decode, without which the mutations would
// prove little. The second checks that the reported packet size stays within its bounds.
class Decoders : public RynDevice2Vrd {
public:
    using RynDevice2Vrd::DecodeCaptured708;
    using RynDevice2Vrd::DecodeCapturedLine21;
};

std::vector<uint8_t> Cea708Packet()
{
    std::vector<uint8_t> raw(512);
    // The buffer shrinks to the length Build returns; a length of 0 gives an empty vector, which
    // the first test rejects.
    raw.resize(ZAVSimCaptionPacket::Build(7, 30000, 1001, raw.data(), raw.size()));
    return raw;
}

std::vector<uint8_t> Line21Packet()
{
    ZAVAncillaryData_Cea608_Line21 line;
    line.SetDataLocation(0, 1, 0, 21);
    line.SetCEA608Characters('H', 'I');
    line.GeneratePayloadData();
    std::vector<uint8_t> raw(2048);
    // Starts at 0, so a generator that writes nothing also yields an empty packet.
    uint32_t written = 0;
    line.GenerateTransmitData(raw.data(), uint32_t(raw.size()), written);
    raw.resize(written);
    return raw;
}

TEST(CaptionDecodeFuzz, ValidPacketsDecode)
{
    Decoders d;
    RynDataAncillary anc;
    const auto cea = Cea708Packet();
    ASSERT_FALSE(cea.empty());
    EXPECT_TRUE(d.DecodeCaptured708(cea.data(), uint32_t(cea.size()), &anc));
    const auto l21 = Line21Packet();
    ASSERT_FALSE(l21.empty());
    RynDataAncillary anc2;
    EXPECT_TRUE(d.DecodeCapturedLine21(2, l21.data(), uint32_t(l21.size()), &anc2));
    CaptionData cc;
    anc2.GetCaptionData(&cc);
    // Line-21 characters carry odd parity in bit 7, so 'H' (0x48) may arrive as 0xC8; the mask
    // removes it.
    EXPECT_EQ(cc.f1_char1 & 0x7F, 'H');
}

TEST(CaptionDecodeFuzz, MutatedAndTruncatedPacketsAreSafe)
{
    Decoders d;
    // The fixed seed repeats the same inputs on each run, so a failure can be reproduced.
    std::mt19937 rng(2024);
    for (const auto& original : {Cea708Packet(), Line21Packet()}) {
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> bytes = original;
            const int mutations = 1 + int(rng() % 8);
            for (int m = 0; m < mutations; ++m)
                bytes[rng() % bytes.size()] = uint8_t(rng());
            if (rng() % 3 == 0)
                bytes.resize(rng() % bytes.size() + 1);
            RynDataAncillary anc;
            // Each decoder also gets the other's packet kind. The results are ignored, since
            // rejecting damaged input is a valid outcome.
            d.DecodeCaptured708(bytes.data(), uint32_t(bytes.size()), &anc);
            d.DecodeCapturedLine21(2, bytes.data(), uint32_t(bytes.size()), &anc);
            // Begins out of range, so a query that leaves it untouched fails the check below.
            int64_t size = -1;
            anc.QueryType64(RynDataAncillary::kPacketBytes, &size);
            EXPECT_GE(size, 0);
            EXPECT_LE(size, RynDataAncillary::kMaxPacketBytes);
        }
    }
}

}  // namespace
