// Helpers of the movie-file tests: writing a capture-like movie through the
// module (video frames, planar audio blocks, caption records, time code),
// opening one for reading, and pulling frames, audio and captions back out.
#pragma once
#include "FormatTestSupport.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/RynFourcc.h"
#include "media/formats/movie/RynFileMov.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace movtest {

inline std::string RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng() & 0xFF);
    return s;
}

inline void* Address(RynData& d, int key)
{
    int64_t a = 0;
    d.QueryType64(key, &a);
    return reinterpret_cast<void*>(static_cast<intptr_t>(a));
}

struct Recipe {
    int width = 720;
    int height = 486;
    uint32_t code = RynFourcc::Code("2vuy");
    int frames = 20;
    int firstFrame = 0;
    int fieldMode = 0;
    int64_t timeCode = 108000;   // 01:00:00:00 at 30 frames
    bool dropFrame = false;
    int64_t scale = 30000, duration = 1001;
    int channels = 8;            // 0: no audio
    int bytesPerSample = 3;
    bool pairs = true;
    bool interleaved = false;
    bool captions = true;
    int aspectH = 0, aspectV = 0;   // 0: no aspect given
    // Frames lost before a capture's frame: from frame `at` on the codes
    // run `frames` further (at, frames pairs, in order).
    std::vector<std::pair<int, int>> timeCodeBreaks;
    // As a capture engine does: no frame after the first failed write.
    bool stopAtFailure = false;
    // After each frame, until the index keeper's sync has ended (bounded):
    // with an interval of 0 every frame then sees the index updated, however
    // slow the disk's syncs (a busy machine).
    bool waitForIndexSyncs = false;
};

// The time code the recipe gives frame f (its breaks included).
inline int64_t RecipeTimeCode(const Recipe& s, int f)
{
    int64_t code = s.timeCode + f;
    for (const auto& b : s.timeCodeBreaks)
        if (f >= b.first)
            code += b.second;
    return code;
}

struct Written {
    std::vector<std::string> frames;
    std::vector<std::string> channels;   // every sample of each channel
    std::vector<uint32_t> captions;
    std::string videoStream;             // all frames back to back
    int writeStatus = 0;                 // first non-zero Write answer
    int closeStatus = -1;
};

// CEA-608 pairs of a pop-on caption "HELLO" (odd parity), then padding.
inline uint32_t CaptionPair(int frame)
{
    static const uint16_t kField1[] = {
        0x2094, 0x2094,   // resume caption loading, twice
        0x45C8, 0x4C4C,   // "HE" "LL" (parity applied, first byte low)
        0x804F,           // "O" and a null
        0x2F94, 0x2F94,   // end of caption, twice
    };
    const int n = sizeof kField1 / sizeof kField1[0];
    const uint16_t f1 = frame < n ? kField1[frame] : 0x8080;
    return (0x8080u << 16) | f1;
}

// Writes a movie as a capture engine does: per frame, the image, its audio
// block and its caption record. `setup` sees the module before it opens.
inline Written WriteMovie(const std::string& path, const Recipe& s, RynLib* io = nullptr,
                          const std::function<void(RynFileMov&)>& setup = nullptr)
{
    Written w;
    auto file = io ? nullptr : fmttest::OpenIo(path, true);
    RynLib* link = io ? io : file.get();
    if (!link) {
        w.closeStatus = -2;
        return w;
    }
    RynFileMov mov;
    mov.AttachLib(link, 1);
    RynDataFile fd = fmttest::FileData(path, true, false);
    mov.Set(&fd);
    RynDataMedia media;
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(s.scale, s.duration));
    media.SetType64(RynDataMedia::kFieldMode, s.fieldMode);
    mov.Set(&media);
    if (setup)
        setup(mov);
    if (mov.Open() != 0) {
        w.closeStatus = -3;
        return w;
    }
    const uint64_t lineBytes = RynFourcc(s.code).GetLineBytes(static_cast<unsigned>(s.width));
    const uint64_t frameBytes = lineBytes * static_cast<uint64_t>(s.height);
    ZAVAudioBase format(48000, s.bytesPerSample, s.channels, 0, 0, s.interleaved ? 1 : 0);
    for (int c = 0; c < s.channels; ++c)
        format.SetChannelPaired(c, (s.pairs && c % 2 == 0) ? 1 : 0);
    w.channels.assign(static_cast<size_t>(s.channels), std::string());
    auto note = [&](int status) {
        if (status != 0 && w.writeStatus == 0)
            w.writeStatus = status;
    };
    for (int i = 0; i < s.frames && !(s.stopAtFailure && w.writeStatus != 0); ++i) {
        const int f = s.firstFrame + i;
        RynDataVideoImage image;
        image.SetType64(RynDataVideoImage::kWidth, s.width);
        image.SetType64(RynDataVideoImage::kHeight, s.height);
        image.SetType64(RynDataVideoImage::kPixelFormat, s.code);
        image.SetType64(RynDataVideoImage::kFrameNumber, f);
        image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, ZAVTimeBase(s.scale, s.duration));
        image.SetType64(RynDataVideoImage::kPixelBytes, static_cast<int64_t>(frameBytes));
        image.SetType64(RynDataVideoImage::kFieldMode, s.fieldMode);
        image.SetType64(RynDataVideoImage::kTimeCode, RecipeTimeCode(s, f));
        image.SetType64(RynDataVideoImage::kDropFrame, s.dropFrame ? 1 : 0);
        if (s.aspectH)
            image.SetTypeRect(RynDataVideoImage::kPixelAspect, RynRect(0, 0, s.aspectH, s.aspectV));
        const std::string bytes = RandomBytes(frameBytes, 100 + static_cast<uint32_t>(f));
        memcpy(Address(image, RynDataVideoImage::kPixelAddress), bytes.data(), bytes.size());
        note(mov.Write(&image));
        w.frames.push_back(bytes);
        w.videoStream += bytes;
        if (s.channels > 0) {
            const uint64_t n = format.SamplesInFrame(f, s.scale, s.duration);
            const uint64_t plane = n * static_cast<uint64_t>(s.bytesPerSample);
            const std::string data = RandomBytes(plane * static_cast<uint64_t>(s.channels), 5000 + static_cast<uint32_t>(f));
            RynDataBlip blip;
            blip.SetType64(RynDataBlip::kFrameNumber, f);
            blip.SetTypeAudioBase(RynDataBlip::kAudioFormat, format);
            blip.SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(data.size()));
            memcpy(Address(blip, RynDataBlip::kSampleAddress), data.data(), data.size());
            note(mov.Write(&blip));
            for (int c = 0; c < s.channels; ++c) {
                for (uint64_t k = 0; k < n; ++k) {
                    const size_t at = s.interleaved ? (k * static_cast<uint64_t>(s.channels) + static_cast<uint64_t>(c)) * static_cast<uint64_t>(s.bytesPerSample)
                                                    : static_cast<size_t>(c) * plane + k * static_cast<uint64_t>(s.bytesPerSample);
                    w.channels[static_cast<size_t>(c)] += data.substr(at, static_cast<size_t>(s.bytesPerSample));
                }
            }
        }
        if (s.captions) {
            RynDataAncillary anc;
            anc.SetType64(RynDataAncillary::kValue2, f);
            anc.SetType64(RynDataAncillary::kCaptionBytes, CaptionPair(i));
            note(mov.Write(&anc));
            w.captions.push_back(CaptionPair(i));
        }
        for (int wait = 0; s.waitForIndexSyncs && wait < 10000 && mov.IndexKeeper() && mov.IndexKeeper()->Syncing();
             ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    w.closeStatus = mov.Close();
    return w;
}

