// The index (or the header's sizes) a movie, AVI or WAV writer keeps on the
// disk while its file grows, checked at every step of every update: after
// each write the file as it stands on the disk (a copy) reads to exactly the
// frames (or samples) the last commit named, no more and no fewer, in our
// reader with every picture whole, and in ffprobe and ffmpeg (frames counted
// from the pictures' own bar codes by scripts/frame-counters.py) or sox and
// ffprobe for WAV. A snapshot written but not yet committed changes nothing
// any reader sees. The keeper's syncs are waited for after each write, so the
// steps come in a known order whatever the machine's load.
#include "FormatTestSupport.h"
#include "WriterFaultSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/file/RynIndexKeeper.h"
#include "media/core/file/RynIoFileUnbuffered.h"
#include "media/core/RynFourcc.h"
#include "media/formats/audio/RynFileWav.h"
#include "media/formats/avi/RynFileAvi.h"
#include "media/formats/movie/RynFileMov.h"
#include "sdk/include/VRDEnums.h"
#include "simboard/ZAVSimPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

// The whole file, read in one piece (ReadAll goes byte by byte: too slow
// for a copy at every step).
std::string ReadAll(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    std::string bytes;
    if (!f)
        return bytes;
    std::fseek(f, 0, SEEK_END);
    bytes.resize(static_cast<size_t>(std::max<long>(std::ftell(f), 0)));
    std::fseek(f, 0, SEEK_SET);
    bytes.resize(std::fread(&bytes[0], 1, bytes.size(), f));
    std::fclose(f);
    return bytes;
}

constexpr int64_t kScale = 30000, kDuration = 1001;
constexpr int kBytes = 3;   // 24-bit sound
// How long a sync of the keeper may take before the test gives up on it.
constexpr int kSyncWaitMs = 20000;

using Kind = fmttest::WriterKind;

struct Case {
    const char* name;
    Kind kind;
    const char* extension;
    int width, height, frames;
    int channels;
    // Outside readers run at every commit and every snapshotStride-th
    // snapshot (the growing movie's many small steps: at every
    // commitStride-th commit, and wherever the file gains a reserve).
    int commitStride, snapshotStride;
};

zavsim::ZAVSimRaster Raster(const Case& c) { return fmttest::V210Raster(c.width, c.height); }

ZAVAudioBase Sound(const Case& c)
{
    ZAVAudioBase a(48000, kBytes, c.channels, 0, 0, 1);
    if (c.channels == 2)
        a.SetChannelPaired(0, 1);   // one stereo track; more: a mono track each
    return a;
}

// Interleaved 24-bit samples, each sample frame numbered per channel.
std::string Samples(const Case& c, uint64_t first, uint64_t count)
{
    std::string s;
    s.reserve(count * uint64_t(c.channels) * kBytes);
    for (uint64_t k = first; k < first + count; ++k)
        for (int ch = 0; ch < c.channels; ++ch) {
            const uint32_t v = ch == 0 ? uint32_t(k) : ~uint32_t(k);
            for (int b = 0; b < kBytes; ++b)
                s.push_back(char(v >> (8 * b)));
        }
    return s;
}

uint64_t FirstSample(int64_t frame) { return uint64_t(frame) * kDuration * 48000 / kScale; }

// The first sound track's samples: the stereo pair, or channel 0 alone.
std::string TrackSamples(const Case& c, uint64_t count)
{
    if (c.channels <= 2)
        return Samples(c, 0, count);
    std::string s;
    for (uint64_t k = 0; k < count; ++k)
        for (int b = 0; b < kBytes; ++b)
            s.push_back(char(uint32_t(k) >> (8 * b)));
    return s;
}

// The writers gather this many blocks of sound into one chunk.
constexpr int64_t kBlocksPerChunk = 16;

// "frames=N first=A last=B ... gaps=G unreadable=U" of frame-counters.py.
int64_t Field(const std::string& line, const std::string& key)
{
    const size_t at = line.find(key + "=");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + key.size() + 1);
}

// The samples' segments of a movie ('wide' then 'mdat'): one more for each
// reserve the index outgrew.
int Segments(const std::string& file)
{
    const std::string wide("\0\0\0\x08wide", 8);
    int segments = 0;
    for (size_t at = file.find(wide); at != std::string::npos; at = file.find(wide, at + 1))
        segments += file.compare(at + 12, 4, "mdat") == 0 ? 1 : 0;
    return segments;
}

