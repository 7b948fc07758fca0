// The image-ancillary module: playout adds VANC lines with a caption
// distribution packet (checked by an independent Python reading of the
// CDP) or draws line 21 (read back by ffmpeg's readeia608); capture reads
// both back and strips the VANC lines; lines of other layouts go through
// the image conversion module; bounds of every reader.
#include "media/processing/RynImageAncillary.h"

#include "AudioTestSupport.h"
#include "captions/CVRDLine21Captioner.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataFrame.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/image/RynImageConv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using audiotest::RunCommand;
using audiotest::TempDir;
using audiotest::WriteFile;

namespace {

// A v210 row is padded to whole blocks of 48 pixels, 128 bytes each, so the division rounds up.
// 720 pixels give 15 blocks and 1,920 bytes, 1,920 pixels give 40 blocks and 5,120 bytes. Other
// codes count as two bytes a pixel, which fits '2vuy' and 'YUY2' but no four-byte format.
int64_t RowBytesOf(uint32_t fourcc, int64_t width)
{
    return fourcc == RynFourcc::Code("v210") ? (width + 47) / 48 * 128 : width * 2;
}

// The address travels as a 64-bit integer key. It starts at zero, so an image that stores no
// address yields a null pointer, which MakeImage and Bytes test for.
uint8_t* Pixels(RynData& image)
{
    int64_t address = 0;
    image.QueryType64(RynDataVideoImage::kPixelAddress, &address);
    return reinterpret_cast<uint8_t*>(static_cast<intptr_t>(address));
}

// A picture whose every byte tells its place, none of them 0x00 or 0xFF.
void MakeImage(RynDataVideoImage& image, const char (&fourcc)[5], int64_t width, int64_t height,
               ZAVTimeBase rate = ZAVTimeBase(30000, 1001))
{
    const uint32_t code = RynFourcc::Code(fourcc);
    const int64_t rowBytes = RowBytesOf(code, width);
    image.SetType64(RynDataVideoImage::kPixelFormat, code);
    image.SetType64(RynDataVideoImage::kWidth, width);
    image.SetType64(RynDataVideoImage::kHeight, height);
    image.SetType64(RynDataVideoImage::kRowBytes, rowBytes);
    image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, rate);
    image.SetType64(RynDataVideoImage::kFrameNumber, 42);
    // Setting the byte count gives the image its storage, so the address is asked for afterwards.
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(image.SetType64(RynDataVideoImage::kPixelBytes, rowBytes * height), 0);
    uint8_t* p = Pixels(image);
    ASSERT_NE(p, nullptr);
    // The remainder is at most 249, so the bytes run from 1 to 250 and the packet start 0x00 0xFF
    // 0xFF cannot occur in an untouched picture. The row number is mixed in so that a picture
    // shifted by a line compares unequal: with 1,440-byte rows, column 0 holds 1 in row 0 and 82
    // in row 1.
    for (int64_t i = 0; i < rowBytes * height; ++i) p[i] = static_cast<uint8_t>(1 + (i * 7 + i / rowBytes) % 250);
}

// Takes a copy, so a result can still be compared after the image has changed. Without storage the
// vector is empty.
std::vector<uint8_t> Bytes(RynData& image)
{
    const int64_t size = image.Get64(RynDataVideoImage::kPixelBytes);
    const uint8_t* p = Pixels(image);
    return p ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>();
}

// '2vuy' stores Cb Y Cr Y, so the luma of pixel x is byte 2x + 1. One element comes out per pixel,
// which lets a packet byte be indexed directly.
std::vector<uint8_t> Luma2vuy(RynData& image, int64_t line)
{
    const int64_t width = image.Get64(RynDataVideoImage::kWidth), rowBytes = image.Get64(RynDataVideoImage::kRowBytes);
    std::vector<uint8_t> out;
    for (int64_t x = 0; x < width; ++x) out.push_back(Pixels(image)[line * rowBytes + 2 * x + 1]);
    return out;
}

// A v210 group packs twelve 10-bit components, six pixels, into four 32-bit words of three each.
// Luma of a pixel is component 2 * pixel + 1: pixel 4 is component 9, the low bits of word 3 in
// group 0, and pixel 6 is component 13, bits 10 to 19 of word 0 in group 1.
uint32_t V210Luma(RynData& image, int64_t line, int64_t pixel)
{
    const uint8_t* p = Pixels(image) + line * image.Get64(RynDataVideoImage::kRowBytes);
    const int64_t k = 2 * pixel + 1, group = k / 12, j = k % 12;
    uint32_t w;
    std::memcpy(&w, p + group * 16 + (j / 3) * 4, 4);
    return w >> (10 * (j % 3)) & 0x3FF;
}

