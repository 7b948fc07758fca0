// Tests of the movie writer: files written as a capture engine writes them,
// checked with ffprobe, mediainfo, an ffmpeg stream copy (byte-identical
// video and audio) and ffmpeg's caption decoder; the writer's own layout
// (the index reserve first, then the samples' 'mdat'; track order,
// stco/co64, stsz forms, time-code sample); and failures that must reach the
// caller.
#include "MovieTestSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/RynDataBuffer.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/file/RynIoFileUnbuffered.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using fmttest::ReadAll;
using movtest::Probe;

uint32_t Be32(const std::string& s, size_t at)
{
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}
uint64_t Be64(const std::string& s, size_t at) { return (uint64_t(Be32(s, at)) << 32) | Be32(s, at + 4); }

// The top-level atoms of a file in order (a 64-bit size read as such; a size
// of 0 runs to the end of the file).
struct Atom {
    uint64_t at, size;
    std::string type;
};
std::vector<Atom> TopLevel(const std::string& f)
{
    std::vector<Atom> atoms;
    for (uint64_t at = 0; at + 8 <= f.size();) {
        uint64_t size = Be32(f, static_cast<size_t>(at));
        if (size == 1 && at + 16 <= f.size())
            size = Be64(f, static_cast<size_t>(at) + 8);
        else if (size == 0)
            size = f.size() - at;
        atoms.push_back({at, size, f.substr(static_cast<size_t>(at) + 4, 4)});
        if (size < 8)
            break;
        at += size;
    }
    return atoms;
}
std::string Types(const std::vector<Atom>& atoms)
{
    std::string t;
    for (const Atom& a : atoms)
        t += (t.empty() ? "" : " ") + a.type;
    return t;
}

std::string Interleave(const std::string& a, const std::string& b, size_t bytes)
{
    std::string out;
    for (size_t i = 0; i + bytes <= a.size(); i += bytes)
        out += a.substr(i, bytes) + b.substr(i, bytes);
    return out;
}

// An I/O module over a real file that refuses writes beyond a byte budget,
// as a full disk does.
class BudgetIo : public RynLib {
public:
    BudgetIo(RynIoFile* inner, int64_t budget) : m_inner(inner), m_budget(budget) {}
    int Set(RynData* data) override { return m_inner->Set(data); }
    int Query(RynData* data) override { return m_inner->Query(data); }
    int Read(RynData* data) override { return m_inner->Read(data); }
    int Write(RynData* data) override
    {
        int64_t n = 0;
        data->QueryType64(RynDataBuffer::kSize, &n);
        if (log)
            log->push_back(n);
        if (m_written + n > m_budget)
            return 5;
        m_written += n;
        return m_inner->Write(data);
    }
    // When set, the size of every write asked for, in order.
    std::vector<int64_t>* log = nullptr;

private:
    RynIoFile* m_inner;
    int64_t m_budget;
    int64_t m_written = 0;
};

TEST(RynFileMovWrite, CaptureShowsItsStreamsInFfprobeAndMediainfo)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const struct {
        const char* name;
        uint32_t code;
        int width, height, frames;
        const char* tag;
    } cases[] = {{"2vuy", RynFourcc::Code("2vuy"), 720, 486, 20, "2vuy"},
                 {"v210", RynFourcc::Code("v210"), 1280, 720, 18, "v210"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fmttest::TempFolder tmp;
        const std::string path = tmp.path + "/cap.mov";
        movtest::Recipe s;
        s.code = c.code;
        s.width = c.width;
        s.height = c.height;
        s.frames = c.frames;
        movtest::Written w = movtest::WriteMovie(path, s);
        ASSERT_EQ(w.writeStatus, 0);
        ASSERT_EQ(w.closeStatus, 0);
        EXPECT_EQ(Probe(path, "v:0", "stream=codec_tag_string,width,height"),
                  std::string(c.tag) + "\n" + std::to_string(c.width) + "\n" + std::to_string(c.height));
        EXPECT_EQ(Probe(path, "v:0", "stream=nb_frames"), std::to_string(c.frames));
        EXPECT_EQ(Probe(path, "v:0", "stream=r_frame_rate"), "30000/1001");
        EXPECT_EQ(Probe(path, "a", "stream=codec_name,sample_rate,channels"),
                  "pcm_s24le\n48000\n2\npcm_s24le\n48000\n2\npcm_s24le\n48000\n2\npcm_s24le\n48000\n2");
        EXPECT_EQ(Probe(path, "s", "stream=codec_name,codec_tag_string"), "eia_608\nc608");
        EXPECT_EQ(Probe(path, "d", "stream=codec_tag_string:stream_tags=timecode"), "tmcd\n01:00:00:00");
        int st = 0;
        const std::string mi = zavtest::RunShell(
            "mediainfo --Output='Video;%CodecID%|%Width%|%Height%|%FrameCount%\\n' '" + path +
                "'; mediainfo --Output='Audio;%CodecID%|%BitDepth%|%Channels%\\n' '" + path +
                "'; mediainfo --Output='Other;%Type%|%TimeCode_FirstFrame%\\n' '" + path +
                "'; mediainfo --Output='Text;%Format%|%CodecID%\\n' '" + path + "'",
            &st);
        ASSERT_EQ(st, 0);
        EXPECT_NE(mi.find(std::string(c.tag) + "|" + std::to_string(c.width) + "|" + std::to_string(c.height) +
                          "|" + std::to_string(c.frames)),
                  std::string::npos)
            << mi;
        EXPECT_NE(mi.find("in24|24|2"), std::string::npos) << mi;
        EXPECT_NE(mi.find("Time code|01:00:00:00"), std::string::npos) << mi;
        EXPECT_NE(mi.find("EIA-608|c608"), std::string::npos) << mi;
    }
}

