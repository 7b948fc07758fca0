// Random and truncated CDPs, ancillary buffers, frames and service blocks fed
// to the decoders and parsers; run under the sanitizers, any fault fails.
#include "captions/CVRDAncPacket.h"
#include "captions/CVRDAncPacketList.h"
#include "captions/CVRDCaption708Service.h"
#include "captions/CVRDCaption708ServiceBlockQueue.h"
#include "captions/CVRDCaptionDecoder708.h"
#include "captions/CVRDCaptionEncoder708.h"
#include "captions/CVRDSMPTEAncData.h"
#include "captions/ZAVAncillaryList.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// Takes one draw from the caller's generator per byte, so the fixed seeds in the tests below
// repeat the same input on a rerun. A count of zero gives an empty vector, which is one of the
// inputs the tests want.
std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (auto& b : bytes)
        b = uint8_t(rng());
    return bytes;
}

// A valid CDP from the encoder with some caption data, as bytes.
std::vector<uint8_t> ValidCDP(CVRDCaptionEncoder708& encoder, std::mt19937& rng)
{
    encoder.Set608CaptionData(CaptionData(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())));
    // Between 1 and 120 bytes, so the channel packet is never empty. Its content is noise; it is
    // the wrapping that comes out well formed.
    std::vector<uint8_t> packet = RandomBytes(rng, 1 + rng() % 120);
    encoder.SetCaptionChannelPacket(packet.data(), int(packet.size()));
    encoder.SetServiceActive(int(rng() % 64), true);
    encoder.MakeSMPTE334AncPacket(VRDFrameRate(1 + rng() % 8), 1 + int(rng() % 2));
    const uint16_t* words = encoder.GetSMPTE334AncPacketWords();
    std::vector<uint8_t> cdp;
    // Words 0 to 5 are the three flag words, DID, SDID and data count, and the last word is the
    // checksum, so a packet of N words yields N - 7 bytes. The cast drops the parity bits above
    // bit 7.
    for (int i = 6; i < encoder.GetSMPTE334AncPacketWordCount() - 1; ++i)
        cdp.push_back(uint8_t(words[i]));
    return cdp;
}
}  // namespace

TEST(Caption708Fuzz, RandomAndTruncatedCDPs)
{
    std::mt19937 rng(708);
    // One decoder and one encoder serve all rounds, so whatever state a damaged CDP leaves behind
    // is also exercised by the next one.
    VRDSharedRef<CVRDCaptionDecoder708> decoder;
    VRDSharedRef<CVRDCaptionEncoder708> encoder;
    ASSERT_TRUE(CVRDCaptionDecoder708::Create(decoder));
    ASSERT_TRUE(CVRDCaptionEncoder708::Create(encoder));
    // Holds the longest block with room to spare: two header bytes plus the 31 data bytes that a
    // five-bit size can announce.
    uint8_t block[64];
    for (int round = 0; round < 4000; ++round)
    {
        std::vector<uint8_t> cdp;
        switch (round % 4)
        {
        case 0: cdp = RandomBytes(rng, rng() % 256); break;
        case 1:
            cdp = ValidCDP(*encoder, rng);
            // The modulus is size + 1, so the new length runs from 0 to the full length and the
            // resize never pads the CDP.
            cdp.resize(rng() % (cdp.size() + 1));
            break;
        case 2:
        {
            cdp = ValidCDP(*encoder, rng);
            // Up to four overwrites, which may hit the same byte twice. The empty check also keeps
            // the modulus below from being zero.
            for (int k = 0; k < 4 && !cdp.empty(); ++k)
                cdp[rng() % cdp.size()] = uint8_t(rng());
            break;
        }
        default:
        {
            // Right identifier and matching counters around random sections.
            cdp = RandomBytes(rng, 11 + rng() % 240);
            // At least 11 bytes exist, so the footer counter at size - 3 and size - 2 (8 and 9 at
            // the shortest) cannot overlap the header counter at 5 and 6 or the section identifier
            // at 7. The final checksum byte stays random.
            cdp[0] = 0x96;
            cdp[1] = 0x69;
            cdp[7] = rng() % 2 ? 0x72 : 0x71;
            cdp[cdp.size() - 3] = cdp[5];
            cdp[cdp.size() - 2] = cdp[6];
            break;
        }
        }
        decoder->SetSMPTE334AncData(cdp.data(), uint32_t(cdp.size()));
        // Results are ignored because refusing the input and accepting it are both fine here.
        decoder->ParseSMPTE334AncPacket();
        decoder->Get608CaptionData();
        // Draining all 64 service numbers stops blocks from piling up over the rounds. A pop that
        // returned a size without removing anything would hang this loop.
        for (uint32_t s = 0; s < 64; ++s)
            while (decoder->PopServiceBlock(s, block) > 0)
            {
            }
    }
}