// Tests fill the picture and the ancillary item after both were added, so the frame has to refer
// to these very members when the module reads it.
struct Playout {
    RynDataFrame frame;
    RynDataVideoImage picture;
    RynDataAncillary ancillary;
    Playout() {
        frame.AddItem(&picture, 1);
        frame.AddItem(&ancillary, 1);
    }
};

// Odd parity in bit 7, as line 21 carries it.
uint8_t Odd(uint8_t v)
{
    // Bit 7 of the argument is ignored. 0x14 has two bits set and becomes 0x94, 0x2C has three and
    // stays as it is, and a null byte becomes 0x80.
    return (__builtin_popcount(v & 0x7F) & 1) ? (v & 0x7F) : (v | 0x80);
}

// The order of kCaptionBytes, lowest byte first: a and b are the pair of field 1, c and d the pair
// of field 2.
uint32_t Pack(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
}

} // namespace

// Playout and capture run on one module that stays open over two frames, because the packet's
// sequence counter has to carry on between them. The packets are collected and parsed by a script
// that shares no code with the module.
TEST(RynImageAncillary, PlayoutOf1080GainsVancWithACdpThatCaptureReadsBack) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    RynImageAncillary module;
    ASSERT_EQ(module.Open(), 0);
    std::vector<std::vector<uint8_t>> cdps;
    for (int n = 0; n < 2; ++n) {
        Playout play;
        MakeImage(play.picture, "2vuy", 1920, 1080);
        play.ancillary.SetType64(RynDataAncillary::kHasData, 1);
        // Field 1 carries 0x14 0x2C in the first frame and 0x14 0x2D in the second, so the script
        // can tell the frames apart. Field 2 carries two null bytes with their parity bit.
        play.ancillary.SetType64(RynDataAncillary::kCaptionBytes, Pack(Odd(0x14), Odd(0x2C + n), 0x80, 0x80));
        RynDataVideoImage out;
        ASSERT_EQ(module.Do(&play.frame, &out), 0);
        // 32 VANC lines go on top of the 1,080 picture lines, which makes 1,112 lines of 3,840
        // bytes.
        ASSERT_EQ(out.Get64(RynDataVideoImage::kHeight), 1112);
        ASSERT_EQ(out.Get64(RynDataVideoImage::kAncillaryLines), 32);
        ASSERT_EQ(out.Get64(RynDataVideoImage::kPixelBytes), 3840 * 1112);
        ASSERT_EQ(out.Get64(RynDataVideoImage::kFrameNumber), 42);
        const auto all = Bytes(out);
        const auto picture = Bytes(play.picture);
        // The picture has to follow unchanged right after the 32 added lines, at byte 122,880.
        EXPECT_TRUE(std::equal(picture.begin(), picture.end(), all.begin() + 32 * 3840));
        for (int64_t line = 0; line < 32; ++line) {
            if (line == 8)
                continue;
            // The lines that carry no packet may hold no zero byte, since a zero could be taken
            // for the start of a packet header.
            for (int64_t i = 0; i < 3840; ++i) ASSERT_NE(all[line * 3840 + i], 0) << line;
        }
        // At 29.97 the packet sits in the luma bytes of line 8.
        const auto luma = Luma2vuy(out, 8);
        // 0x00 0xFF 0xFF opens an ancillary packet, and 0x61 0x01 identifies it as 708 captions.
        // The data count follows at index 5 and the payload at index 6.
        ASSERT_EQ(std::vector<uint8_t>(luma.begin(), luma.begin() + 5), (std::vector<uint8_t>{0, 0xFF, 0xFF, 0x61, 0x01}));
        const uint8_t dc = luma[5];
        ASSERT_GT(dc, 10);
        // The lower bound on the count is asserted first, so an empty or stub packet stops the
        // test before its bytes are cut out here.
        const std::vector<uint8_t> cdp(luma.begin() + 6, luma.begin() + 6 + dc);
        cdps.push_back(cdp);

        // Capture: the packet is found and the VANC lines stripped again.
        RynDataFrame capture;
        RynDataVideoImage captured;
        RynDataAncillary read;
        capture.AddItem(&captured, 1);
        capture.AddItem(&read, 1);
        // The same Do runs the other way when the source is an image and the target a frame: one
        // call fills the ancillary item and the stripped picture.
        ASSERT_EQ(module.Do(&out, &capture), 0);
        EXPECT_EQ(read.Get64(RynDataAncillary::kHasData), 1);
        ASSERT_EQ(read.Get64(RynDataAncillary::kPacketBytes), dc);
        int64_t address = 0;
        // The stored packet is the bare payload: its size equals the data count, without the six
        // header bytes in front.
        read.QueryType64(RynDataAncillary::kPacketAddress, &address);
        EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(static_cast<intptr_t>(address)), cdp.data(), dc), 0);
        EXPECT_EQ(captured.Get64(RynDataVideoImage::kHeight), 1080);
        EXPECT_EQ(captured.Get64(RynDataVideoImage::kAncillaryLines), 0);
        EXPECT_EQ(Bytes(captured), picture);
    }
    // An independent reading of the CDPs: identifier, length, 29.97 rate
    // code, checksum, cc_data with both fields' pairs, and a sequence
    // counter that runs on from frame to frame.
    const std::string file = dir.path + "/cdps.bin";
    std::vector<uint8_t> joined;
    // The packets are written back to back with no separator. The script finds the next one by the
    // length byte inside each, so a wrong length also breaks the reading of the second.
    for (const auto& c : cdps) joined.insert(joined.end(), c.begin(), c.end());
    WriteFile(file, joined.data(), joined.size());
    const std::string script = dir.path + "/check.py";
    // A CDP starts with 0x96 0x69, its length, the rate code in the high half of byte 3, a flags
    // byte and a 16-bit sequence number. An optional time code section of five bytes may precede
    // the caption section 0x72, whose low five count bits give the number of three-byte entries.
    // 0xFC marks a valid field 1 pair and 0xFD a field 2 pair; 0x2D appears as 0xAD because of its
    // parity bit.
    const std::string py = R"(import sys