TEST(RynFileMovWrite, StreamCopyGivesBackExactlyWhatWasWritten)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/cap.mov";
    movtest::Recipe s;
    s.frames = 37;   // audio flushes at 16 and 32 blocks, and the rest at close
    movtest::Written w = movtest::WriteMovie(path, s);
    ASSERT_EQ(w.closeStatus, 0);
    int st = 0;
    zavtest::RunShell("ffmpeg -v error -y -i '" + path + "' -map 0:v -c copy -f rawvideo '" + tmp.path + "/v.raw' 2>&1", &st);
    ASSERT_EQ(st, 0);
    EXPECT_TRUE(ReadAll(tmp.path + "/v.raw") == w.videoStream);
    for (int a = 0; a < 4; ++a) {
        SCOPED_TRACE(a);
        const std::string out = tmp.path + "/a" + std::to_string(a) + ".raw";
        zavtest::RunShell("ffmpeg -v error -y -i '" + path + "' -map 0:a:" + std::to_string(a) + " -c copy -f s24le '" +
                         out + "' 2>&1",
                     &st);
        ASSERT_EQ(st, 0);
        const std::string expected = Interleave(w.channels[2 * a], w.channels[2 * a + 1], 3);
        const std::string got = ReadAll(out);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

TEST(RynFileMovWrite, CaptionsComeBackThroughFfmpegsCaptionDecoder)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/cap.mov";
    movtest::Recipe s;
    s.channels = 0;
    s.frames = 40;   // one full caption flush of 32 and the rest at close
    ASSERT_EQ(movtest::WriteMovie(path, s).closeStatus, 0);
    int st = 0;
    const std::string srt = zavtest::RunShell("ffmpeg -v error -i '" + path + "' -map 0:s:0 -f srt - 2>&1", &st);
    EXPECT_EQ(st, 0);
    EXPECT_NE(srt.find("HELLO"), std::string::npos) << srt;
    // Each 608-only sample is 'cdat' then 'cdt2', 20 bytes, one uniform size.
    movtest::Reader r(path);
    ASSERT_EQ(r.open, 0);
    MovTrackRecord* cc = r.mov.FindTrack(0, RynFourcc::Code("clcp"));
    ASSERT_TRUE(cc);
    EXPECT_EQ(cc->uniformSize, 20u);
    ASSERT_EQ(cc->sampleSizes.size(), 1u);
    EXPECT_EQ(cc->sampleSizes[0], 40u);
    ASSERT_EQ(cc->chunkOffsets.size(), 2u);
    const std::string file = ReadAll(path);
    EXPECT_EQ(Be32(file, cc->chunkOffsets[0]), 10u);
    EXPECT_EQ(file.substr(cc->chunkOffsets[0] + 4, 4), "cdat");
    EXPECT_EQ(file.substr(cc->chunkOffsets[0] + 14, 4), "cdt2");
}

