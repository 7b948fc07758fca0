// Caption side files beside a movie that starts at 01:00:00;00, as other
// tools write them (made here by Python, checked with ffmpeg): an SCC and
// MCC files with CRLF line ends, another descriptive block, and packets
// in plain hexadecimal or with the 'T' code. Read through the clip, their
// captions show at the movie's frames of their time codes.
#include "FormatTestSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataMedia.h"
#include "media/formats/captions/CaptionFileFactories.h"
#include "media/formats/movie/MovieFileFactories.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Writes the side files: "scc" one SCC line at 01:00:00;10 of five words;
// "crlf" and "hex" MCC files with one caption packet at each of 01:00:00;20
// to ;22 (the "hex" one also has a packet of another kind at ;21). Prints
// each MCC packet's caption bytes (hex) as "frame bytes" lines.
const char kWriter[] = R"(import sys
out = sys.argv[1]
def cdp(seq, a, b):
    p = [0x96, 0x69, 0, 0x4F, 0x43, seq >> 8, seq & 255, 0x72, 0xE0 | 20, 0xFC, a, b, 0xFD, 0x80, 0x80]
    p += [0xFA, 0, 0] * 18 + [0x74, seq >> 8, seq & 255]
    p[2] = len(p) + 1
    p.append((256 - sum(p) % 256) % 256)
    return p
def line(tc, body):
    return tc + '\t' + body
packets = [(20, cdp(1, 0x94, 0x20)), (21, cdp(2, 0xC8, 0xC9)), (22, cdp(3, 0x94, 0x2F))]
with open(out + '/movie.scc', 'wb') as f:
    f.write(b'Scenarist_SCC V1.0\r\n\r\n01:00:00;10\t9420 9420 c8c9 942f 942f\r\n\r\n')
head = ('File Format=MacCaption_MCC V1.0\r\n\r\n//////\r\n// Written by another captioning tool\r\n//////\r\n\r\n'
        'UUID=0A1B2C3D-0000-4000-8000-000000000000\r\nCreation Program=Other Tool 2.1\r\n'
        'Creation Date=Thursday, December 17, 2026\r\nCreation Time=10:00:00\r\nTime Code Rate=30DF\r\n\r\n')
def tcoded(p):
    body = 'T%02X' % len(p) + ''.join('%02X' % v for v in p)
    return body + '%02X' % ((0x61 + 0x01 + len(p) + sum(p)) % 256)
def plain(did, sdid, p):
    words = [did, sdid, len(p)] + p
    return ''.join('%02X' % v for v in words) + '%02X' % (sum(words) % 256)
with open(out + '/crlf.mcc', 'wb') as f:
    f.write((head + ''.join(line('01:00:00:%02d' % n, tcoded(p)) + '\r\n' for n, p in packets)).encode())
rows = []
for n, p in packets:
    rows.append(line('01:00:00:%02d' % n, plain(0x61, 0x01, p)))
    if n == 21:
        rows.append(line('01:00:00:21', plain(0x41, 0x05, [0x01, 0x02, 0x03])))
with open(out + '/hex.mcc', 'wb') as f:
    f.write((head.replace('\r\n', '\n') + '\n'.join(rows) + '\n').encode())
for n, p in packets:
    print(n, ''.join('%02x' % v for v in p))
)";

std::string Hex(const void* data, size_t n)
{
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02x", static_cast<const uint8_t*>(data)[i]);
        s += b;
    }
    return s;
}

// The clip's caption answer for its frame n: the SCC word or the MCC packet.
struct Shown {
    int status;
    uint32_t pairs;
    std::string packet;
};

Shown CaptionAt(RynClip& clip, int64_t n)
{
    RynDataAncillary anc;
    anc.SetType64(RynDataAncillary::kValue2, n);
    Shown s;
    s.status = clip.Read(&anc);
    s.pairs = static_cast<uint32_t>(anc.Get64(RynDataAncillary::kCaptionBytes));
    const int64_t length = anc.Get64(RynDataAncillary::kPacketBytes);
    s.packet =
        length > 0
            ? Hex(reinterpret_cast<const void*>(static_cast<intptr_t>(anc.Get64(RynDataAncillary::kPacketAddress))),
                  static_cast<size_t>(length))
            : "";
    return s;
}