data = open(sys.argv[1], 'rb').read()
seqs = []
pos = 0
n = 0
while pos < len(data):
    cdp = data[pos:pos + data[pos + 2]]
    assert cdp[0:2] == b'\x96\x69', 'identifier'
    assert cdp[3] >> 4 == 4, 'rate %02x' % cdp[3]
    assert sum(cdp) % 256 == 0, 'checksum'
    seqs.append(cdp[5] << 8 | cdp[6])
    i = 7
    if cdp[4] & 0x80:
        i += 5
    assert cdp[i] == 0x72, 'ccdata section'
    count = cdp[i + 1] & 0x1F
    triples = [cdp[i + 2 + 3 * k: i + 5 + 3 * k] for k in range(count)]
    f1 = bytes([0xFC, 0x94, 0x2C if n == 0 else 0xAD])
    assert triples[0] == f1, 'field 1 %s' % triples[0].hex()
    assert triples[1] == bytes([0xFD, 0x80, 0x80]), 'field 2 %s' % triples[1].hex()
    pos += len(cdp)
    n += 1
assert n == 2 and seqs[1] == (seqs[0] + 1) % 65536, 'sequence %s' % seqs
print('CDP OK')
)";
    WriteFile(script, py.data(), py.size());
    // A failed assertion ends the script before it prints CDP OK, so finding those words proves
    // that both packets passed.
    const std::string report = RunCommand(std::string(ZAV_PYTHON) + " '" + script + "' '" + file + "'");
    EXPECT_NE(report.find("CDP OK"), std::string::npos) << report;
}

// A 720-line picture gains 20 lines rather than 32. The ancillary item has its data flag set but
// neither caption nor packet bytes, and a packet must still be written.
TEST(RynImageAncillary, PlayoutOf720LinesPutsThePacketOnLine4) {
    RynImageAncillary module;
    ASSERT_EQ(module.Open(), 0);
    Playout play;
    MakeImage(play.picture, "2vuy", 1280, 720, ZAVTimeBase(60000, 1001));
    play.ancillary.SetType64(RynDataAncillary::kHasData, 1);
    RynDataVideoImage out;
    ASSERT_EQ(module.Do(&play.frame, &out), 0);
    EXPECT_EQ(out.Get64(RynDataVideoImage::kHeight), 740);
    EXPECT_EQ(out.Get64(RynDataVideoImage::kAncillaryLines), 20);
    const auto luma = Luma2vuy(out, 4);
    EXPECT_EQ(std::vector<uint8_t>(luma.begin(), luma.begin() + 5), (std::vector<uint8_t>{0, 0xFF, 0xFF, 0x61, 0x01}));
}

TEST(RynImageAncillary, FastRates1080PutThePacketOnLine0AndCaptureSearchesFromThere) {
    RynImageAncillary module;
    ASSERT_EQ(module.Open(), 0);
    Playout play;
    MakeImage(play.picture, "2vuy", 1920, 1080, ZAVTimeBase(60000, 1001));
    play.ancillary.SetType64(RynDataAncillary::kHasData, 1);
    RynDataVideoImage out;
    ASSERT_EQ(module.Do(&play.frame, &out), 0);
    const auto luma = Luma2vuy(out, 0);
    EXPECT_EQ(std::vector<uint8_t>(luma.begin(), luma.begin() + 5), (std::vector<uint8_t>{0, 0xFF, 0xFF, 0x61, 0x01}));
    RynDataAncillary read;
    ASSERT_EQ(module.ReadCea708(&out, &read), 0);
    EXPECT_EQ(read.Get64(RynDataAncillary::kPacketBytes), luma[5]);
}