// The field order of each interlaced board format (lower field first for
// 525 lines, upper first for 625 and 1080 lines) is stored so that ffprobe
// and mediainfo both show the order the format has, for 'v210' and '2vuy'
// alike: 'fiel' {2, 6} and {2, 1} (9 and 14 are read in opposite ways by
// the two tools). Our reader gives back the captured order, also for the
// {2, 9} and {2, 14} of files we wrote before.
TEST(RynFileMovWrite, FieldOrderReadsAsTheFormatsInOutsideTools)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const struct {
        const char* format;
        int width, height, mode;
        uint8_t count, detail;
        const char* ffprobe;
        const char* mediainfo;
    } cases[] = {{"1080i29.97", 1920, 1080, 2, 2, 1, "tt", "Interlaced TFF"},
                 {"625i25", 720, 576, 2, 2, 1, "tt", "Interlaced TFF"},
                 {"525i29.97", 720, 486, 1, 2, 6, "bb", "Interlaced BFF"},
                 {"1080p29.97", 1920, 1080, 0, 1, 0, "progressive", "Progressive"}};
    for (const auto& c : cases) {
        for (const std::string code : {"v210", "2vuy"}) {
            SCOPED_TRACE(std::string(c.format) + " " + code);
            fmttest::TempFolder tmp;
            const std::string path = tmp.path + "/i.mov";
            movtest::Recipe s;
            s.code = code == "v210" ? RynFourcc::Code("v210") : RynFourcc::Code("2vuy");
            s.width = c.width;
            s.height = c.height;
            s.frames = 1;
            s.fieldMode = c.mode;
            s.channels = 0;
            s.captions = false;
            ASSERT_EQ(movtest::WriteMovie(path, s).closeStatus, 0);
            const std::string file = ReadAll(path);
            const size_t fiel = file.find("fiel");
            ASSERT_NE(fiel, std::string::npos);
            EXPECT_EQ(uint8_t(file[fiel + 4]), c.count);
            EXPECT_EQ(uint8_t(file[fiel + 5]), c.detail);
            EXPECT_EQ(Probe(path, "v:0", "stream=field_order"), c.ffprobe);
            int status = 0;
            const std::string mi =
                zavtest::RunShell("mediainfo --Inform='Video;%ScanType% %ScanOrder%' '" + path + "' 2>&1", &status);
            EXPECT_EQ(movtest::Trim(mi), c.mediainfo);
            movtest::Reader r(path);
            EXPECT_EQ(r.Media().Get64(RynDataMedia::kFieldMode), c.mode);
            // The same picture written by ffmpeg with the format's order
            // reads the same way.
            const std::string theirs = tmp.path + "/ff.mov";
            const char* order = c.mode == 2 ? "tt" : c.mode == 1 ? "bb" : "progressive";
            zavtest::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" + std::to_string(c.width) + "x" +
                                  std::to_string(c.height) + ":rate=30000/1001 -frames:v 1 -c:v " +
                                  (code == "v210" ? "v210" : "rawvideo -pix_fmt uyvy422") +
                                  " -field_order " + order + " '" + theirs + "' 2>&1",
                              &status);
            ASSERT_EQ(status, 0);
            movtest::Reader f(theirs);
            EXPECT_EQ(f.Media().Get64(RynDataMedia::kFieldMode), c.mode);
        }
    }
    // Our earlier files: {2, 9} for upper field first, {2, 14} for lower.
    for (const auto& old : {std::make_pair(9, 2), std::make_pair(14, 1)}) {
        fmttest::TempFolder tmp;
        const std::string path = tmp.path + "/old.mov";
        movtest::Recipe s;
        s.code = RynFourcc::Code("v210");
        s.width = 1920;
        s.height = 1080;
        s.frames = 1;
        s.fieldMode = 2;
        s.channels = 0;
        s.captions = false;
        ASSERT_EQ(movtest::WriteMovie(path, s).closeStatus, 0);
        std::string file = ReadAll(path);
        const size_t fiel = file.find("fiel");
        ASSERT_NE(fiel, std::string::npos);
        file[fiel + 5] = char(old.first);
        fmttest::WriteAll(path, file);
        movtest::Reader r(path);
        EXPECT_EQ(r.Media().Get64(RynDataMedia::kFieldMode), old.second) << old.first;
    }
}