// The pictures ffmpeg decodes from `copy`: frames 0 .. frames-1, and at
// most up to `most` (ffmpeg's AVI reader goes on past the index through the
// chunks that follow in the file, each one whole).
void CheckPicturesOutside(const std::string& copy, int64_t frames, int64_t most)
{
    int st = 0;
    const std::string counted = zavtest::RunShell(std::string(ZAV_PYTHON) + " '" + ZAV_TEST_DIR +
                                                      "/../../../scripts/frame-counters.py' '" + copy + "' 2>&1",
                                                  &st);
    ASSERT_EQ(st, 0) << counted;
    const int64_t found = Field(counted, "frames");
    EXPECT_GE(found, frames) << counted;
    EXPECT_LE(found, most) << counted;
    EXPECT_EQ(Field(counted, "first"), 0) << counted;
    EXPECT_EQ(Field(counted, "last"), found - 1) << counted;
    EXPECT_EQ(Field(counted, "gaps"), 0) << counted;
    EXPECT_EQ(Field(counted, "unreadable"), 0) << counted;
}

// The first sound track ffmpeg decodes from `copy`: the samples of the
// blocks the index names (AVI: perhaps more, up to `mostBlocks`).
void CheckTrackSoundOutside(const Case& c, const std::string& copy, int64_t blocks, int64_t mostBlocks)
{
    if (blocks == 0)
        return;   // no sound track named yet
    int st = 0;
    const std::string raw = copy + ".s24";
    const std::string said = zavtest::RunShell(
        "ffmpeg -v error -y -i '" + copy + "' -map 0:a:0 -c:a pcm_s24le -f s24le '" + raw + "' 2>&1", &st);
    ASSERT_EQ(st, 0) << said;
    const std::string sound = ReadAll(raw);
    const std::string expected = TrackSamples(c, FirstSample(blocks));
    const std::string most = TrackSamples(c, FirstSample(mostBlocks));
    ASSERT_GE(sound.size(), expected.size());
    ASSERT_LE(sound.size(), most.size());
    EXPECT_TRUE(sound == most.substr(0, sound.size())) << "ffmpeg's samples are not those written";
}

// sox and ffprobe on a WAV: exactly `samples` sample frames, as written.
void CheckSoundOutside(const Case& c, const std::string& copy, uint64_t samples)
{
    int st = 0;
    const std::string count = zavtest::RunShell("sox --i -s '" + copy + "' 2>&1", &st);
    ASSERT_EQ(st, 0) << count;
    EXPECT_EQ(std::strtoull(count.c_str(), nullptr, 10), samples) << count;
    const std::string probed = zavtest::RunShell(
        "ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 '" + copy + "' 2>&1", &st);
    ASSERT_EQ(st, 0) << probed;
    EXPECT_EQ(std::strtoull(probed.c_str(), nullptr, 10), samples) << probed;
    zavtest::RunShell("sox '" + copy + "' -t raw '" + copy + ".raw' 2>&1", &st);
    ASSERT_EQ(st, 0);
    EXPECT_TRUE(ReadAll(copy + ".raw") == Samples(c, 0, samples)) << "sox's samples are not those written";
}

// Our reader on `copy`: exactly `frames` pictures, each (or the first and
// the last) as written.
template <class M>
void CheckPicturesOurs(const Case& c, const std::string& copy, int64_t frames, bool every, int64_t blocks = -1)
{
    fmttest::ModuleReader<M> r(copy);
    ASSERT_EQ(r.open, 0);
    RynDataMedia media = r.Media();
    ASSERT_EQ(media.Get64(RynDataMedia::kFrameCount), frames);
    // The sound the index names (each track's tables whole), where known.
    if (blocks >= 0) {
        EXPECT_EQ(media.Get64(RynDataMedia::kAudioSamples), static_cast<int64_t>(FirstSample(blocks)));
    }
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(kScale, kDuration));
    r.module.Set(&media);
    const zavsim::ZAVSimRaster raster = Raster(c);
    std::string expected(raster.frameBytes, '\0');
    for (int64_t n = 0; n < frames; ++n) {
        if (!every && n != 0 && n != frames - 1)
            continue;
        RynDataVideoImage image;
        image.SetType64(RynDataVideoImage::kFrameNumber, n);
        ASSERT_EQ(r.module.Read(&image), 0) << "frame " << n;
        int64_t address = 0;
        image.QueryType64(RynDataVideoImage::kPixelAddress, &address);
        ZAVSimPicture::Draw(raster, uint64_t(n), reinterpret_cast<uint8_t*>(&expected[0]), expected.size());
        ASSERT_TRUE(memcmp(reinterpret_cast<const void*>(address), expected.data(), expected.size()) == 0)
            << "frame " << n;
    }
}

void CheckSoundOurs(const std::string& copy, uint64_t samples)
{
    fmttest::ModuleReader<RynFileWav> r(copy);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(uint64_t(r.Media().Get64(RynDataMedia::kAudioSamples)), samples);
}