// An 8-bit line has no room for the parity bits of ancillary words, so they can be checked only in
// a 10-bit format.
TEST(RynImageAncillary, PayloadWordsInV210CarryTheirParity) {
    RynImageAncillary module;
    ASSERT_EQ(module.Open(), 0);
    Playout play;
    MakeImage(play.picture, "v210", 1920, 1080);
    play.ancillary.SetType64(RynDataAncillary::kHasData, 1);
    // A ready-made packet from identifier to payload: 0x61 0x01, a count of 3, then three bytes.
    // The module is expected to put just the three start words in front of it.
    const std::vector<uint8_t> payload = {0x61, 0x01, 0x03, 0xAA, 0xBB, 0xCC};
    // The size is set before the address is asked for, as the item needs storage before the
    // payload can be copied into it.
    ASSERT_EQ(play.ancillary.SetType64(RynDataAncillary::kPacketBytes, static_cast<int64_t>(payload.size())), 0);
    int64_t address = 0;
    play.ancillary.QueryType64(RynDataAncillary::kPacketAddress, &address);
    std::memcpy(reinterpret_cast<void*>(static_cast<intptr_t>(address)), payload.data(), payload.size());
    RynDataVideoImage out;
    ASSERT_EQ(module.Do(&play.frame, &out), 0);
    ASSERT_EQ(out.Get64(RynDataVideoImage::kHeight), 1112);
    // Bit 8 is the even parity of the low eight bits and bit 9 its inverse. 0x61 has three bits
    // set, so bit 8 is added and gives 0x161; 0x03 has two, so bit 9 is added and gives 0x203. The
    // start words 0x000 and 0x3FF are exempt from this.
    const uint32_t expected[] = {0x000, 0x3FF, 0x3FF, 0x161, 0x101, 0x203, 0x2AA, 0x2BB, 0x2CC};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(V210Luma(out, 8, i), expected[i]) << i;
    // Capture of a v210 image reads no packet but still strips 32 lines.
    RynDataFrame capture;
    RynDataVideoImage captured;
    RynDataAncillary read;
    capture.AddItem(&captured, 1);
    capture.AddItem(&read, 1);
    // The direct reader answers 3 for this format, yet Do below must return 0: a packet that
    // cannot be read does not fail the capture of the picture.
    EXPECT_EQ(module.ReadCea708(&out, &read), 3);
    ASSERT_EQ(module.Do(&out, &capture), 0);
    EXPECT_EQ(captured.Get64(RynDataVideoImage::kHeight), 1080);
    EXPECT_EQ(Bytes(captured), Bytes(play.picture));
}

// A 486-line picture keeps its height, and the captions are drawn as a waveform into rows 1 and 2,
// one row for each field. Each frame is read back by the module and then handed to ffmpeg with the
// others.
TEST(RynImageAncillary, PlayoutOf486LinesDrawsLine21ThatFfmpegReads) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    RynImageAncillary module;
    ASSERT_EQ(module.Open(), 0);
    // The three frames cover text in field 1 with a control code in field 2, the reverse, and a
    // field 2 that carries nulls.
    const std::vector<uint32_t> sent = {Pack(Odd('H'), Odd('i'), Odd(0x15), Odd(0x2C)),
                                        Pack(Odd(0x14), Odd(0x20), Odd('O'), Odd('k')),
                                        Pack(Odd('A'), Odd('B'), 0x80, 0x80)};
    std::vector<uint8_t> raw;
    for (uint32_t bytes : sent) {
        Playout play;
        MakeImage(play.picture, "2vuy", 720, 486);
        play.ancillary.SetType64(RynDataAncillary::kHasData, 1);
        play.ancillary.SetType64(RynDataAncillary::kCaptionBytes, bytes);
        RynDataVideoImage out;
        ASSERT_EQ(module.Do(&play.frame, &out), 0);
        ASSERT_EQ(out.Get64(RynDataVideoImage::kHeight), 486);
        ASSERT_EQ(out.Get64(RynDataVideoImage::kAncillaryLines), 0);
        const auto all = Bytes(out);
        raw.insert(raw.end(), all.begin(), all.end());
        // Lines other than 1 and 2 are the picture.
        const auto picture = Bytes(play.picture);
        // Row 0 is the first 1,440 bytes and the picture resumes at row 3, so these two
        // comparisons leave out just the drawn rows.
        EXPECT_TRUE(std::equal(picture.begin(), picture.begin() + 1440, all.begin()));
        EXPECT_TRUE(std::equal(picture.begin() + 3 * 1440, picture.end(), all.begin() + 3 * 1440));
        // Capture reads both fields back.
        RynDataAncillary read;
        // With a bare ancillary item as the target, Do reads captions and produces no picture. The
        // four bytes must come back with their parity bits still in place.
        ASSERT_EQ(module.Do(&out, &read), 0);
        EXPECT_EQ(read.Get64(RynDataAncillary::kHasData), 1);
        EXPECT_EQ(static_cast<uint32_t>(read.Get64(RynDataAncillary::kCaptionBytes)), bytes);
    }
    const std::string file = dir.path + "/frames.uyvy", meta = dir.path + "/meta.txt";
    WriteFile(file, raw.data(), raw.size());
    // ffmpeg calls the '2vuy' byte order uyvy422. Raw video has no header, so the size must be
    // given and must match the frames that were joined.
    const std::string report = RunCommand("ffmpeg -nostdin -hide_banner -loglevel error -f rawvideo -pix_fmt uyvy422 "
                                          "-s 720x486 -i '" + file + "' -vf readeia608,metadata=mode=print:file='" +
                                          meta + "' -f null -");
    const std::string text = RunCommand("cat '" + meta + "'");
    // readeia608 reports the first caption line of each frame (line 21 at row 1).
    for (uint32_t bytes : sent) {
        char expected[32];
        // The filter prints the first byte of the pair in front, while Pack keeps it lowest, so
        // the bytes are taken out singly. 'H' and 'i' become 0xC8 and 0xE9 with parity, and the
        // text is .cc=0xC8E9.
        std::snprintf(expected, sizeof expected, ".cc=0x%02X%02X", bytes & 0xFF, bytes >> 8 & 0xFF);
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text << report;
    }
}

