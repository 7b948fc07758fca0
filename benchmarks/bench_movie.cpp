// Movie-file throughput at 1920x1080 v210 (5.5 MB a frame): capture-side
// writes through RynFileMov (frame, audio block and caption record per
// frame) beside plain write(2) of the same frame bytes and libavformat's
// mov muxer; playout-side frame reads through RynFileMov beside
// libavformat's demuxer (av_read_frame) on the same file. Every writer
// writes the same frame from the same 4,096-aligned buffer, filled once
// before the timing (as a capture's frame already is when it reaches the
// writer): no row copies the frame itself. A tmpfs folder measures the
// writes into the page cache alone; a disk folder adds the disk, and there
// the unbuffered row writes through O_DIRECT. Files live in $ZAV_BENCH_DIR
// (default /tmp) and are removed at the end.
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/file/RynIoFile.h"
#include "media/core/file/RynIoFileUnbuffered.h"
#include "media/core/RynFourcc.h"
#include "media/formats/movie/RynFileMov.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFrames = 60;
const uint64_t kFrameBytes = uint64_t(RynFourcc(RynFourcc::Code("v210")).GetLineBytes(kWidth)) * kHeight;

std::string Folder()
{
    const char* d = std::getenv("ZAV_BENCH_DIR");
    return d && *d ? d : "/tmp";
}
std::string MoviePath() { return Folder() + "/bench_movie_" + std::to_string(getpid()) + ".mov"; }

const std::vector<uint8_t>& Frame()
{
    static std::vector<uint8_t> f = [] {
        std::vector<uint8_t> b(kFrameBytes);
        std::mt19937 rng(1);
        for (auto& x : b)
            x = static_cast<uint8_t>(rng());
        return b;
    }();
    return f;
}

void* Address(RynData& d, int key)
{
    int64_t a = 0;
    d.QueryType64(key, &a);
    return reinterpret_cast<void*>(static_cast<intptr_t>(a));
}

RynDataFile FileData(const std::string& path, bool write)
{
    RynDataFile f;
    RynPath p(path.c_str());
    f.SetTypePath(RynDataFile::kPath, &p);
    f.SetType64(RynDataFile::kWrite, write);
    f.SetType64(RynDataFile::kRead, !write);
    return f;
}

// The frame as the writer gets it: the image's own aligned memory, filled
// once with the frame's bytes.
RynDataVideoImage& SourceImage()
{
    static RynDataVideoImage* image = [] {
        auto* i = new RynDataVideoImage;
        i->SetType64(RynDataVideoImage::kPixelBytes, static_cast<int64_t>(kFrameBytes));
        memcpy(Address(*i, RynDataVideoImage::kPixelAddress), Frame().data(), kFrameBytes);
        return i;
    }();
    return *image;
}

const uint8_t* SourceBytes()
{
    return static_cast<const uint8_t*>(Address(SourceImage(), RynDataVideoImage::kPixelAddress));
}

// One movie of kFrames frames with sound and captions, through plain or
// unbuffered (O_DIRECT where the folder takes it) file I/O.
void WriteMovie(const std::string& path, bool unbuffered = false)
{
    RynIoFile plain;
    RynIoFileUnbuffered direct;
    RynIoFile& io = unbuffered ? direct : plain;
    RynDataFile f = FileData(path, true);
    io.Set(&f);
    io.Open();
    RynFileMov mov;
    mov.AttachLib(&io, 1);
    mov.Set(&f);
    mov.Open();
    ZAVAudioBase format(48000, 3, 8, 0, 0, 0);
    for (int c = 0; c < 8; c += 2)
        format.SetChannelPaired(c, 1);
    RynDataVideoImage& image = SourceImage();
    RynDataBlip blip;
    RynDataAncillary anc;
    for (int n = 0; n < kFrames; ++n) {
        image.SetType64(RynDataVideoImage::kWidth, kWidth);
        image.SetType64(RynDataVideoImage::kHeight, kHeight);
        image.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("v210"));
        image.SetType64(RynDataVideoImage::kFrameNumber, n);
        image.SetType64(RynDataVideoImage::kTimeCode, 1000 + n);
        image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, ZAVTimeBase(30000, 1001));
        mov.Write(&image);
        blip.SetTypeAudioBase(RynDataBlip::kAudioFormat, format);
        blip.SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(format.SamplesInFrame(n, 30000, 1001) * 24));
        mov.Write(&blip);
        anc.SetType64(RynDataAncillary::kCaptionBytes, 0x80808080);
        mov.Write(&anc);
    }
    mov.Close();
    io.Close();
}

