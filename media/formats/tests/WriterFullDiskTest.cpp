// A writer whose disk fills mid-file (a small tmpfs, full as a real disk is:
// a write into a hole needs blocks it cannot have) keeps every frame that
// reached the disk: the movie, AVI or WAV file closes readable, indexed to its
// last whole frame, for ffprobe, sox and our readers; frames counted from the
// pictures' own bar codes (scripts/frame-counters.py). A file-size limit
// cannot show this fault: below the limit every hole still gets its blocks.
//
// The tmpfs is mounted in a user and mount namespace of the test's own
// (`unshare -Urm`, unprivileged where the system gives users one); the test
// runs itself there as a child, and is skipped with why where it cannot.
// Was: the movie's index reserve was a hole, so the close found no room for
// the index and gave up every frame for it; the file was left unreadable.
#include "FormatTestSupport.h"
#include "WriterFaultSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "base/tests/support/ShellCommand.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/file/RynIoFileUnbuffered.h"
#include "media/core/RynFourcc.h"
#include "media/formats/audio/RynFileWav.h"
#include "media/formats/avi/RynFileAvi.h"
#include "media/formats/movie/RynFileMov.h"
#include "sdk/include/VRDEnums.h"
#include "simboard/ZAVSimPicture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char kChildVariable[] = "ZAV_WRITER_FULL_DISK_CHILD";
constexpr int64_t kScale = 30000, kDuration = 1001;
constexpr int kChannels = 2, kBytes = 3;
// Far more frames than any of the file systems below holds.
constexpr int64_t kMaxFrames = 4000;

using Kind = fmttest::WriterKind;

struct Case {
    const char* name;
    Kind kind;
    const char* extension;
    int width, height;
    int diskKiB;   // the tmpfs the file is written into
};

zavsim::ZAVSimRaster Raster(const Case& c) { return fmttest::V210Raster(c.width, c.height); }

ZAVAudioBase Sound()
{
    ZAVAudioBase a(48000, kBytes, kChannels, 0, 0, 1);
    a.SetChannelPaired(0, 1);
    return a;
}

uint64_t SamplesIn(int64_t frame) { return Sound().SamplesInFrame(frame, kScale, kDuration); }

struct Written {
    int64_t frames = 0;    // frames the writer took
    int64_t samples = 0;   // sample frames of the sound blocks it took
    int firstFailure = 0;  // the answer of the write that failed
    int close = -1;
};

// Writes frames and their sound until a write fails (the disk is full),
// then closes, as the capture engine does.
Written WriteUntilFull(const Case& c, const std::string& path)
{
    Written w;
    std::unique_ptr<RynIoFile> io = fmttest::MakeWriterIo(c.kind);
    RynDataFile f = fmttest::FileData(path, true, false);
    if (io->Set(&f) != 0 || io->Open() != 0) {
        ADD_FAILURE() << "cannot open " << path;
        return w;
    }
    std::unique_ptr<RynFile> file;
    if (c.kind == Kind::kAvi) {
        file = std::make_unique<RynFileAvi>();
    } else if (c.kind == Kind::kWav) {
        file = std::make_unique<RynFileWav>();
    } else {
        auto mov = std::make_unique<RynFileMov>();
        if (c.kind == Kind::kMovieGrowing) {
            mov->SetFirstIndexArea(4096);   // outgrown within the first hundreds of frames
            // An update at every frame stands for the seconds of a real take
            // between two updates (these frames come far faster).
            mov->SetIndexInterval(0);
        }
        file = std::move(mov);
    }
    file->AttachLib(io.get(), 1);
    file->Set(&f);
    RynDataMedia media;
    media.SetType64(RynDataMedia::kVideoCode, RynFourcc::Code("v210"));
    media.SetType64(RynDataMedia::kWidth, c.width);
    media.SetType64(RynDataMedia::kHeight, c.height);
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(kScale, kDuration));
    media.SetTypeAudioBase(RynDataMedia::kAudioFormat, Sound());
    file->Set(&media);
    if (file->Open() != 0) {
        ADD_FAILURE() << "the writer does not open " << path;
        return w;
    }
    const zavsim::ZAVSimRaster r = Raster(c);
    RynDataVideoImage image;
    RynDataBlip blip;
    for (int64_t n = 0; n < kMaxFrames && w.firstFailure == 0; ++n) {
        if (c.kind != Kind::kWav) {
            fmttest::SetBarsPicture(image, r, n, ZAVTimeBase(kScale, kDuration));
            w.firstFailure = file->Write(&image);
            if (w.firstFailure != 0)
                break;
            ++w.frames;
        }
        const uint64_t samples = SamplesIn(n);
        const std::string sound(samples * kChannels * kBytes, char(n));
        blip.SetType64(RynDataBlip::kFrameNumber, n);
        blip.SetTypeAudioBase(RynDataBlip::kAudioFormat, Sound());
        blip.SetType64(RynDataBlip::kChannels, kChannels);
        blip.SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(sound.size()));
        int64_t address = 0;
        blip.QueryType64(RynDataBlip::kSampleAddress, &address);
        memcpy(reinterpret_cast<void*>(address), sound.data(), sound.size());
        w.firstFailure = file->Write(&blip);
        if (w.firstFailure == 0)
            w.samples += static_cast<int64_t>(samples);
    }
    w.close = file->Close();
    io->Close();
    return w;
}