// An ancillary source and an image target make Do draw into the picture in place. Both formats are
// tested with the rows stored from bottom to top.
TEST(RynImageAncillary, Line21RoundTripsThroughV210AndYuy2) {
    RynImageAncillary module;
    ASSERT_EQ(module.Open(), 0);
    for (const char* fourcc : {"v210", "YUY2"}) {
        SCOPED_TRACE(fourcc);
        RynDataVideoImage image;
        // MakeImage takes a literal of exactly five characters by reference, so the loop's pointer
        // cannot be passed on and the literal is repeated.
        if (fourcc[0] == 'v')
            MakeImage(image, "v210", 720, 486);
        else
            MakeImage(image, "YUY2", 720, 486);
        image.SetType64(RynDataVideoImage::kBottomUp, 1);   // bottom-to-top: line 21 at index 484
        RynDataAncillary anc;
        anc.SetType64(RynDataAncillary::kHasData, 1);
        const uint32_t bytes = Pack(Odd('C'), Odd('C'), Odd(0x14), Odd(0x2F));
        anc.SetType64(RynDataAncillary::kCaptionBytes, bytes);
        ASSERT_EQ(module.Do(&anc, &image), 0);
        RynDataAncillary read;
        ASSERT_EQ(module.Do(&image, &read), 0);
        EXPECT_EQ(static_cast<uint32_t>(read.Get64(RynDataAncillary::kCaptionBytes)), bytes);
        // The waveform landed on the mirrored lines only.
        image.SetType64(RynDataVideoImage::kBottomUp, 0);
        // With the flag cleared, the reader looks at rows 1 and 2, which still hold the test
        // pattern. Getting the sent bytes there would mean that drawing had ignored the row order.
        RynDataAncillary upright;
        module.ReadLine21(&image, &upright);
        EXPECT_NE(static_cast<uint32_t>(upright.Get64(RynDataAncillary::kCaptionBytes)), bytes);
    }
}

// Two routes to the same 'YUY2' lines are compared: drawing straight into such a picture, and
// drawing into '2vuy' and converting the result afterwards.
TEST(RynImageAncillary, IsAnImageModuleWhoseLinesGoThroughTheImageConverter) {
    RynImageAncillary module;
    EXPECT_FALSE(module.wantsPrimitives);
    ASSERT_EQ(module.Open(), 0);
    EXPECT_EQ(module.primitives, nullptr);  // the module itself loads none
    // Line 21 drawn into a 'YUY2' picture equals the '2vuy' drawing
    // converted by the image conversion module.
    RynDataVideoImage yuv, yuy2;
    // Both pictures start with identical bytes in memory, although the two formats read them in a
    // different order.
    MakeImage(yuv, "2vuy", 720, 486);
    MakeImage(yuy2, "YUY2", 720, 486);
    RynDataAncillary anc;
    anc.SetType64(RynDataAncillary::kHasData, 1);
    anc.SetType64(RynDataAncillary::kCaptionBytes, Pack(Odd('H'), Odd('i'), Odd(0x14), Odd(0x2C)));
    ASSERT_EQ(module.Do(&anc, &yuv), 0);
    ASSERT_EQ(module.Do(&anc, &yuy2), 0);
    RynImageConv conv;
    conv.Open();
    RynDataVideoImage converted;
    // The target is given a pixel format and nothing else; size and storage come from the
    // conversion.
    converted.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("YUY2"));
    ASSERT_EQ(conv.Do(&yuv, &converted), 0);
    // Comparison is limited to the drawn rows. Elsewhere the converted picture has its bytes
    // reordered while the other still has the raw pattern, so those rows would differ.
    for (int line : {1, 2})
        EXPECT_EQ(std::memcmp(Pixels(converted) + line * 1440, Pixels(yuy2) + line * 1440, 1440), 0) << line;
    conv.Close();
    EXPECT_EQ(module.Close(), 0);
}

