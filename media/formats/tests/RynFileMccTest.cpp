// The MCC side file: the code letters both ways, the header and rate line,
// packet lines read back byte for byte under the file's own rate, refusal
// of malformed lines, ffmpeg decoding our captions at the right times, a
// file made to the published layout by hand, the parser registry's
// factories, and bounded random mutation of the parser.
#include "FormatTestSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/clip/RynParserRegistry.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataMedia.h"
#include "media/formats/captions/CaptionFileFactories.h"
#include "media/formats/captions/MccHeader.h"
#include "media/formats/captions/RynFileMcc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>

namespace {

using fmttest::TempFolder;
using Bytes = std::vector<uint8_t>;

uint8_t Parity(uint8_t c)
{
    // Clearing the top bit first makes the result depend on the seven data bits alone. The bit is
    // then set when their count of ones is even, so the whole byte ends up odd: 0x14 has two ones
    // and becomes 0x94, 0x49 has three and stays, and 0 becomes 0x80.
    c &= 0x7F;
    return (__builtin_popcount(c) % 2 == 0) ? static_cast<uint8_t>(c | 0x80) : c;
}

// A 29.97 caption distribution packet with one field-1 pair and 19 empty
// triples, its checksum making the byte sum 0.
Bytes Cdp(uint8_t a, uint8_t b, uint16_t sequence)
{
    // The third byte is a length placeholder. It can only be filled in once the triples and the
    // footer are in place.
    Bytes p = {0x96, 0x69, 0, 0x4F, 0x43, uint8_t(sequence >> 8), uint8_t(sequence), 0x72, 0xE0 | 20};
    p.insert(p.end(), {0xFC, Parity(a), Parity(b)});
    p.insert(p.end(), {0xFD, 0x80, 0x80});
    // With the two triples above, these 18 make 20, matching the count in the low bits of 0xE0 |
    // 20. Change one and the other must follow.
    for (int i = 0; i < 18; ++i)
        p.insert(p.end(), {0xFA, 0x00, 0x00});
    // The footer repeats the sequence number from the header, so both places must take the same
    // value.
    p.insert(p.end(), {0x74, uint8_t(sequence >> 8), uint8_t(sequence)});
    // The extra one is the checksum byte still to be pushed: 9 header bytes, 60 of triples and 3
    // of footer give 72, so the length is 73. It must be set before the summing below, which
    // includes it.
    p[2] = static_cast<uint8_t>(p.size() + 1);
    unsigned sum = 0;
    for (uint8_t v : p)
        sum += v;
    // When the sum's low byte is already 0 this gives 256, which the cast turns into 0, so the
    // total still comes out as 0 modulo 256.
    p.push_back(static_cast<uint8_t>(256 - (sum & 0xFF)));
    return p;
}

// Gives the part of a packet line that follows the TAB, from the T to the checksum digits, or an
// empty string when the bytes are refused.
std::string Packet(const Bytes& b) { return RynFileMcc::EncodePacket(b.data(), b.size()); }

TEST(RynFileMcc, CodeLettersOfThePublishedTable)
{
    // Each part of this packet calls for a different code: S for 96 69, Q for FC 80 80, O for nine
    // empty FA triples, then plain hexadecimal for 11. The last FA lacks its second zero, so it
    // stays FA and the single zero becomes Z. The bytes number 2 + 3 + 27 + 3 = 35, hence T23.
    Bytes cdp = {0x96, 0x69, 0xFC, 0x80, 0x80};
    for (int i = 0; i < 9; ++i)
        cdp.insert(cdp.end(), {0xFA, 0, 0});
    cdp.insert(cdp.end(), {0x11, 0xFA, 0x00});
    // Checksum: 0x61 + 0x01 + 35 + the byte sum, modulo 256.
    unsigned sum = 0x62 + 35;
    for (uint8_t v : cdp)
        sum += v;
    char tail[3];
    snprintf(tail, sizeof tail, "%02X", sum & 0xFF);
    EXPECT_EQ(Packet(cdp), std::string("T23SQO11FAZ") + tail);
    Bytes eleven = {0x96, 0x69};
    for (int i = 0; i < 11; ++i)
        eleven.insert(eleven.end(), {0xFA, 0, 0});
    // One letter covers at most nine empty triples, so eleven are split into O for nine and H for
    // the other two.
    EXPECT_EQ(Packet(eleven).substr(0, 5), "T23SO");
    EXPECT_EQ(Packet(eleven).substr(5, 1), "H");
    // U needs E1 followed by three zeros. The second E1 has only two after it, so it must be
    // spelled out.
    EXPECT_EQ(Packet({0x96, 0x69, 0xE1, 0, 0, 0, 0xE1, 0, 0}).substr(0, 6), "T09SUE");
    EXPECT_EQ(Packet({0x96, 0x69, 0xFB, 0x80, 0x80, 0xFD, 0x80, 0x80}).substr(3, 3), "SPR");
    EXPECT_EQ(Packet({0x61, 0x01}), "");  // not a caption packet
    // 300 does not fit the two hexadecimal digits of the data count.
    EXPECT_EQ(Packet(Bytes(300, 0x96)), "");
}

std::string HeaderWithRate(const char* rate)
{
    // The blank line after the rate line ends the header. Packet lines are appended directly to
    // this string.
    return std::string(kMccHeader, kMccHeaderLength) + "\nUUID=0\nCreation Program=x\nCreation Date=x\nCreation Time=x\n" +
           "Time Code Rate=" + rate + "\n\n";
}

TEST(RynFileMcc, ReaderDecodesLinesUnderTheFilesRate)
{
    RynFileMcc mcc;
    const std::string text = HeaderWithRate("25") + "00:00:04:00\tT04SUZ00\r\n00:00:04:00\tT02S00\n00:00:10:01\tT03SFF00\n";
    ASSERT_EQ(mcc.ParseText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), ZAVTimeBase(30000, 1001)), 21)
        << "'U' is four bytes: the first line holds seven";
    // S, U and Z expand to 2 + 4 + 1 = 7 bytes, as T07 says. The closing 00 is not the real sum,
    // which would be 49, so the test relies on ParseText accepting a line without comparing it.
    // CRLF and LF endings are mixed on purpose in one file.
    const std::string good = HeaderWithRate("25") + "00:00:04:00\tT07SUZ00\r\n00:00:04:00\tT02S00\n00:00:10:01\tT03SFF00\n";
    ASSERT_EQ(mcc.ParseText(reinterpret_cast<const uint8_t*>(good.data()), good.size(), ZAVTimeBase(30000, 1001)), 0);
    // Two lines share the label 00:00:04:00 and both are kept as entries.
    ASSERT_EQ(mcc.Entries().size(), 3u);
    EXPECT_EQ(mcc.Entries()[0].time, 100);  // 25 fps from the rate line, not the fallback
    EXPECT_EQ(mcc.Entries()[0].bytes, (Bytes{0x96, 0x69, 0xE1, 0, 0, 0, 0}));
    // 10 seconds at 25 plus 1 frame is 251.
    EXPECT_EQ(mcc.Entries()[2].time, 251);
    EXPECT_EQ(mcc.Entries()[2].bytes, (Bytes{0x96, 0x69, 0xFF}));
    // Drop frame skips labels :00 and :01 at this minute, so the frame is 60 * 30 + 2 - 2 = 1800.
    // Under the fallback of 25 it would be 1502.
    const std::string df = HeaderWithRate("30DF") + "00:01:00:02\tT02S00\n";
    ASSERT_EQ(mcc.ParseText(reinterpret_cast<const uint8_t*>(df.data()), df.size(), ZAVTimeBase(25, 1)), 0);
    EXPECT_EQ(mcc.Entries()[0].time, 1800);  // drop frame from the rate line
}