struct Reader {
    std::unique_ptr<RynIoFile> io;
    RynFileMov mov;
    int open = -1;
    // With `direct`, large uncompressed frames are read straight from the
    // disk where the file system allows it (RynIoFile::OpenDirectReads).
    explicit Reader(const std::string& path, bool direct = false)
    {
        io = fmttest::OpenIo(path, false);
        if (!io)
            return;
        if (direct)
            io->OpenDirectReads();
        fmttest::Attach(mov, *io, path, false);
        open = mov.Open();
    }
    RynDataMedia Media()
    {
        RynDataMedia media;
        mov.Query(&media);
        return media;
    }
    // The frame's bytes, or "<status>" when the read failed.
    std::string Frame(int64_t n, RynDataVideoImage* keep = nullptr)
    {
        RynDataVideoImage local;
        RynDataVideoImage& image = keep ? *keep : local;
        image.SetType64(RynDataVideoImage::kFrameNumber, n);
        const int status = mov.Read(&image);
        if (status != 0)
            return "<" + std::to_string(status) + ">";
        const int64_t size = RynDataVideoImage::BytesFromAddress(&image);
        return std::string(static_cast<const char*>(Address(image, RynDataVideoImage::kPixelAddress)),
                           static_cast<size_t>(size));
    }
    // The block's bytes (planar), or "<status>".
    std::string Block(int64_t n)
    {
        RynDataBlip blip;
        blip.SetType64(RynDataBlip::kFrameNumber, n);
        const int status = mov.Read(&blip);
        if (status != 0)
            return "<" + std::to_string(status) + ">";
        int64_t size = 0;
        blip.QueryType64(RynDataBlip::kSampleBytes, &size);
        return std::string(static_cast<const char*>(Address(blip, RynDataBlip::kSampleAddress)),
                           static_cast<size_t>(size));
    }
    int Caption(int64_t n, uint32_t* pairs, std::string* packet = nullptr)
    {
        RynDataAncillary anc;
        anc.SetType64(RynDataAncillary::kValue2, n);
        const int status = mov.Read(&anc);
        int64_t v = 0;
        anc.QueryType64(RynDataAncillary::kCaptionBytes, &v);
        *pairs = static_cast<uint32_t>(v);
        if (packet) {
            int64_t len = 0;
            anc.QueryType64(RynDataAncillary::kPacketBytes, &len);
            packet->assign(len > 0 ? static_cast<const char*>(Address(anc, RynDataAncillary::kPacketAddress)) : "",
                           static_cast<size_t>(std::max<int64_t>(len, 0)));
        }
        return status;
    }
};

inline std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

// One ffprobe entry of one stream ("" when absent).
inline std::string Probe(const std::string& path, const std::string& stream, const std::string& entry)
{
    int s = 0;
    return Trim(zavtest::RunShell("ffprobe -v error -select_streams " + stream + " -show_entries " + entry +
                                 " -of default=nw=1:nk=1 '" + path + "' 2>/dev/null",
                             &s));
}

} // namespace movtest