TEST(RynImageAncillary, Line21InV210MatchesFfmpegsV210Encoder) {
    // ffmpeg packs the same waveform, given as exact 10-bit planes, into
    // v210; the two lines must agree bit for bit.
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    RynImageAncillary module;
    ASSERT_EQ(module.Open(), 0);
    RynDataVideoImage image;
    MakeImage(image, "v210", 720, 486);
    RynDataAncillary anc;
    anc.SetType64(RynDataAncillary::kHasData, 1);
    const uint32_t bytes = Pack(Odd('V'), Odd('2'), Odd(0x15), Odd(0x2F));
    anc.SetType64(RynDataAncillary::kCaptionBytes, bytes);
    ASSERT_EQ(module.Do(&anc, &image), 0);

    // The planes start as black in 10-bit video levels: luma 64 and neutral chroma 512. Each
    // chroma plane has half the width, 360 samples a row.
    std::vector<uint16_t> y(720 * 486, 64), cb(360 * 486, 512), cr(360 * 486, 512);
    CVRDLine21Captioner captioner;
    for (int field = 0; field < 2; ++field) {
        // Field 0 takes bits 0 to 15 of the packed value and field 1 bits 16 to 31, low byte first
        // in both. The line is copied out before the captioner is asked for the next one.
        const uint8_t* line = captioner.EncodeLine(static_cast<uint8_t>(bytes >> (16 * field)),
                                                   static_cast<uint8_t>(bytes >> (16 * field + 8)));
        const int row = 1 + field;
        for (int x = 0; x < 360; ++x) {
            // Four bytes Cb Y Cr Y describe two pixels. Shifting by two turns an 8-bit level into
            // its 10-bit equal, 16 into 64 for instance, with no rounding that could hide a
            // difference.
            cb[row * 360 + x] = static_cast<uint16_t>(line[4 * x] << 2);
            y[row * 720 + 2 * x] = static_cast<uint16_t>(line[4 * x + 1] << 2);
            cr[row * 360 + x] = static_cast<uint16_t>(line[4 * x + 2] << 2);
            y[row * 720 + 2 * x + 1] = static_cast<uint16_t>(line[4 * x + 3] << 2);
        }
    }
    std::vector<uint16_t> planes(y);
    // The planar format expects the whole luma plane, then Cb, then Cr. The samples are 16 bits
    // wide, hence twice the element count in bytes below.
    planes.insert(planes.end(), cb.begin(), cb.end());
    planes.insert(planes.end(), cr.begin(), cr.end());
    const std::string in = dir.path + "/planes.yuv", out = dir.path + "/frame.v210";
    WriteFile(in, planes.data(), planes.size() * 2);
    const std::string report = RunCommand("ffmpeg -nostdin -hide_banner -loglevel error -f rawvideo -pix_fmt yuv422p10le "
                                          "-s 720x486 -i '" + in + "' -c:v v210 -f rawvideo -y '" + out + "'");
    const auto theirs = audiotest::ReadFile(out);
    ASSERT_EQ(theirs.size(), 1920u * 486) << report;
    const auto ours = Bytes(image);
    // The rest of the two frames differs by design, test pattern here and black there, so rows 1
    // and 2 alone are compared, 1,920 bytes each.
    for (int row = 1; row <= 2; ++row)
        EXPECT_TRUE(std::equal(ours.begin() + row * 1920, ours.begin() + (row + 1) * 1920, theirs.begin() + row * 1920))
            << "line " << row;
}