TEST(RynFileMovWrite, LayoutTracksAndTables)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/l.mov";
    movtest::Recipe s;
    s.frames = 3;
    ASSERT_EQ(movtest::WriteMovie(path, s).closeStatus, 0);
    const std::string file = ReadAll(path);
    // The index reserve (its index at the start of one of its two areas,
    // the rest 'free'), then the samples: 'mdat' after an 8-byte 'wide' to
    // the end of the file. The index is 'moov' and the time-code samples in
    // an 'mdat' of their own.
    const std::vector<Atom> atoms = TopLevel(file);
    const std::string types = Types(atoms);
    ASSERT_TRUE(types == "moov mdat free wide mdat" || types == "free moov mdat free wide mdat") << types;
    const size_t first = atoms[0].type == "moov" ? 0 : 1;
    const Atom& moov = atoms[first];
    const Atom& wide = atoms[atoms.size() - 2];
    const Atom& mdat = atoms.back();
    EXPECT_EQ(wide.at, 2 * RynFileMov::kFirstIndexArea);
    EXPECT_EQ(wide.size, 8u);
    EXPECT_EQ(mdat.at + mdat.size, file.size());
    EXPECT_EQ(Be32(file, static_cast<size_t>(mdat.at)), mdat.size);   // sized at the close
    if (first == 1) {
        EXPECT_EQ(moov.at, RynFileMov::kFirstIndexArea);
    }
    EXPECT_EQ(atoms[first + 1].size, 12u);
    EXPECT_EQ(file.find("ftyp"), std::string::npos);

    movtest::Reader r(path);
    ASSERT_EQ(r.open, 0);
    const uint32_t kinds[] = {RynFourcc::Code("vide"), RynFourcc::Code("tmcd"), RynFourcc::Code("soun"),
                              RynFourcc::Code("soun"), RynFourcc::Code("soun"), RynFourcc::Code("soun"),
                              RynFourcc::Code("clcp")};
    ASSERT_EQ(r.mov.TrackCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(r.mov.Track(i)->handlerType, kinds[i]) << i;
        EXPECT_EQ(r.mov.Track(i)->trackId, uint32_t(i + 1));
    }
    MovTrackRecord* v = r.mov.Track(0);
    ASSERT_EQ(v->sampleToChunk.size(), 1u);
    EXPECT_EQ(v->sampleToChunk[0].firstChunk, 1u);
    EXPECT_EQ(v->sampleToChunk[0].samplesPerChunk, 1u);
    ASSERT_EQ(v->chunkOffsets.size(), 3u);
    EXPECT_EQ(v->chunkOffsets[0], mdat.at + 8);
    EXPECT_EQ(v->chunkOffsetVersionFlags, 0u);
    // The one time-code sample holds frame 0's time code; it lies beside the
    // index (so it never splits the frames' aligned writes), in the 'mdat'
    // that follows 'moov'.
    MovTrackRecord* tc = r.mov.Track(1);
    ASSERT_EQ(tc->chunkOffsets.size(), 1u);
    EXPECT_EQ(tc->chunkOffsets[0], moov.at + moov.size + 8);
    EXPECT_EQ(Be32(file, tc->chunkOffsets[0]), 108000u);
    ASSERT_EQ(tc->sampleSizes.size(), 1u);
    EXPECT_EQ(tc->uniformSize, 4u);
    EXPECT_EQ(tc->sampleSizes[0], 1u);   // 'stsz' of a time-code track counts 1
    ASSERT_EQ(tc->timeToSample.size(), 1u);
    EXPECT_EQ(tc->timeToSample[0].count, 1u);
    EXPECT_EQ(tc->tkhdDuration, v->tkhdDuration);
    EXPECT_EQ(tc->timeToSample[0].duration, uint32_t(v->tkhdDuration));
    ASSERT_EQ(tc->timecodeDescriptions.size(), 1u);
    EXPECT_EQ(tc->timecodeDescriptions[0].numberOfFrames, 30);
    // 'tref' of the video track names the time-code track; its 'name' is
    // length, zero language, "Untitled".
    const size_t tref = file.find("tref");
    ASSERT_NE(tref, std::string::npos);
    EXPECT_EQ(file.substr(tref + 8, 4), "tmcd");
    EXPECT_EQ(Be32(file, tref + 12), 2u);
    const size_t name = file.find("name", moov.at);
    ASSERT_NE(name, std::string::npos);
    EXPECT_EQ(Be32(file, name - 4), 20u);
    EXPECT_EQ(file.substr(name + 4, 4), std::string("\x00\x08\x00\x00", 4));
    EXPECT_EQ(file.substr(name + 8, 8), "Untitled");
    // Sound: 24-bit little-endian written as 'in24' with 'enda' 1.
    MovTrackRecord* a = r.mov.Track(2);
    EXPECT_EQ(a->dataFormat, RynFourcc::Code("42ni"));
    EXPECT_EQ(a->endianness, 2u);
    EXPECT_EQ(a->wrappedFormat, RynFourcc::Code("in24"));
    EXPECT_EQ(a->channelCount, 2);
    EXPECT_EQ(a->mediaTimeScale, 48000u);
    EXPECT_EQ(a->mediaDuration, 1601u + 1602u + 1601u);
}

// A take whose index outgrows its reserve (here a small one, renewed after
// every sample) and one whose final index no longer fits it (renewed only
// once): both close into files whose every frame ffmpeg and our reader read,
// with exactly one 'moov' among their top-level atoms and the samples'
// 'mdat's sized.
TEST(RynFileMovWrite, AnIndexLargerThanItsReserve)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const struct {
        const char* name;
        double interval;
        const char* layout;   // the top-level atoms after the close
    } cases[] = {
        {"outgrown while writing", 0, "free wide mdat free wide mdat"},
        {"too large at the close", 1e9, "free wide mdat moov mdat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fmttest::TempFolder tmp;
        const std::string path = tmp.path + "/g.mov";
        movtest::Recipe s;
        s.width = 64;
        s.height = 8;
        s.frames = 400;
        s.channels = 2;
        s.captions = false;
        // The index outgrows its first reserve while the frames are written
        // only if an update comes in that time: each frame waits for the
        // sync in progress (a busy machine's syncs could take longer than
        // all 400 frames).
        s.waitForIndexSyncs = c.interval == 0;
        const movtest::Written w = movtest::WriteMovie(path, s, nullptr, [&](RynFileMov& mov) {
            mov.SetFirstIndexArea(4096);
            mov.SetIndexInterval(c.interval);
        });
        ASSERT_EQ(w.closeStatus, 0);
        const std::string file = ReadAll(path);
        const std::vector<Atom> atoms = TopLevel(file);
        std::string types = Types(atoms);
        // Where the final index lies in a reserve: "free" before it or not.
        for (const char* index : {"free moov mdat free", "moov mdat free"}) {
            const size_t at = types.rfind(index);
            if (at != std::string::npos && at + strlen(index) + 10 == types.size())
                types.replace(at, strlen(index), "free");
        }
        EXPECT_EQ(types, c.layout) << Types(atoms);
        EXPECT_EQ(atoms.back().at + atoms.back().size, file.size());
        for (const Atom& a : atoms) {
            if (a.type == "mdat") {
                EXPECT_EQ(Be32(file, static_cast<size_t>(a.at)), a.size) << a.at;
            }
        }
        EXPECT_EQ(Probe(path, "v:0", "stream=nb_frames"), std::to_string(s.frames));
        int ran = 0;
        zavtest::RunShell("ffmpeg -v error -y -i '" + path + "' -map 0:v:0 -c copy -f rawvideo '" + tmp.path +
                              "/v.raw' 2>&1",
                          &ran);
        ASSERT_EQ(ran, 0);
        EXPECT_TRUE(ReadAll(tmp.path + "/v.raw") == w.videoStream);
        movtest::Reader r(path);
        ASSERT_EQ(r.open, 0);
        EXPECT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), s.frames);
        EXPECT_EQ(r.mov.TrackCount(), 3);   // video, time code, one stereo sound track
        for (int f = 0; f < s.frames; ++f)
            ASSERT_TRUE(r.Frame(f) == w.frames[size_t(f)]) << "frame " << f;
    }
}