// What the file on the disk must show: the frames (or sample frames) the
// last commit named, and those of the snapshot waiting for its commit.
struct Model {
    int64_t written = 0;     // frames (WAV: sample frames) handed to the writer
    int64_t snapshot = -1;   // named by the snapshot not committed yet
    int64_t committed = 0;   // named by the index readers find
    // Blocks of sound handed over, and those the snapshot and the index
    // name (whole chunks: movie and AVI).
    int64_t blocks = 0, snapshotBlocks = 0, committedBlocks = 0;
    uint64_t snapshots = 0, updates = 0;
    int snapshotEvents = 0, commitEvents = 0;
};

const Case kCases[] = {
    {"movie", Kind::kMovie, "mov", 216, 64, 24, 2, 1, 3},
    {"movie_unbuffered", Kind::kMovieDirect, "mov", 216, 64, 24, 2, 1, 3},
    // A first reserve of one unit per area and four sound tracks: outgrown
    // within the take.
    {"movie_outgrowing_its_reserve", Kind::kMovieGrowing, "mov", 216, 64, 90, 4, 8, 1000},
    // Segments of 10 pictures: the reserves of three of them in turn.
    {"avi", Kind::kAvi, "avi", 216, 64, 30, 2, 1, 3},
    // Mono 24-bit: every other block ends on an odd byte.
    {"wav", Kind::kWav, "wav", 216, 64, 24, 1, 1, 3},
};

class GrowingIndex : public testing::TestWithParam<Case> {};