int64_t Field(const std::string& line, const std::string& key)
{
    const size_t at = line.find(key + "=");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + key.size() + 1);
}

template <class M>
int64_t ReaderFrames(const std::string& path)
{
    fmttest::ModuleReader<M> r(path);
    if (r.open != 0)
        return -1;
    RynDataMedia media = r.Media();
    const int64_t frames = media.Get64(RynDataMedia::kFrameCount);
    // Every frame the index names reads back.
    RynDataVideoImage image;
    for (int64_t n = 0; n < frames; ++n) {
        image.SetType64(RynDataVideoImage::kFrameNumber, n);
        if (r.module.Read(&image) != 0)
            return -2 - n;
    }
    return frames;
}

void CheckCase(const Case& c, const std::string& disk)
{
    const std::string path = disk + "/full." + c.extension;
    const Written w = WriteUntilFull(c, path);
    std::printf("%s: %lld frames and %lld sample frames taken before the write that failed (%d); close %d\n", c.name,
                static_cast<long long>(w.frames), static_cast<long long>(w.samples), w.firstFailure, w.close);
    ASSERT_NE(w.firstFailure, 0) << "the disk never filled";
    EXPECT_EQ(w.close, 0) << "the file could not be finished";
    int st = 0;
    if (c.kind == Kind::kWav) {
        ASSERT_GT(w.samples, 48000);
        const std::string samples = zavtest::RunShell("sox --i -s '" + path + "' 2>&1", &st);
        ASSERT_EQ(st, 0) << samples;
        EXPECT_EQ(std::atoll(samples.c_str()), w.samples) << samples;
        fmttest::ModuleReader<RynFileWav> r(path);
        ASSERT_EQ(r.open, 0);
        EXPECT_EQ(r.Media().Get64(RynDataMedia::kAudioSamples), w.samples);
        return;
    }
    ASSERT_GT(w.frames, 10);
    // ffmpeg decodes every frame taken, by the pictures' own counters.
    const std::string counted = zavtest::RunShell(std::string(ZAV_PYTHON) + " '" + ZAV_TEST_DIR +
                                                      "/../../../scripts/frame-counters.py' '" + path + "' 2>&1",
                                                  &st);
    ASSERT_EQ(st, 0) << counted;
    EXPECT_EQ(Field(counted, "frames"), w.frames) << counted;
    EXPECT_EQ(Field(counted, "first"), 0) << counted;
    EXPECT_EQ(Field(counted, "last"), w.frames - 1) << counted;
    EXPECT_EQ(Field(counted, "gaps"), 0) << counted;
    EXPECT_EQ(Field(counted, "unreadable"), 0) << counted;
    const std::string probed = zavtest::RunShell(
        "ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 '" +
            path + "' 2>&1",
        &st);
    ASSERT_EQ(st, 0) << probed;
    EXPECT_EQ(std::atoll(probed.c_str()), w.frames) << probed;
    if (c.kind == Kind::kAvi)
        EXPECT_EQ(ReaderFrames<RynFileAvi>(path), w.frames);
    else
        EXPECT_EQ(ReaderFrames<RynFileMov>(path), w.frames);
}

const Case kCases[] = {
    // v210 720 x 486: 933,120 bytes a frame, about 20 of them.
    {"movie", Kind::kMovie, "mov", 720, 486, 20 << 10},
    {"movie through the unbuffered module", Kind::kMovieDirect, "mov", 720, 486, 20 << 10},
    // 64 KiB frames: hundreds of them, the index outgrows its first reserve.
    {"movie whose index outgrows its reserve", Kind::kMovieGrowing, "mov", 384, 64, 24 << 10},
    {"AVI", Kind::kAvi, "avi", 720, 486, 20 << 10},
    {"WAV", Kind::kWav, "wav", 720, 486, 2 << 10},
};

TEST(WriterFullDisk, EveryFrameThatReachedTheDiskStaysIndexedAndReadable)
{
    if (!std::getenv(kChildVariable)) {
        ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "sox");
        if (std::system("unshare -Urm true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no mount namespace for this user (unshare -Urm): a full file system cannot be made here";
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const std::string command = std::string("env ") + kChildVariable +
                                    "=1 unshare -Urm '" + self +
                                    "' --gtest_filter=WriterFullDisk.EveryFrameThatReachedTheDiskStaysIndexedAndReadable 2>&1";
        int st = 0;
        const std::string out = zavtest::RunShell(command, &st);
        std::printf("%s", out.c_str());
        EXPECT_EQ(st, 0) << out;
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
        return;
    }
    // In the namespace: a small tmpfs of its own for each case.
    fmttest::TempFolder tmp;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string disk = tmp.path + "/disk";
        ASSERT_EQ(std::system(("mkdir -p '" + disk + "'").c_str()), 0);
        ASSERT_EQ(std::system(("mount -t tmpfs -o size=" + std::to_string(c.diskKiB) + "k zavfull '" + disk + "'")
                                  .c_str()),
                  0);
        CheckCase(c, disk);
        ASSERT_EQ(std::system(("umount '" + disk + "'").c_str()), 0);
    }
}

} // namespace