// Lines above 486 count as VANC and push the index down: 508 has 22 extra, so field 0 moves from 1
// to 23, and 514 has 28, so field 1 moves from 2 to 30. Bottom-up storage mirrors the index, 485 -
// 1 = 484.
TEST(RynImageAncillary, Line21Indexes) {
    RynImageAncillary module;
    RynDataVideoImage image;
    int index = -1;
    struct Case {
        int64_t height, bottomUp;
        int field, expected;
        bool ok;
    } cases[] = {{486, 0, 0, 1, true},    {486, 0, 1, 2, true},    {508, 0, 0, 23, true}, {514, 0, 1, 30, true},
                 {486, 1, 0, 484, true},  {486, 1, 1, 483, true},  {480, 0, 0, 0, false}, {486, 0, 2, 0, false},
                 {1080, 0, 0, 0, false}};
    // The index variable carries over between cases. The first refused case follows one that left
    // 483, so the expected 0 shows that a refusal writes the index too.
    for (const Case& c : cases) {
        image.SetType64(RynDataVideoImage::kHeight, c.height);
        image.SetType64(RynDataVideoImage::kBottomUp, c.bottomUp);
        EXPECT_EQ(module.GetLine21LineIndex(&image, c.field, &index), c.ok) << c.height << " " << c.field;
        EXPECT_EQ(index, c.expected);
    }
}

// Status 3 comes with usable data: the item is marked as filled and holds null pairs, so a
// consumer sees empty captions instead of old ones.
TEST(RynImageAncillary, ReadLine21OfA480LineImageStoresBlankBytes) {
    RynImageAncillary module;
    ASSERT_EQ(module.Open(), 0);
    RynDataVideoImage image;
    MakeImage(image, "2vuy", 720, 480);
    RynDataAncillary read;
    EXPECT_EQ(module.ReadLine21(&image, &read), 3);
    EXPECT_EQ(read.Get64(RynDataAncillary::kHasData), 1);
    // Four null bytes with odd parity. The comparison is made in 64 bits, so the value must be
    // stored without sign extension.
    EXPECT_EQ(read.Get64(RynDataAncillary::kCaptionBytes), 0x80808080);
}

// The strip depends on VANC lines being present: a plain 1,080-line image passes through whole,
// and the missing packet does not turn the result into an error.
TEST(RynImageAncillary, A1080CaptureWithoutVancKeepsEveryLine) {
    RynImageAncillary module;
    ASSERT_EQ(module.Open(), 0);
    RynDataVideoImage image;
    MakeImage(image, "2vuy", 1920, 1080);
    RynDataFrame capture;
    RynDataVideoImage captured;
    RynDataAncillary read;
    capture.AddItem(&captured, 1);
    capture.AddItem(&read, 1);
    ASSERT_EQ(module.Do(&image, &capture), 0);
    EXPECT_EQ(captured.Get64(RynDataVideoImage::kHeight), 1080);
    EXPECT_EQ(Bytes(captured), Bytes(image));
}

TEST(RynImageAncillary, RefusedImagesAndEmptyAncillaryData) {
    RynImageAncillary module;
    RynDataVideoImage image, out;
    MakeImage(image, "2vuy", 1920, 1080);
    RynDataAncillary anc;
    // The module refuses work until it is open, whatever the arguments.
    EXPECT_EQ(module.Do(&anc, &image), 3);   // not open
    ASSERT_EQ(module.Open(), 0);
    EXPECT_EQ(module.Query(&image), 3);
    EXPECT_EQ(module.Set(&image), 3);
    EXPECT_EQ(module.Read(&image), 3);
    EXPECT_EQ(module.Do(&image, &image), 3);
    // The item's data flag is not set yet, so both calls succeed as no-ops. The order matters:
    // once the flag is set further down, they have to judge the image.
    EXPECT_EQ(module.DrawLine21(&anc, &image), 0);      // nothing to draw
    EXPECT_EQ(module.InsertCea708(&anc, &image), 0);
    image.SetType64(RynDataVideoImage::kBottomUp, 1);
    EXPECT_EQ(module.AddVancLines(&image, &out), 3);    // bottom-to-top
    RynDataVideoImage rgb;
    MakeImage(rgb, "2vuy", 64, 64);
    // The format is changed after the image was built, so the buffer keeps its '2vuy' size while
    // the code names an RGB layout.
    rgb.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("BGRA"));
    EXPECT_EQ(module.AddVancLines(&rgb, &out), 3);
    RynDataVideoImage empty;
    empty.SetType64(RynDataVideoImage::kHeight, 486);
    empty.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("2vuy"));
    anc.SetType64(RynDataAncillary::kHasData, 1);
    // Here the height and format are acceptable but there are no pixels, which is told apart from
    // an unsuitable image by status 4 instead of 3.
    EXPECT_EQ(module.DrawLine21(&anc, &empty), 4);
    // A geometry larger than the buffer is not read past.
    RynDataVideoImage lying;
    MakeImage(lying, "2vuy", 720, 486);
    // Ten times the real height: the claim is 4,860 rows of 1,440 bytes while the buffer holds
    // 486.
    lying.SetType64(RynDataVideoImage::kHeight, 4860);
    EXPECT_EQ(module.AddVancLines(&lying, &out), 3);
    // 708 packets need a VANC image of a known height.
    RynDataVideoImage odd;
    MakeImage(odd, "2vuy", 720, 600);
    odd.SetType64(RynDataVideoImage::kAncillaryLines, 20);
    EXPECT_EQ(module.InsertCea708(&anc, &odd), 3);
    EXPECT_EQ(module.Close(), 0);
}