// The index on the disk while the file grows, renewed after every sample
// (through a link with nothing to sync, so each renewal lands at once): at
// every frame the file as it stands opens with every frame written so far,
// whole, through both areas of the reserve and past its growth.
TEST(RynFileMovWrite, TheIndexOnTheDiskFollowsEveryFrame)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/grow.mov";
    auto file = fmttest::OpenIo(path, true);
    ASSERT_TRUE(file);
    BudgetIo io(file.get(), int64_t(1) << 40);   // not a file: no sync
    RynFileMov mov;
    mov.AttachLib(&io, 1);
    RynDataFile fd = fmttest::FileData(path, true, false);
    mov.Set(&fd);
    mov.SetIndexInterval(0);
    mov.SetFirstIndexArea(4096);
    ASSERT_EQ(mov.Open(), 0);
    const ZAVAudioBase format(48000, 2, 2, 0, 0, 1);
    std::vector<std::string> frames;
    size_t largest = 0;   // the largest index met ('moov' of the file as it stood)
    for (int f = 0; f < 600; ++f) {
        RynDataVideoImage image;
        image.SetType64(RynDataVideoImage::kWidth, 64);
        image.SetType64(RynDataVideoImage::kHeight, 8);
        image.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("2vuy"));
        image.SetType64(RynDataVideoImage::kFrameNumber, f);
        image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, ZAVTimeBase(30000, 1001));
        image.SetType64(RynDataVideoImage::kPixelBytes, 1024);
        image.SetType64(RynDataVideoImage::kTimeCode, 108000 + f);
        frames.push_back(movtest::RandomBytes(1024, 7000 + uint32_t(f)));
        memcpy(movtest::Address(image, RynDataVideoImage::kPixelAddress), frames.back().data(), 1024);
        ASSERT_EQ(mov.Write(&image), 0);
        RynDataBlip blip;
        blip.SetTypeAudioBase(RynDataBlip::kAudioFormat, format);
        blip.SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(format.SamplesInFrame(f, 30000, 1001) * 4));
        ASSERT_EQ(mov.Write(&blip), 0);
        if (f % 11 != 0 && f < 590)
            continue;
        // The file as it stands (a copy: the writer holds the file itself).
        const std::string now = tmp.path + "/now.mov";
        const std::string bytes = ReadAll(path);
        fmttest::WriteAll(now, bytes);
        movtest::Reader r(now);
        ASSERT_EQ(r.open, 0) << "frame " << f;
        ASSERT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), f + 1) << "frame " << f;
        for (int n : {0, f / 2, f})
            ASSERT_TRUE(r.Frame(n) == frames[size_t(n)]) << "frame " << n << " of " << f + 1;
        for (const Atom& a : TopLevel(bytes)) {
            if (a.type == "moov")
                largest = std::max<size_t>(largest, a.size);
        }
    }
    EXPECT_GT(largest, 4096u) << "the index never passed one unit of its area";
    EXPECT_EQ(mov.Close(), 0);
    file->Close();
    movtest::Reader r(path);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), 600);
    for (int n = 0; n < 600; ++n)
        ASSERT_TRUE(r.Frame(n) == frames[size_t(n)]) << "frame " << n;
}