void BM_MovWrite(benchmark::State& state)
{
    const std::string path = MoviePath();
    WriteMovie(path);   // warm: the file's pages and the writer's tables
    for (auto _ : state)
        WriteMovie(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(kFrameBytes));
    unlink(path.c_str());
}
BENCHMARK(BM_MovWrite)->Unit(benchmark::kMillisecond);

// The same movie through the unbuffered I/O module, as a capture writes it.
void BM_MovWriteUnbuffered(benchmark::State& state)
{
    const std::string path = MoviePath() + ".direct.mov";
    WriteMovie(path, true);
    for (auto _ : state)
        WriteMovie(path, true);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(kFrameBytes));
    unlink(path.c_str());
}
BENCHMARK(BM_MovWriteUnbuffered)->Unit(benchmark::kMillisecond);

// What one update of the index kept on the disk costs the writer's thread
// after a long take: the whole 'moov' built and written once, for a take of
// range(0) minutes at 29.97 with the capture's tracks (8 channels of 24-bit
// sound in four stereo tracks, time code, captions). The frames are tiny and
// the sound a sample a frame, so that the take is written quickly; the index
// has the shape of a real one (a chunk of each sound track every 16 frames)
// but 32-bit chunk offsets where a real take past 4 GiB has 64-bit ones
// (4 bytes a frame more, in the counter real_index_bytes).
void BM_MovIndexUpdate(benchmark::State& state)
{
    const std::string path = MoviePath() + ".index.mov";
    const int64_t frames = state.range(0) * 60 * 30000 / 1001;
    RynIoFile io;
    RynDataFile f = FileData(path, true);
    io.Set(&f);
    io.Open();
    RynFileMov mov;
    mov.AttachLib(&io, 1);
    mov.Set(&f);
    mov.SetIndexInterval(1e9);   // only the first update while the take is written
    mov.Open();
    ZAVAudioBase format(48000, 3, 8, 0, 0, 0);
    for (int c = 0; c < 8; c += 2)
        format.SetChannelPaired(c, 1);
    RynDataVideoImage image;
    image.SetType64(RynDataVideoImage::kPixelBytes, 16);
    RynDataBlip blip;
    RynDataAncillary anc;
    for (int64_t n = 0; n < frames; ++n) {
        image.SetType64(RynDataVideoImage::kWidth, kWidth);
        image.SetType64(RynDataVideoImage::kHeight, kHeight);
        image.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("v210"));
        image.SetType64(RynDataVideoImage::kFrameNumber, n);
        image.SetType64(RynDataVideoImage::kTimeCode, 1000 + n);
        image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, ZAVTimeBase(30000, 1001));
        mov.Write(&image);
        blip.SetTypeAudioBase(RynDataBlip::kAudioFormat, format);
        blip.SetType64(RynDataBlip::kSampleBytes, 24);
        mov.Write(&blip);
        anc.SetType64(RynDataAncillary::kCaptionBytes, 0x80808080);
        mov.Write(&anc);
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        const int64_t before = mov.Tell();
        mov.WriteAtom(RynFourcc::Code("moov"), 0, nullptr, 0);
        bytes = mov.Tell() - before;
    }
    state.counters["index_bytes"] = double(bytes);
    state.counters["real_index_bytes"] = double(bytes + 4 * frames);
    state.counters["frames"] = double(frames);
    mov.Close();
    io.Close();
    unlink(path.c_str());
}
BENCHMARK(BM_MovIndexUpdate)->Arg(10)->Arg(60)->Arg(240)->Unit(benchmark::kMillisecond);