TEST(RynFileMcc, MalformedFilesAreRefused)
{
    const std::string h = HeaderWithRate("30DF");
    // Except for the truncated first case, the header is valid and one packet line follows, so the
    // refusal has to come from that line. S alone stands for two bytes, which is why counts of 1
    // and 3 both disagree with it.
    const std::string cases[] = {
        h.substr(0, 1000),
        h + "00:00:00:00\tT02s00\n",      // lower-case code
        h + "00:00:00:00\tT02S9f00\n",    // lower-case hexadecimal (and too long)
        h + "00:00:00:00\tT00\n",         // zero data count
        h + "00:00:00:00\tT01S00\n",      // more bytes than the count
        h + "00:00:00:00\tT03S00\n",      // fewer bytes than the count
        h + "00:00:00:00\tT01ZZZZZ00\n",  // longer than the count allows
        h + "00:00:00:00 T02S00\n",       // no TAB
        h + "00:00:00\tT02S00\n",         // short time code
        h + "00:00:00:00\tX02S00\n",      // not an ancillary packet line
    };
    RynFileMcc mcc;
    for (const std::string& c : cases)
        EXPECT_EQ(mcc.ParseText(reinterpret_cast<const uint8_t*>(c.data()), c.size(), ZAVTimeBase(30000, 1001)), 21)
            << c.substr(h.size());
}