TEST(RynFileMovWrite, MonoChannelsLateFirstFrameAndAudioOnly)
{
    fmttest::TempFolder tmp;
    {
        const std::string path = tmp.path + "/mono.mov";
        movtest::Recipe s;
        s.frames = 3;
        s.pairs = false;
        s.firstFrame = 5;   // no frame 0: no time-code track, no 'tref'
        ASSERT_EQ(movtest::WriteMovie(path, s).closeStatus, 0);
        movtest::Reader r(path);
        EXPECT_EQ(r.mov.CountTracks(RynFourcc::Code("soun")), 8);
        EXPECT_EQ(r.mov.CountTracks(RynFourcc::Code("tmcd")), 0);
        EXPECT_EQ(ReadAll(path).find("tref"), std::string::npos);
        EXPECT_EQ(r.Media().Get64(RynDataMedia::kAudioSamples), int64_t(1601 + 1602 + 1601));   // frames 5, 6, 7
    }
    {
        // Audio only: movie time scale 600, sound media at 48000.
        const std::string path = tmp.path + "/audio.mov";
        auto io = fmttest::OpenIo(path, true);
        ASSERT_TRUE(io);
        RynFileMov mov;
        fmttest::Attach(mov, *io, path, true);
        ASSERT_EQ(mov.Open(), 0);
        ZAVAudioBase format(48000, 2, 2, 0, 0, 1);
        for (int f = 0; f < 5; ++f) {
            RynDataBlip blip;
            blip.SetTypeAudioBase(RynDataBlip::kAudioFormat, format);
            blip.SetType64(RynDataBlip::kSampleBytes, 1600 * 4);
            memset(movtest::Address(blip, RynDataBlip::kSampleAddress), f, 1600 * 4);
            ASSERT_EQ(mov.Write(&blip), 0);
        }
        ASSERT_EQ(mov.Close(), 0);
        io->Close();
        movtest::Reader r(path);
        EXPECT_EQ(r.mov.Movie()->timeScale, 600u);
        EXPECT_EQ(r.mov.Movie()->duration, 100u);   // 8000 samples at 48 kHz
        MovTrackRecord* a = r.mov.FindTrack(0, RynFourcc::Code("soun"));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->mediaTimeScale, 48000u);
        EXPECT_EQ(a->mediaDuration, 8000u);
        EXPECT_EQ(a->dataFormat, RynFourcc::Code("sowt"));   // 16-bit little-endian stays 'sowt'
    }
    {
        // Nothing written (a capture stopped before its first frame): an
        // empty movie that ffprobe opens, not one with a zero time scale.
        const std::string path = tmp.path + "/empty.mov";
        auto io = fmttest::OpenIo(path, true);
        ASSERT_TRUE(io);
        RynFileMov mov;
        fmttest::Attach(mov, *io, path, true);
        ASSERT_EQ(mov.Open(), 0);
        ASSERT_EQ(mov.Close(), 0);
        io->Close();
        movtest::Reader r(path);
        EXPECT_EQ(r.mov.Movie()->timeScale, 600u);
        EXPECT_EQ(r.mov.Movie()->duration, 0u);
        {
            ZAV_NEED_TOOLS("ffprobe");
            int status = -1;
            const std::string out = zavtest::RunShell(
                "ffprobe -v error -show_entries format=nb_streams -of csv=p=0 '" + path + "' 2>&1", &status);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(out, "0\n");
        }
    }
}

TEST(RynFileMovWrite, RgbIsDescribedAs24BitCode)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/rgb.mov";
    movtest::Recipe s;
    s.code = RynFourcc::Code("rgb ");
    s.width = 64;
    s.height = 32;
    s.frames = 2;
    s.channels = 0;
    s.captions = false;
    ASSERT_EQ(movtest::WriteMovie(path, s).closeStatus, 0);
    movtest::Reader r(path);
    MovTrackRecord* v = r.mov.Track(0);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->dataFormat, 0x18u);
    EXPECT_EQ(v->depth, 24);
}

// Tables whose offsets or times need 64 bits are written in the wide forms.
TEST(RynFileMovWrite, WideOffsetsAndTimesUseTheWideForms)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/w.bin";
    auto io = fmttest::OpenIo(path, true);
    ASSERT_TRUE(io);
    RynFileMov mov;
    fmttest::Attach(mov, *io, path, true);
    ASSERT_EQ(mov.Open(), 0);
    MovTrackRecord t;
    t.SetHandler(RynFourcc::Code("vide"));
    t.chunkOffsets = {16, (uint64_t(1) << 32) - 1};
    const int64_t below = mov.Tell();
    ASSERT_TRUE(mov.WriteAtom(RynFourcc::Code("stbl"), 0, &t, RynFourcc::Code("minf")));
    t.chunkOffsets.push_back(uint64_t(1) << 32);
    const int64_t beyond = mov.Tell();
    ASSERT_TRUE(mov.WriteAtom(RynFourcc::Code("stbl"), 0, &t, RynFourcc::Code("minf")));
    mov.Movie()->creationTime = uint64_t(1) << 32;
    const int64_t header = mov.Tell();
    ASSERT_TRUE(mov.WriteAtom(RynFourcc::Code("mvhd"), 0, nullptr, RynFourcc::Code("moov")));
    mov.Movie()->creationTime = 5;
    const int64_t narrow = mov.Tell();
    ASSERT_TRUE(mov.WriteAtom(RynFourcc::Code("mvhd"), 0, nullptr, RynFourcc::Code("moov")));
    io->Close();
    const std::string f = ReadAll(path);
    const std::string first = f.substr(static_cast<size_t>(below), static_cast<size_t>(beyond - below));
    EXPECT_NE(first.find("stco"), std::string::npos);
    EXPECT_EQ(first.find("co64"), std::string::npos);
    const std::string second = f.substr(static_cast<size_t>(beyond), static_cast<size_t>(header - beyond));
    const size_t co64 = second.find("co64");
    ASSERT_NE(co64, std::string::npos);
    EXPECT_EQ(Be32(second, co64 + 8), 3u);
    EXPECT_EQ(Be64(second, co64 + 12 + 16), uint64_t(1) << 32);
    EXPECT_EQ(Be32(f, static_cast<size_t>(header)), 120u);   // version 1 'mvhd'
    EXPECT_EQ(uint8_t(f[static_cast<size_t>(header) + 8]), 1);
    EXPECT_EQ(Be32(f, static_cast<size_t>(narrow)), 108u);
    EXPECT_EQ(uint8_t(f[static_cast<size_t>(narrow) + 8]), 0);
}