TEST(RynImageAncillary, ReadCea708CopiesNoMoreThanTheVancHolds) {
    RynImageAncillary module;
    ASSERT_EQ(module.Open(), 0);
    RynDataVideoImage image;
    MakeImage(image, "2vuy", 1920, 1112);
    image.SetType64(RynDataVideoImage::kAncillaryLines, 32);
    // A header in the last pixels of the VANC area promising 255 bytes.
    uint8_t* line = Pixels(image) + 31 * 3840;
    const uint8_t tail[] = {0x00, 0xFF, 0xFF, 0x61, 0x01, 0xFF, 0x96, 0x69};
    // The eight values fill the luma of pixels 1,912 to 1,919 on the last VANC line. Six of them
    // are the header, so just 0x96 and 0x69 remain of the promised payload and the stored size
    // must be 2.
    for (int i = 0; i < 8; ++i) line[2 * (1920 - 8 + i) + 1] = tail[i];
    RynDataAncillary read;
    ASSERT_EQ(module.ReadCea708(&image, &read), 0);
    ASSERT_EQ(read.Get64(RynDataAncillary::kPacketBytes), 2);
    // No header at all.
    RynDataVideoImage plain;
    MakeImage(plain, "2vuy", 1920, 1112);
    plain.SetType64(RynDataVideoImage::kAncillaryLines, 32);
    // The same item is used again on purpose: a failed search has to clear the two bytes left by
    // the previous read.
    EXPECT_EQ(module.ReadCea708(&plain, &read), 3);
    EXPECT_EQ(read.Get64(RynDataAncillary::kHasData), 0);
    EXPECT_EQ(read.Get64(RynDataAncillary::kPacketBytes), 0);
}

TEST(RynImageAncillary, RandomVancAndGeometryNeverReadOutside) {
    RynImageAncillary module;
    ASSERT_EQ(module.Open(), 0);
    // A fixed seed keeps the rounds the same from run to run, so a failing round can be repeated.
    std::mt19937 rng(24);
    for (int round = 0; round < 150; ++round) {
        RynDataVideoImage image;
        const int64_t heights[] = {486, 508, 514, 740, 1112, 480, 20, 1};
        const int64_t height = heights[rng() % 8];
        const int64_t width = 1 + rng() % 800;
        const char* codes[] = {"2vuy", "YUY2", "v210"};
        const char* code = codes[rng() % 3];
        if (code[0] == '2')
            MakeImage(image, "2vuy", width, height);
        else if (code[0] == 'Y')
            MakeImage(image, "YUY2", width, height);
        else
            MakeImage(image, "v210", width, height);
        // The range is -2 to 37, which takes in negative counts and counts above the height of the
        // 20-line and 1-line images.
        image.SetType64(RynDataVideoImage::kAncillaryLines, static_cast<int64_t>(rng() % 40) - 2);
        image.SetType64(RynDataVideoImage::kBottomUp, rng() % 4 == 0);
        uint8_t* p = Pixels(image);
        const int64_t size = image.Get64(RynDataVideoImage::kPixelBytes);
        for (int k = 0; k < 40; ++k) {
            const int64_t at = static_cast<int64_t>(rng() % static_cast<uint32_t>(size));
            const uint8_t pattern[] = {0x00, 0xFF, 0xFF, 0x61, 0x01, static_cast<uint8_t>(rng())};
            // Writing every second byte places a packet header in luma or chroma, depending on
            // whether the start is odd or even. The last byte is a random data count, and the
            // bound cuts off headers that begin near the end of the buffer.
            for (int i = 0; i < 6 && at + 2 * i + 1 < size; ++i) p[at + 2 * i + 1] = pattern[i];
        }
        RynDataFrame capture;
        RynDataVideoImage captured;
        RynDataAncillary read;
        capture.AddItem(&captured, 1);
        capture.AddItem(&read, 1);
        const int result = module.Do(&image, &capture);
        // Either outcome is fine for random input. The calls below go unchecked for their status,
        // as they are run for their memory accesses.
        EXPECT_TRUE(result == 0 || result == 3) << result;
        RynDataAncillary anc;
        anc.SetType64(RynDataAncillary::kHasData, 1);
        anc.SetType64(RynDataAncillary::kCaptionBytes, static_cast<int64_t>(rng()));
        // Drawing changes the image in place, so the capture and the packet insertion after it
        // work on a picture that may already carry a waveform.
        module.Do(&anc, &image);
        RynDataVideoImage out;
        Playout play;
        module.Do(&image, &read);
        module.InsertCea708(&anc, &image);
    }
}