void SetRate(RynLib& m, int64_t scale, int64_t duration)
{
    // The rate reaches the module the way a clip's settings do, as the frame rate of a media
    // object. The writer needs it before Open.
    RynDataMedia media;
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(scale, duration));
    m.Set(&media);
}

// Writes one packet per listed frame through the module and closes.
void WriteMcc(const std::string& path, const std::vector<std::pair<int64_t, Bytes>>& packets, int64_t scale,
              int64_t duration)
{
    // A failed ASSERT leaves only this helper, and the calling test runs on. The io is declared
    // before the module so that it is destroyed after it.
    auto io = fmttest::OpenIo(path, true);
    ASSERT_TRUE(io);
    RynFileMcc mcc;
    fmttest::Attach(mcc, *io, path, true);
    SetRate(mcc, scale, duration);
    ASSERT_EQ(mcc.Open(), 0);
    for (const auto& p : packets) {
        RynDataAncillary a;
        // Writing takes the frame from kValue6, while reading asks for a frame through kValue2.
        a.SetType64(RynDataAncillary::kValue6, p.first);
        a.SetType64(RynDataAncillary::kValue2, 0);
        // The size is set first, so that the address asked for next has room for the whole packet
        // copied into it.
        ASSERT_EQ(a.SetType64(RynDataAncillary::kPacketBytes, static_cast<int64_t>(p.second.size())), 0);
        int64_t address = 0;
        a.QueryType64(RynDataAncillary::kPacketAddress, &address);
        memcpy(reinterpret_cast<void*>(static_cast<intptr_t>(address)), p.second.data(), p.second.size());
        ASSERT_EQ(mcc.Write(&a), 0);
    }
    // A packet that is not a caption packet gets 5 from Write, and the file must still close
    // normally afterwards.
    RynDataAncillary notCdp;
    notCdp.SetType64(RynDataAncillary::kPacketBytes, 4);
    EXPECT_EQ(mcc.Write(&notCdp), 5);
    ASSERT_EQ(mcc.Close(), 0);
}

// "HI" as a pop-on caption: shown at frame 40, erased at frame 100.
std::vector<std::pair<int64_t, Bytes>> HiCaption()
{
    // Control pairs are listed twice and the text pair once. The seven pairs go out on frames 34
    // to 40, so the second 0x14 0x2F lands on frame 40.
    const uint8_t pairs[][2] = {{0x14, 0x20}, {0x14, 0x20}, {0x14, 0x60}, {0x14, 0x60}, {'H', 'I'},
                                {0x14, 0x2F}, {0x14, 0x2F}};
    std::vector<std::pair<int64_t, Bytes>> out;
    uint16_t seq = 0;
    // Every frame from 30 to 109 gets a packet, 80 in all. Frames without a pair carry zeros,
    // which Parity turns into 0x80 0x80.
    for (int f = 30; f < 110; ++f) {
        uint8_t a = 0, b = 0;
        if (f >= 34 && f < 41)
            a = pairs[f - 34][0], b = pairs[f - 34][1];
        if (f == 100 || f == 101)
            a = 0x14, b = 0x2C;
        out.emplace_back(f, Cdp(a, b, seq++));
    }
    return out;
}

// Each packet is read back, byte for byte, at its frame.
void ExpectPacketsAtTheirFrames(RynFileMcc& mcc, const std::vector<std::pair<int64_t, Bytes>>& packets)
{
    for (const auto& p : packets) {
        RynDataAncillary a;
        a.SetType64(RynDataAncillary::kValue2, p.first);
        ASSERT_EQ(mcc.Read(&a), 0);
        int64_t length = 0, address = 0;
        a.QueryType64(RynDataAncillary::kPacketBytes, &length);
        a.QueryType64(RynDataAncillary::kPacketAddress, &address);
        // This must stop the helper on a mismatch, because the memcmp below reads the expected
        // number of bytes from the returned packet.
        ASSERT_EQ(length, static_cast<int64_t>(p.second.size())) << "frame " << p.first;
        EXPECT_EQ(memcmp(reinterpret_cast<void*>(static_cast<intptr_t>(address)), p.second.data(), p.second.size()), 0);
    }
}