void BM_PlainWrite(benchmark::State& state)
{
    const std::string path = MoviePath() + ".raw";
    auto once = [&] {
        const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        for (int n = 0; n < kFrames; ++n)
            benchmark::DoNotOptimize(write(fd, SourceBytes(), kFrameBytes));
        close(fd);
    };
    once();
    for (auto _ : state)
        once();
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(kFrameBytes));
    unlink(path.c_str());
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

void BM_FfmpegMux(benchmark::State& state)
{
    const std::string path = MoviePath() + ".ff.mov";
    // The packets refer to the same frame bytes (no copy), as ours do.
    AVBufferRef* frameRef = av_buffer_create(const_cast<uint8_t*>(SourceBytes()), static_cast<int>(kFrameBytes),
                                             [](void*, uint8_t*) {}, nullptr, AV_BUFFER_FLAG_READONLY);
    auto mux = [&]() -> bool {
        AVFormatContext* out = nullptr;
        avformat_alloc_output_context2(&out, nullptr, "mov", path.c_str());
        AVStream* st = avformat_new_stream(out, nullptr);
        st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        st->codecpar->codec_id = AV_CODEC_ID_V210;
        st->codecpar->width = kWidth;
        st->codecpar->height = kHeight;
        st->time_base = AVRational{1001, 30000};
        avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (avformat_write_header(out, nullptr) < 0) {
            avio_closep(&out->pb);
            avformat_free_context(out);
            return false;
        }
        AVPacket* pkt = av_packet_alloc();
        for (int n = 0; n < kFrames; ++n) {
            pkt->buf = av_buffer_ref(frameRef);
            pkt->data = pkt->buf->data;
            pkt->size = static_cast<int>(kFrameBytes);
            pkt->pts = pkt->dts = av_rescale_q(n, AVRational{1001, 30000}, st->time_base);
            pkt->stream_index = 0;
            pkt->flags |= AV_PKT_FLAG_KEY;
            av_write_frame(out, pkt);
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        av_write_trailer(out);
        avio_closep(&out->pb);
        avformat_free_context(out);
        return true;
    };
    // The first pass (untimed) warms the file's pages and libavformat.
    if (!mux())
        state.SkipWithError("ffmpeg refused the header");
    for (auto _ : state)
        if (!mux())
            break;
    av_buffer_unref(&frameRef);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(kFrameBytes));
    unlink(path.c_str());
}
BENCHMARK(BM_FfmpegMux)->Unit(benchmark::kMillisecond);

void BM_MovReadFrames(benchmark::State& state)
{
    const std::string path = MoviePath();
    WriteMovie(path);
    RynIoFile io;
    RynDataFile f = FileData(path, false);
    io.Set(&f);
    io.Open();
    RynFileMov mov;
    mov.AttachLib(&io, 1);
    mov.Set(&f);
    mov.Open();
    RynDataVideoImage image;
    for (auto _ : state) {
        for (int n = 0; n < kFrames; ++n) {
            image.SetType64(RynDataVideoImage::kFrameNumber, n);
            benchmark::DoNotOptimize(mov.Read(&image));
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(kFrameBytes));
    mov.Close();
    io.Close();
    unlink(path.c_str());
}
BENCHMARK(BM_MovReadFrames)->Unit(benchmark::kMillisecond);

void BM_FfmpegDemux(benchmark::State& state)
{
    const std::string path = MoviePath();
    WriteMovie(path);
    AVPacket* pkt = av_packet_alloc();
    for (auto _ : state) {
        AVFormatContext* in = nullptr;
        if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) {
            state.SkipWithError("ffmpeg could not open the movie");
            break;
        }
        // Video only, as the movie module's frame reads.
        for (unsigned i = 0; i < in->nb_streams; ++i)
            if (in->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
                in->streams[i]->discard = AVDISCARD_ALL;
        while (av_read_frame(in, pkt) >= 0)
            av_packet_unref(pkt);
        avformat_close_input(&in);
    }
    av_packet_free(&pkt);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(kFrameBytes));
    unlink(path.c_str());
}
BENCHMARK(BM_FfmpegDemux)->Unit(benchmark::kMillisecond);

} // namespace