TEST(SideCaptionFiles, OtherToolsFilesShowAtTheMoviesFrames)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    InstallMovieFileFactories();
    InstallCaptionFileFactories();
    fmttest::TempFolder tmp;
    int status = 0;
    const std::string program = tmp.path + "/writer.py";
    fmttest::WriteAll(program, kWriter);
    const std::string listing =
        zavtest::RunShell(std::string(ZAV_PYTHON) + " '" + program + "' '" + tmp.path + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << listing;
    std::map<int64_t, std::string> expected;
    {
        char text[256];
        int frame = 0;
        const char* p = listing.c_str();
        int used = 0;
        while (sscanf(p, "%d %255s%n", &frame, text, &used) == 2) {
            expected[frame] = text;
            p += used;
        }
    }
    ASSERT_EQ(expected.size(), 3u);
    // ffmpeg reads every side file: the SCC's line and the three caption packets.
    for (const char* name : {"movie.scc", "crlf.mcc", "hex.mcc"}) {
        const std::string count = zavtest::RunShell("ffprobe -v error -count_packets -show_entries stream=nb_read_packets "
                                                    "-of csv=p=0 '" + tmp.path + "/" + name + "' 2>&1",
                                                    &status);
        EXPECT_EQ(count, std::string(name) == "movie.scc" ? "1\n" : "3\n") << name;
    }
    // The movie: NTSC DV from 01:00:00;00.
    const std::string movie = tmp.path + "/movie.mov";
    zavtest::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 30 "
                      "-c:v dvvideo -pix_fmt yuv411p -timecode '01:00:00;00' '" + movie + "' 2>&1",
                      &status);
    ASSERT_EQ(status, 0);

    auto openClip = [&](RynClip& clip) {
        RynDataFile f = fmttest::FileData(movie, false, true);
        clip.Set(&f);
        return clip.Open();
    };
    {
        SCOPED_TRACE("SCC");
        RynClip clip;
        ASSERT_EQ(openClip(clip), 0);
        RynDataMedia m;
        clip.Query(&m);
        ASSERT_EQ(m.Get64(RynDataMedia::kFirstTimeCode), 107892);   // 01:00:00;00
        const uint16_t words[5] = {0x9420, 0x9420, 0xc8c9, 0x942f, 0x942f};
        for (int64_t n = 0; n < 30; ++n) {
            const Shown s = CaptionAt(clip, n);
            const uint32_t word = n >= 10 && n < 15 ? uint32_t(words[n - 10] >> 8) | uint32_t(words[n - 10] & 0xFF) << 8
                                                    : 0x8080u;
            EXPECT_EQ(s.pairs & 0xFFFF, word) << n;
        }
        clip.Close();
    }
    std::remove((tmp.path + "/movie.scc").c_str());
    for (const char* variant : {"crlf.mcc", "hex.mcc"}) {
        SCOPED_TRACE(variant);
        ASSERT_EQ(std::rename((tmp.path + "/" + variant).c_str(), (tmp.path + "/movie.mcc").c_str()), 0);
        RynClip clip;
        ASSERT_EQ(openClip(clip), 0);
        for (int64_t n = 0; n < 30; ++n) {
            const Shown s = CaptionAt(clip, n);
            const auto e = expected.find(n);
            EXPECT_EQ(s.packet, e == expected.end() ? "" : e->second) << n;
        }
        clip.Close();
        std::remove((tmp.path + "/movie.mcc").c_str());
    }
}

} // namespace

namespace {

// Writes "movie.scc" with two lines, at 10:00:01:00 and 10:00:02:10 ("sep"
// before the frames), and, with a third argument, "movie.mcc" (rate line
// 25) with caption packets at 10:00:01:10 to :12; prints each packet's bytes.
const char kRateWriter[] = R"(import sys
out, sep = sys.argv[1], sys.argv[2]
with open(out + '/movie.scc', 'wb') as f:
    f.write(('Scenarist_SCC V1.0\r\n\r\n10:00:01%s00\t9420 9420 c8c9 942f 942f\r\n\r\n'
             '10:00:02%s10\t94ae 9452 97a1\r\n\r\n' % (sep, sep)).encode())
if len(sys.argv) > 3:
    def cdp(seq):
        p = [0x96, 0x69, 0, 0x5F, 0x43, seq >> 8, seq & 255, 0x72, 0xE0 | 2, 0xFC, 0x94, 0x20 + seq, 0xFD, 0x80, 0x80]
        p += [0x74, seq >> 8, seq & 255]
        p[2] = len(p) + 1
        p.append((256 - sum(p) % 256) % 256)
        return p
    rows = []
    for n in (10, 11, 12):
        p = cdp(n)
        body = 'T%02X' % len(p) + ''.join('%02X' % v for v in p) + '%02X' % ((0x61 + 0x01 + len(p) + sum(p)) % 256)
        rows.append('10:00:01:%02d\t%s' % (n, body))
        print(n, ''.join('%02x' % v for v in p))
    head = ('File Format=MacCaption_MCC V1.0\n\n//\n\nUUID=0A1B2C3D-0000-4000-8000-000000000000\n'
            'Creation Program=Other Tool 2.1\nCreation Date=Thursday, December 17, 2026\n'
            'Creation Time=10:00:00\nTime Code Rate=25\n\n')
    with open(out + '/movie.mcc', 'wb') as f:
        f.write((head + '\n'.join(rows) + '\n').encode())
)";