TEST_P(GrowingIndex, TheFileOnTheDiskReadsToItsLastCommitAtEveryStep)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "sox", "python3");
    const Case& c = GetParam();
    SCOPED_TRACE(c.name);
    const auto began = std::chrono::steady_clock::now();
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/grow." + c.extension;
    const std::string copy = tmp.path + "/now." + c.extension;
    std::unique_ptr<RynIoFile> io = fmttest::MakeWriterIo(c.kind);
    RynDataFile f = fmttest::FileData(path, true, false);
    ASSERT_EQ(io->Set(&f), 0);
    ASSERT_EQ(io->Open(), 0);
    std::unique_ptr<RynFile> file;
    RynFileMov* mov = nullptr;
    RynFileAvi* avi = nullptr;
    RynFileWav* wav = nullptr;
    const zavsim::ZAVSimRaster raster = Raster(c);
    if (c.kind == Kind::kAvi) {
        auto a = std::make_unique<RynFileAvi>();
        a->SetIndexInterval(0);
        a->SetSegmentLimit(10 * uint64_t(raster.frameBytes));
        avi = a.get();
        file = std::move(a);
    } else if (c.kind == Kind::kWav) {
        auto w = std::make_unique<RynFileWav>();
        w->SetIndexInterval(0);
        wav = w.get();
        file = std::move(w);
    } else {
        auto m = std::make_unique<RynFileMov>();
        m->SetIndexInterval(0);
        if (c.kind == Kind::kMovieGrowing)
            m->SetFirstIndexArea(4096);
        mov = m.get();
        file = std::move(m);
    }
    file->AttachLib(io.get(), 1);
    file->Set(&f);
    RynDataMedia media;
    media.SetType64(RynDataMedia::kVideoCode, RynFourcc::Code("v210"));
    media.SetType64(RynDataMedia::kWidth, c.width);
    media.SetType64(RynDataMedia::kHeight, c.height);
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(kScale, kDuration));
    media.SetTypeAudioBase(RynDataMedia::kAudioFormat, Sound(c));
    file->Set(&media);
    ASSERT_EQ(file->Open(), 0);
    auto keeper = [&]() -> const RynIndexKeeper* {
        return mov ? mov->IndexKeeper() : avi ? avi->IndexKeeper() : wav->IndexKeeper();
    };
    ASSERT_TRUE(keeper());

    Model m;
    int segments = 1;
    bool linkPending = false;   // a larger reserve waits for its link
    // After each write: the keeper's sync ended, the step it took read
    // from its counts, then the file as it stands checked.
    auto step = [&](const char* what, int64_t frame) {
        SCOPED_TRACE(std::string(what) + " of frame " + std::to_string(frame));
        for (int w = 0; keeper()->Syncing(); ++w) {
            ASSERT_LT(w, kSyncWaitMs) << "the keeper's sync did not end within " << kSyncWaitMs << " ms";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const RynIndexKeeper::Stats s = keeper()->GetStats();
        bool snapshotTaken = false, committed = false;
        if (s.snapshots != m.snapshots) {
            ASSERT_EQ(s.snapshots, m.snapshots + 1);
            ASSERT_EQ(m.snapshot, -1) << "a second snapshot before the first's commit";
            m.snapshot = m.written;
            m.snapshotBlocks = m.blocks / kBlocksPerChunk * kBlocksPerChunk;
            m.snapshots = s.snapshots;
            snapshotTaken = true;
            ++m.snapshotEvents;
        }
        if (s.updates != m.updates) {
            ASSERT_EQ(s.updates, m.updates + 1);
            ASSERT_FALSE(snapshotTaken) << "snapshot and commit in one write, with a sync between them";
            ASSERT_GE(m.snapshot, 0);
            m.committed = m.snapshot;
            m.committedBlocks = m.snapshotBlocks;
            m.snapshot = -1;
            m.updates = s.updates;
            committed = true;
            ++m.commitEvents;
        }
        const std::string bytes = ReadAll(path);
        fmttest::WriteAll(copy, bytes);
        if (m.committed == 0)
            return;   // nothing committed yet: no reader is promised anything
        bool outside = (committed && m.commitEvents % c.commitStride == 0) ||
                       (snapshotTaken && m.snapshotEvents % c.snapshotStride == 0);
        if (mov) {
            const int now = Segments(bytes);
            if (now != segments) {
                        // The grown reserve's first index is written, not linked.
                outside = true;
                linkPending = true;
                segments = now;
            } else if (committed && linkPending) {
                outside = true;   // the link
                linkPending = false;
            }
        }
        if (wav) {
            CheckSoundOurs(copy, uint64_t(m.committed));
            if (outside)
                CheckSoundOutside(c, copy, uint64_t(m.committed));
            return;
        }
        if (avi)
            CheckPicturesOurs<RynFileAvi>(c, copy, m.committed, committed);
        else
            CheckPicturesOurs<RynFileMov>(c, copy, m.committed, committed, m.committedBlocks);
        if (outside) {
            CheckPicturesOutside(copy, m.committed, avi ? m.written : m.committed);
            CheckTrackSoundOutside(c, copy, m.committedBlocks, avi ? m.blocks : m.committedBlocks);
        }
    };

    RynDataVideoImage image;
    RynDataBlip blip;
    for (int64_t n = 0; n < c.frames && !testing::Test::HasFatalFailure(); ++n) {
        if (!wav) {
            image.SetType64(RynDataVideoImage::kWidth, c.width);
            image.SetType64(RynDataVideoImage::kHeight, c.height);
            image.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("v210"));
            image.SetType64(RynDataVideoImage::kFrameNumber, n);
            image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, ZAVTimeBase(kScale, kDuration));
            image.SetType64(RynDataVideoImage::kPixelBytes, raster.frameBytes);
            image.SetType64(RynDataVideoImage::kTimeCode, 108000 + n);
            int64_t address = 0;
            image.QueryType64(RynDataVideoImage::kPixelAddress, &address);
            ZAVSimPicture::Draw(raster, uint64_t(n), reinterpret_cast<uint8_t*>(address), raster.frameBytes);
            ASSERT_EQ(file->Write(&image), 0) << "frame " << n;
            m.written = n + 1;
            step("the picture", n);
        }
        const uint64_t count = FirstSample(n + 1) - FirstSample(n);
        const std::string sound = Samples(c, FirstSample(n), count);
        blip.SetType64(RynDataBlip::kFrameNumber, n);
        blip.SetTypeAudioBase(RynDataBlip::kAudioFormat, Sound(c));
        blip.SetType64(RynDataBlip::kChannels, c.channels);
        blip.SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(sound.size()));
        int64_t address = 0;
        blip.QueryType64(RynDataBlip::kSampleAddress, &address);
        memcpy(reinterpret_cast<void*>(address), sound.data(), sound.size());
        ASSERT_EQ(file->Write(&blip), 0) << "sound of frame " << n;
        m.blocks = n + 1;
        if (wav)
            m.written = int64_t(FirstSample(n + 1));
        step("the sound", n);
    }
    if (testing::Test::HasFatalFailure())
        return;
    // Every kind of step was met.
    EXPECT_GE(m.commitEvents, 5);
    if (c.kind == Kind::kMovieGrowing) {
        EXPECT_GE(segments, 2) << "the index never outgrew its first reserve";
    }
    if (avi) {
        EXPECT_TRUE(avi->IsOpenDml()) << "the AVI never passed its first segment";
    }

    // The close: the whole take, for every reader.
    ASSERT_EQ(file->Close(), 0);
    io->Close();
    if (wav) {
        CheckSoundOurs(path, FirstSample(c.frames));
        CheckSoundOutside(c, path, FirstSample(c.frames));
    } else {
        if (avi)
            CheckPicturesOurs<RynFileAvi>(c, path, c.frames, true);
        else
            CheckPicturesOurs<RynFileMov>(c, path, c.frames, true, c.frames);
        CheckPicturesOutside(path, c.frames, c.frames);
        CheckTrackSoundOutside(c, path, c.frames, c.frames);
    }
    std::printf("%s: %d snapshots, %d commits checked step by step (%.1f s)\n", c.name, m.snapshotEvents,
                m.commitEvents,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

INSTANTIATE_TEST_SUITE_P(Writers, GrowingIndex, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

} // namespace