// A full disk: a frame that does not fit answers 5, and a close whose last
// flush or whose index cannot be written answers 5 (an unplayable file). The
// budgets end just before the write each case is about, found in the writes
// of a whole file.
TEST(RynFileMovWrite, WriteFailuresReachTheCaller)
{
    fmttest::TempFolder tmp;
    movtest::Recipe s;
    s.frames = 3;
    s.captions = false;
    const int64_t frameBytes = 720 * 2 * 486;
    const ZAVAudioBase format(48000, 3, 8, 0, 0, 0);
    int64_t samples = 0;
    for (int f = 0; f < s.frames; ++f)
        samples += static_cast<int64_t>(format.SamplesInFrame(f, s.scale, s.duration));
    const int64_t soundChunk = samples * 3 * 2;   // one stereo track's, flushed at the close
    const std::string path = tmp.path + "/f.mov";
    std::vector<int64_t> writes;
    {
        auto file = fmttest::OpenIo(path, true);
        ASSERT_TRUE(file);
        BudgetIo io(file.get(), int64_t(1) << 40);
        io.log = &writes;
        ASSERT_EQ(movtest::WriteMovie(path, s, &io).closeStatus, 0);
    }
    // The bytes written before write number `index`, and the number of the
    // `n`-th write of `size` bytes from number `from` on.
    auto before = [&](size_t index) {
        int64_t sum = 0;
        for (size_t i = 0; i < index && i < writes.size(); ++i)
            sum += writes[i];
        return sum;
    };
    auto find = [&](int64_t size, int n, size_t from) {
        for (size_t i = from; i < writes.size(); ++i)
            if (writes[i] == size && --n == 0)
                return i;
        ADD_FAILURE() << "no write of " << size << " bytes";
        return writes.size();
    };
    const size_t secondFrame = find(frameBytes, 2, 0);
    const size_t lastFrame = find(frameBytes, 3, 0);
    const size_t flush = find(soundChunk, 1, lastFrame);
    const size_t lastFlush = find(soundChunk, 4, lastFrame);
    const struct {
        const char* name;
        int64_t budget;
        int write, close;
    } cases[] = {
        {"frame", before(secondFrame) + 1000, 5, 5},
        {"final audio flush", before(flush) + 1000, 0, 5},
        {"index", before(lastFlush + 1) + 100, 0, 5},
        {"room for all", int64_t(1) << 40, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = fmttest::OpenIo(path, true);
        ASSERT_TRUE(file);
        BudgetIo io(file.get(), c.budget);
        movtest::Written w = movtest::WriteMovie(path, s, &io);
        EXPECT_EQ(w.writeStatus, c.write);
        EXPECT_EQ(w.closeStatus, c.close);
    }
}

// A capture that runs into a file-size limit (SIGXFSZ ignored, as under
// `prlimit --fsize`): the frames already written stay readable, for ffprobe
// and for our reader, buffered and unbuffered. The index goes into the
// reserve at the file's start, so every frame that fits under the limit is
// kept; the bytes of the frame that did not fit are cut.
TEST(RynFileMovWrite, AFileSizeLimitLeavesTheFramesWrittenReadable)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    fmttest::TempFolder tmp;
    movtest::Recipe s;
    s.frames = 12;
    s.channels = 4;
    s.captions = false;
    s.stopAtFailure = true;
    // Writes the recipe through the buffered or the unbuffered module, in a
    // child under the limit (0: none); the child's exit status is returned.
    auto write = [&](const std::string& path, bool direct, int64_t limit) {
        const pid_t child = fork();
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            if (limit > 0 && setrlimit(RLIMIT_FSIZE, &r) != 0)
                _exit(90);
            if (direct) {
                RynIoFileUnbuffered io;
                RynDataFile f = fmttest::FileData(path, true, false);
                if (io.Set(&f) != 0 || io.Open() != 0)
                    _exit(91);
                movtest::WriteMovie(path, s, &io);
                io.Close();
            } else {
                movtest::WriteMovie(path, s);
            }
            _exit(0);
        }
        int status = -1;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    };
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "unbuffered" : "buffered");
        const std::string whole = tmp.path + "/whole.mov";
        ASSERT_EQ(write(whole, direct, 0), 0);
        std::vector<uint64_t> starts;
        {
            movtest::Reader r(whole);
            ASSERT_EQ(r.open, 0);
            starts = r.mov.FindTrack(0, mov::Code("vide"))->chunkOffsets;
        }
        ASSERT_EQ(starts.size(), size_t(s.frames));
        const movtest::Written w = movtest::WriteMovie(tmp.path + "/reference.mov", s);
        const uint64_t frameBytes = w.frames[0].size();
        const struct {
            const char* name;
            int64_t limit;
        } cases[] = {
            {"room after frame 7", static_cast<int64_t>(starts[7]) + 200000},
            {"limit at frame 7's start", static_cast<int64_t>(starts[7])},
            {"limit 100 bytes before frame 9", static_cast<int64_t>(starts[9]) - 100},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // What the file keeps: the frames under the limit (unbuffered,
            // in whole sectors).
            const uint64_t sector = direct ? 4096 : 1;
            size_t frames = 0;
            while (frames < starts.size() &&
                   (starts[frames] + frameBytes + sector - 1) / sector * sector <= static_cast<uint64_t>(c.limit))
                ++frames;
            const std::string path = tmp.path + "/limited.mov";
            ASSERT_EQ(write(path, direct, c.limit), 0);
            struct stat st {};
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_LE(st.st_size, c.limit);
            // The samples' 'mdat' ends the file: nothing of the frame that did
            // not fit is left after it.
            const std::string bytes = ReadAll(path);
            const std::vector<Atom> atoms = TopLevel(bytes);
            ASSERT_GE(atoms.size(), 3u);
            EXPECT_EQ(atoms.back().type, "mdat") << Types(atoms);
            EXPECT_EQ(atoms.back().at + atoms.back().size, bytes.size());
            EXPECT_EQ(Be32(bytes, static_cast<size_t>(atoms.back().at)), atoms.back().size);
            EXPECT_NE(Types(atoms).find("moov"), std::string::npos) << Types(atoms);
            EXPECT_EQ(Probe(path, "v:0", "stream=nb_frames"), std::to_string(frames));
            movtest::Reader r(path);
            ASSERT_EQ(r.open, 0);
            for (size_t f = 0; f < frames; ++f)
                EXPECT_TRUE(r.Frame(static_cast<int64_t>(f)) == w.frames[f]) << "frame " << f;
            // ffmpeg's copy of the video stream: the frames kept, whole.
            int ran = 0;
            zavtest::RunShell("ffmpeg -v error -y -i '" + path + "' -map 0:v:0 -c copy -f rawvideo '" + tmp.path +
                                  "/v.raw' 2>&1",
                              &ran);
            ASSERT_EQ(ran, 0);
            std::string kept;
            for (size_t f = 0; f < frames; ++f)
                kept += w.frames[f];
            EXPECT_TRUE(ReadAll(tmp.path + "/v.raw") == kept);
        }
    }
}

} // namespace