struct RateCase {
    const char* name;
    const char* movie;   // ffmpeg's picture options
    const char* rate;
    const char* timecode;
    int perSecond;       // frames a second of time code
    int perLabelFrame;   // frames a label's frame counts: SCC labels count pairs above 30
    bool mcc;
};

// An SCC beside a movie at 25, 50, 59.94 or 29.97 frames a second: its
// labels are that clip's time codes, so each pair shows at the frame its
// label names. Beside the SD clip an MCC also holds captions for frames the
// SCC has none for, and those frames show the MCC's packets.
TEST(SideCaptionFiles, SccLabelsAreTheClipsTimeCodesAtItsRate)
{
    ZAV_NEED_TOOLS("ffmpeg");
    InstallMovieFileFactories();
    InstallCaptionFileFactories();
    const RateCase cases[] = {
        {"625i50 with MCC", "size=720x576 -c:v dvvideo -pix_fmt yuv420p", "25", "10:00:00:00", 25, 1, true},
        {"50", "size=64x48 -c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy", "50", "10:00:00:00", 50, 2, false},
        {"59.94", "size=64x48 -c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy", "60000/1001", "10:00:00;00", 60, 2, false},
        {"29.97", "size=64x48 -c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy", "30000/1001", "10:00:00;00", 30, 1, false},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        fmttest::TempFolder tmp;
        const std::string program = tmp.path + "/writer.py";
        fmttest::WriteAll(program, kRateWriter);
        const bool drop = std::string(c.timecode).find(';') != std::string::npos;
        int status = 0;
        const std::string listing = zavtest::RunShell(std::string(ZAV_PYTHON) + " '" + program + "' '" + tmp.path +
                                                          "' '" + (drop ? ";" : ":") + "'" + (c.mcc ? " mcc" : "") +
                                                          " 2>&1",
                                                      &status);
        ASSERT_EQ(status, 0) << listing;
        std::map<int64_t, std::string> packets;
        {
            char text[256];
            int frame = 0, used = 0;
            for (const char* p = listing.c_str(); sscanf(p, "%d %255s%n", &frame, text, &used) == 2; p += used)
                packets[c.perSecond + frame] = text;
        }
        ASSERT_EQ(packets.size(), c.mcc ? 3u : 0u);
        const int frames = 3 * c.perSecond;
        const std::string movie = tmp.path + "/movie.mov";
        const std::string made = zavtest::RunShell(std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=rate=") +
                                                       c.rate + ":" + c.movie + " -frames:v " +
                                                       std::to_string(frames) + " -timecode '" + c.timecode + "' '" +
                                                       movie + "' 2>&1",
                                                   &status);
        ASSERT_EQ(status, 0) << made;

        // Each line's words from the frame its label names, one a frame.
        std::map<int64_t, uint32_t> words;
        const uint16_t first[5] = {0x9420, 0x9420, 0xc8c9, 0x942f, 0x942f}, second[3] = {0x94ae, 0x9452, 0x97a1};
        for (int i = 0; i < 5; ++i)
            words[c.perSecond + i] = uint32_t(first[i] >> 8) | uint32_t(first[i] & 0xFF) << 8;
        for (int i = 0; i < 3; ++i)
            words[2 * c.perSecond + 10 * c.perLabelFrame + i] = uint32_t(second[i] >> 8) | uint32_t(second[i] & 0xFF) << 8;

        RynClip clip;
        RynDataFile f = fmttest::FileData(movie, false, true);
        clip.Set(&f);
        ASSERT_EQ(clip.Open(), 0);
        RynDataMedia m;
        clip.Query(&m);
        ASSERT_EQ(m.Get64(RynDataMedia::kFrameCount), frames);
        for (int64_t n = 0; n < frames; ++n) {
            const Shown s = CaptionAt(clip, n);
            EXPECT_EQ(s.status, 0) << n;
            const auto w = words.find(n);
            EXPECT_EQ(s.pairs & 0xFFFF, w == words.end() ? 0x8080u : w->second) << n;
            const auto p = packets.find(n);
            EXPECT_EQ(s.packet, p == packets.end() ? "" : p->second) << n;
        }
        clip.Close();
    }
}

} // namespace