TEST(RynFileMcc, WrittenFileReadsBackAndCarriesTheRateLine)
{
    TempFolder tmp;
    const std::string path = tmp.path + "/a.mcc";
    const auto packets = HiCaption();
    WriteMcc(path, packets, 30000, 1001);
    const std::string text = fmttest::ReadAll(path);
    ASSERT_EQ(text.compare(0, kMccHeaderLength, kMccHeader), 0);
    EXPECT_NE(text.find("\nTime Code Rate=30DF\n\n"), std::string::npos);
    EXPECT_NE(text.find("\nCreation Program=Zav Stavel (Windows)\n"), std::string::npos);
    EXPECT_NE(text.find("\n00:00:01:00\tT"), std::string::npos);  // frame 30, ':' before the frames
    EXPECT_EQ(text.find(';'), std::string::npos);
    auto io = fmttest::OpenIo(path, false);
    RynFileMcc mcc;
    fmttest::Attach(mcc, *io, path, false);
    // At 25 the label 00:00:01:00 would mean frame 25 instead of 30, so the reads below would miss
    // their packets if this rate were used.
    SetRate(mcc, 25, 1);  // the file's rate line wins over the clip's
    ASSERT_EQ(mcc.Open(), 0);
    ExpectPacketsAtTheirFrames(mcc, packets);
    RynDataAncillary none;
    none.SetType64(RynDataAncillary::kValue2, 5);
    mcc.Read(&none);
    // Starting from -1 shows that the 0 really came from the query. Frame 5 lies before the first
    // packet at frame 30.
    int64_t length = -1;
    none.QueryType64(RynDataAncillary::kPacketBytes, &length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(mcc.Close(), 0);
    // A second Close has nothing left to close and reports 1.
    EXPECT_EQ(mcc.Close(), 1);
}

// Above 30 frames a second every frame has its own label (frame numbers up
// to 59 at 59.94, as the rate line and the movie's time-code track count),
// reads back at its frame, and ffmpeg places each packet at its frame.
TEST(RynFileMcc, LabelsAboveThirtyFramesASecondCountEveryFrame)
{
    ZAV_NEED_TOOLS("ffprobe");
    struct Case {
        int64_t scale, duration, fps;
        const char* rate;
    };
    // 50000/1000 is deliberately not reduced, yet the rate line must still say 50.
    for (const Case c : {Case{60000, 1001, 60, "60DF"}, Case{50000, 1000, 50, "50"}}) {
        SCOPED_TRACE(c.rate);
        TempFolder tmp;
        const std::string path = tmp.path + "/a.mcc";
        const auto packets = HiCaption();
        WriteMcc(path, packets, c.scale, c.duration);
        const std::string text = fmttest::ReadAll(path);
        EXPECT_NE(text.find(std::string("\nTime Code Rate=") + c.rate + "\n\n"), std::string::npos);
        std::string missing;
        for (const auto& p : packets) {
            char label[16];
            // Plain division is enough for 60DF too, since the captions end long before the first
            // minute, where labels start to be dropped. Frame 109 is 00:00:01:49 at 60 and
            // 00:00:02:09 at 50.
            snprintf(label, sizeof label, "\n00:00:%02d:%02d\t", int(p.first / c.fps), int(p.first % c.fps));
            // Missing labels are collected, so a single failure lists them all. Adding 1 skips the
            // leading newline.
            if (text.find(label) == std::string::npos)
                missing += label + 1;
        }
        EXPECT_EQ(missing, "") << text.substr(0, 400);
        auto io = fmttest::OpenIo(path, false);
        RynFileMcc mcc;
        fmttest::Attach(mcc, *io, path, false);
        // No rate is set before this Open, so the frames can only come from the file's rate line.
        ASSERT_EQ(mcc.Open(), 0);
        ExpectPacketsAtTheirFrames(mcc, packets);
        EXPECT_EQ(mcc.Close(), 0);
        std::istringstream times(
            zavtest::RunShell("ffprobe -v error -show_entries packet=pts_time -of csv=p=0 '" + path + "' 2>&1"));
        const double frame = double(c.duration) / double(c.scale);
        size_t n = 0;
        // Half a frame of tolerance absorbs rounding in the printed times but still fails a packet
        // placed one frame off.
        for (std::string pts; std::getline(times, pts) && n < packets.size(); ++n)
            EXPECT_NEAR(std::atof(pts.c_str()), double(packets[n].first) * frame, 0.5 * frame) << "packet " << n;
        EXPECT_EQ(n, packets.size());
    }
}

TEST(RynFileMcc, FfmpegDecodesOurFileWithTheRightTextAndTimes)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    TempFolder tmp;
    const std::string path = tmp.path + "/ours.mcc", srt = tmp.path + "/x.srt";
    WriteMcc(path, HiCaption(), 30000, 1001);
    int status = 0;
    const std::string log =
        zavtest::RunShell("ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + path + "' '" + srt + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << log;
    const std::string out = fmttest::ReadAll(srt);
    EXPECT_NE(out.find("HI"), std::string::npos) << out;
    // End of caption at frame 40 (1.335 s), erase at frame 101 (3.370 s).
    EXPECT_NE(out.find("00:00:01,3"), std::string::npos) << out;
    // Matching only the first decimal leaves a little play: at 30000/1001, frames 99 to 101 all
    // fall within 3.3 seconds, as frames 39 to 41 do within 1.3.
    EXPECT_NE(out.find("--> 00:00:03,3"), std::string::npos) << out;
}

TEST(RynFileMcc, RegistryMakesBothCaptionParsers)
{
    // The factories have to be installed before the registry can make these parsers by name.
    InstallCaptionFileFactories();
    for (const char* name : {"RynFileScc", "RynFileMcc"}) {
        // The registry returns a raw pointer that the test owns and deletes.
        std::unique_ptr<RynLib> m(RynParserRegistry::CreateByName(name));
        ASSERT_TRUE(m) << name;
        EXPECT_STREQ(m->TypeName(), name);
    }
}

TEST(RynFileMcc, RandomMutationNeverCrashes)
{
    std::string base = HeaderWithRate("30DF");
    for (const auto& p : HiCaption())
        if (p.first < 40)
            base += "00:00:01:" + std::to_string(10 + p.first - 30) + "\t" + Packet(p.second) + "\n";
    // The same captions as other writers put them: CRLF, plain hexadecimal.
    std::string plain = "File Format=MacCaption_MCC V1.0\r\n// other tool\r\nTime Code Rate=30DF\r\n\r\n";
    for (const auto& p : HiCaption())
        if (p.first < 40) {
            // The hexadecimal form spells out the 61 01 that T stands for, then the count and each
            // byte.
            std::string hex = "6101";
            char b[3];
            snprintf(b, sizeof b, "%02X", unsigned(p.second.size()));
            hex += b;
            for (uint8_t v : p.second) {
                snprintf(b, sizeof b, "%02X", v);
                hex += b;
            }
            plain += "00:00:01:" + std::to_string(10 + p.first - 30) + "\t" + hex + "00\r\n";
        }
    RynFileMcc mcc;
    for (const std::string& clean : {base, plain})
        ASSERT_EQ(mcc.ParseText(reinterpret_cast<const uint8_t*>(clean.data()), clean.size(), ZAVTimeBase(30000, 1001)),
                  0);
    // Ten entries, not twenty, because the second parse replaces the results of the first.
    EXPECT_EQ(mcc.Entries().size(), 10u);
    // The fixed seed gives the same edits on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i) {
        std::string s = i % 2 ? plain : base;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // Edits start halfway into the header's length, leaving the text before that point
            // whole so that more of the inputs get past the opening lines.
            const size_t at = kMccHeaderLength / 2 + rng() % (s.size() - kMccHeaderLength / 2);
            switch (rng() % 4) {
            case 0: s[at] = static_cast<char>(rng()); break;
            case 1: s.erase(at, 1 + rng() % 8); break;
            // The literal holds twelve characters that matter to the parser, so the index stays
            // clear of its terminating zero.
            case 2: s.insert(at, 1, "TSUZGO0F\t\r\n:"[rng() % 12]); break;
            default: s.resize(at); break;
            }
            // Erasing or cutting can leave nothing beyond the protected part, and the next
            // position would then be taken modulo zero.
            if (s.size() <= kMccHeaderLength / 2 + 1)
                break;
        }
        const int r = mcc.ParseText(reinterpret_cast<const uint8_t*>(s.data()), s.size(), ZAVTimeBase(30000, 1001));
        // A mutated file may still be valid, so both success and refusal pass. Any other code
        // fails.
        ASSERT_TRUE(r == 0 || r == 21);
    }
}

} // namespace