namespace {

// 16-, 24- and 32-bit integer PCM, planar and interleaved blocks, and a
// drop-frame time code: what ffprobe sees and what a stream copy gives.
TEST(RynFileMovWrite, SampleWidthsBlockLayoutsAndDropFrame)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const struct {
        int bytes;
        bool interleaved;
        const char *tag, *codec, *raw;
    } cases[] = {{2, false, "sowt", "pcm_s16le", "s16le"},
                 {3, true, "in24", "pcm_s24le", "s24le"},
                 {4, true, "in32", "pcm_s32le", "s32le"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        fmttest::TempFolder tmp;
        const std::string path = tmp.path + "/w.mov";
        movtest::Recipe s;
        s.width = 64;
        s.height = 8;
        s.frames = 20;
        s.channels = 4;
        s.bytesPerSample = c.bytes;
        s.interleaved = c.interleaved;
        s.captions = false;
        s.dropFrame = true;
        s.timeCode = 107892;   // 01:00:00;00 counted with dropped frame numbers
        movtest::Written w = movtest::WriteMovie(path, s);
        ASSERT_EQ(w.closeStatus, 0);
        EXPECT_EQ(Probe(path, "a", "stream=codec_tag_string,codec_name"),
                  std::string(c.codec) + "\n" + c.tag + "\n" + c.codec + "\n" + c.tag);
        EXPECT_EQ(Probe(path, "v:0", "stream_tags=timecode"), "01:00:00;00");
        int st = 0;
        for (int a = 0; a < 2; ++a) {
            const std::string out = tmp.path + "/a.raw";
            zavtest::RunShell("ffmpeg -v error -y -i '" + path + "' -map 0:a:" + std::to_string(a) + " -c copy -f " + c.raw +
                             " '" + out + "' 2>&1",
                         &st);
            ASSERT_EQ(st, 0);
            EXPECT_TRUE(ReadAll(out) == Interleave(w.channels[2 * a], w.channels[2 * a + 1], c.bytes)) << a;
        }
        movtest::Reader r(path);
        EXPECT_EQ(r.Media().Get64(RynDataMedia::kDropFrame), 1);
        EXPECT_EQ(r.Media().Get64(RynDataMedia::kFirstTimeCode), 107892);
    }
}

} // namespace