TEST(Caption708Fuzz, RandomServiceBlocksAndCommands)
{
    std::mt19937 rng(203);
    CVRDCaption708Service service;
    // A service number above 6 makes the service write two-byte extended headers.
    service.Reset(10);
    CVRDCaption708ServiceBlockQueue queue;
    uint8_t out[64];
    for (int round = 0; round < 5000; ++round)
    {
        const std::vector<uint8_t> data = RandomBytes(rng, rng() % 40);
        service.AddServiceBlockData(data.data(), int(data.size()));
        // The same bytes go through the splitter, the window model and the dump, so the three must
        // agree to survive a command cut short by the end of the data.
        service.Parse708Command(data.data(), int(data.size()));
        service.DumpCommand(data.data(), int(data.size()));
        int total, size, number;
        bool extended;
        while (service.PeekNextServiceBlockInfo(total, size, number, extended))
            service.PopServiceBlock(out);
        // Blocks whose headers disagree with their length.
        if (!data.empty())
            queue.PushServiceBlock(data.data(), int(data.size()));
        // Both pop variants run against whatever bytes sit at the front of the queue. One pop per
        // round need not empty it, hence the drain after the loop.
        if (rng() % 2)
            queue.PopServiceBlock(out);
        else
            queue.PopServiceBlockData(out);
    }
    while (queue.PopServiceBlock(out) > 0)
    {
    }
    // Fails if a pop returns nothing while bytes are still queued.
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(Caption708Fuzz, RandomAncillaryBuffersAndFrames)
{
    std::mt19937 rng(291);
    for (int round = 0; round < 1500; ++round)
    {
        // A packed packet takes 7 bytes plus the count at offset 5, so a count of 10 puts the next
        // 0xFF marker 17 bytes on. The loop bound keeps that count inside the buffer, and a one in
        // three chance per step ends the chain early.
        std::vector<uint8_t> raw = RandomBytes(rng, rng() % 800);
        // Often start and continue with plausible packet headers.
        for (size_t at = 0; at + 7 < raw.size() && rng() % 3; at += 7 + raw[at + 5])
            raw[at] = 0xFF;
        CVRDAncPacketList list;
        list.ParseRawBuffer(raw.data(), uint32_t(raw.size()), rng() % 2);
        ZAVAncillaryList zlist;
        zlist.AddReceivedAncillaryData(raw.data(), uint32_t(raw.size()));
        zlist.ParseAllAncillaryData();
        uint32_t s1 = 0, s2 = 0;
        zlist.GetTransmitDataSize(false, 264, s1, s2);
        // Sizes run from 1 to one more than reported, so 100 gives 1 to 101. Many buffers are
        // therefore too small, and the transmit call must respect the size it is given.
        std::vector<uint8_t> f1(rng() % (s1 + 1) + 1), f2(rng() % (s2 + 1) + 1);
        zlist.GetTransmitData(false, 264, f1.data(), uint32_t(f1.size()), f2.data(), uint32_t(f2.size()));

        const uint8_t* packet = nullptr;
        int size = 0;
        CVRDSMPTEAncData::FindPackedAncPacket(0x61, 0x01, raw.data(), int(raw.size()), &packet, &size);
    }
    // Frames whose VANC lines are noise, or packet-like bytes, in both formats.
    VRDSharedRef<CVRDCaptionDecoder708> decoder;
    ASSERT_TRUE(CVRDCaptionDecoder708::Create(decoder));
    for (VRDFrameBufferFormat fb : {VRD_FBF_10BIT_YCBCR, VRD_FBF_8BIT_YCBCR})
        for (int round = 0; round < 6; ++round)
        {
            const VRDVideoFormat format = round % 2 ? VRD_FORMAT_720p_5994 : VRD_FORMAT_1080i_5994;
            const VRDFormatDescriptor d = CVRDSMPTEAncData::VancDescriptor(format, fb);
            // linePitch counts 32-bit words, hence the factor of 4 to get bytes.
            std::vector<uint8_t> frame = RandomBytes(rng, size_t(d.numLines) * size_t(d.linePitch) * 4);
            if (fb == VRD_FBF_8BIT_YCBCR)
                for (int line = 0; line < d.firstActiveLine; ++line)
                {
                    // Packet flags with random counts at the start of the luma sequence.
                    uint8_t* p = frame.data() + size_t(line) * size_t(d.linePitch) * 4;
                    // Odd bytes are luma in 2vuy, so 00 FF FF is the ancillary flag, followed by
                    // DID 0x61 and SDID 0x01. The count at p[11] stays noise and may announce more
                    // than the packet really has.
                    p[1] = 0x00;
                    p[3] = 0xFF;
                    p[5] = 0xFF;
                    p[7] = 0x61;
                    p[9] = 0x01;
                }
            bool bad = false;
            decoder->FindSMPTE334AncPacketInVideoFrame(frame.data(), format, fb, bad);
            decoder->ParseSMPTE334AncPacket();
            std::vector<uint8_t> packed(4096);
            int written = 0;
            CVRDSMPTEAncData::ExtractAllAncFromFrame(frame.data(), packed.data(), int(packed.size()), &written, format,
                                                     fb);
            // Insertion comes last because it writes into the frame that the searches above read.
            const std::vector<uint8_t> noise = RandomBytes(rng, 600);
            CVRDSMPTEAncData::InsertAllAncIntoFrame(noise.data(), frame.data(), int(noise.size()), format, fb);
        }
}
