// Bounded random mutation of movie files (one written by the module with
// every track kind, and one made by ffmpeg when it is present): each
// mutant is opened, described and read under the sanitizers; none may
// fault, hang or ask for a huge block of memory.
#include "MovieAtomBuilder.h"
#include "MovieTestSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/data/RynDataMedia.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its header is not installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
#define MOV_FUZZ_HOOKS 1
#endif

namespace {

std::atomic<size_t> g_largest{0};
std::atomic<bool> g_watch{false};

#ifdef MOV_FUZZ_HOOKS
void OnMalloc(const volatile void*, size_t size)
{
    if (!g_watch)
        return;
    size_t seen = g_largest.load();
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}
void OnFree(const volatile void*) {}
#endif

void Exercise(const std::string& path)
{
    {
        // Frames read straight from the disk, as playout reads them.
        movtest::Reader direct(path, true);
        RynDataVideoImage image;
        for (int f : {0, 1, 2, 3, 1000000})
            direct.Frame(f, &image);
    }
    movtest::Reader r(path);
    RynDataMedia m = r.Media();
    (void)m.Get64(RynDataMedia::kFrameCount);
    RynDataVideoImage image;
    for (int f : {0, 1, 2, 7, 1000000})
        r.Frame(f, &image);
    for (int f : {0, 1, 5, 1000000})
        r.Block(f);
    uint32_t pairs = 0;
    std::string packet;
    for (int f : {0, 1, 30, 33, 40, 1000000})
        r.Caption(f, &pairs, &packet);
    r.mov.Close();
}

TEST(RynFileMovFuzz, MutatedMoviesNeverFaultHangOrAllocateHugely)
{
    fmttest::TempFolder tmp;
    std::vector<std::string> seeds;
    {
        const std::string path = tmp.path + "/seed.mov";
        movtest::Recipe s;
        s.width = 48;
        s.height = 4;
        s.frames = 34;
        s.channels = 4;
        s.bytesPerSample = 2;
        // Breaks in the time code: a time-code track of several samples.
        s.timeCodeBreaks = {{5, 3}, {20, 1}};
        ASSERT_EQ(movtest::WriteMovie(path, s).closeStatus, 0);
        seeds.push_back(fmttest::ReadAll(path));
    }
    // Frames large enough to be read straight from the disk (1920x216
    // v210); the index ('moov', written last) is what the mutations hit.
    size_t largeSeed = 0;
    {
        const std::string path = tmp.path + "/large.mov";
        movtest::Recipe s;
        s.width = 1920;
        s.height = 216;
        s.code = RynFourcc::Code("v210");
        s.frames = 3;
        s.channels = 2;
        s.captions = false;
        ASSERT_EQ(movtest::WriteMovie(path, s).closeStatus, 0);
        largeSeed = seeds.size();
        seeds.push_back(fmttest::ReadAll(path));
        // Cut before its first frame (the index at the start still names
        // them all), as a failed close on a full disk leaves a capture.
        movtest::Reader r(path);
        ASSERT_EQ(r.open, 0);
        seeds.push_back(seeds.back().substr(0, r.mov.Track(0)->chunkOffsets[0] + 16));
    }
    {
        // Hand-made: metadata, a version-1 movie header, grouped samples,
        // a 708 caption track with a size list and a wrapped sound entry.
        using namespace movbuild;
        const std::string key = "com.apple.quicktime.author";
        const std::string keys =
            Atom("keys", U32(0) + U32(1) + U32(static_cast<uint32_t>(8 + key.size())) + "mdta" + key);
        const std::string item = U32(0) + U32(1) + Atom("data", U32(1) + U32(0) + "someone");
        const std::string meta = Atom("meta", keys + Atom("ilst", U32(static_cast<uint32_t>(item.size())) + item.substr(4)));
        const std::string video = Track("vide", 30000,
                                        VideoStsd("2vuy", 4, 2, Fiel(2, 9) + Pasp(10, 11)) + Stts({{3, 1001}}) +
                                            Stsc({{1, 3, 1}}) + Stsz(0, {16, 16, 16}) + Stco({16}));
        const std::string cc = Track("clcp", 30000,
                                     Atom("stsd", U32(0) + U32(1) + Atom("c708", Zeros(8))) + Stts({{2, 1001}}) +
                                         Stsc({{1, 2, 1}}) + Stsz(0, {20, 12}) + Stco({64}));
        const std::string sound = Track("soun", 48000,
                                        SoundStsd("in24", 2, 16, 48000, 1) + Stts({{4, 1}}) + Stsc({{1, 4, 1}}) +
                                            Stsz(1, {}, 4) + Stco({40}));
        const std::string payload = movtest::RandomBytes(48, 1) + Atom("cdat", "\x94\x2c") + Atom("cdt2", "\x80\x80") +
                                    Atom("ccdp", "1234");
        seeds.push_back(Movie(payload, video + cc + sound, meta));
    }
    {
        ZAV_NEED_TOOLS("ffmpeg");
        const std::string path = tmp.path + "/ff.mov";
        int st = 0;
        zavtest::RunShell("ffmpeg -v error -y -f lavfi -i testsrc=size=48x4:rate=25 -f lavfi -i sine=sample_rate=48000 "
                          "-map 0:v -map 1:a -c:v v210 -c:a pcm_s24le -frames:v 5 -t 0.2 -timecode 01:00:00:00 '" +
                         path + "' 2>&1",
                     &st);
        ASSERT_EQ(st, 0) << "ffmpeg could not make the seed movie";
        seeds.push_back(fmttest::ReadAll(path));
        // ffmpeg's caption track (a whole SCC line in one sample after an
        // empty edit), a fragmented movie and DNxHD without 'fiel'.
        const std::string scc = tmp.path + "/c.scc";
        fmttest::WriteAll(scc, "Scenarist_SCC V1.0\r\n\r\n00:00:01;00\t9420 9420 c8c9 942f 942f\r\n\r\n");
        const char* more[] = {
            "-f lavfi -i testsrc=size=48x4:rate=30000/1001:duration=2 -i 'SCC' -map 0 -map 1 -c:v v210 -c:s copy",
            "-f lavfi -i testsrc=size=48x4:rate=25:duration=0.4 -c:v v210 -movflags frag_keyframe+empty_moov",
            "-f lavfi -i testsrc=size=1920x1080:rate=30000/1001 -frames:v 1 -c:v dnxhd -b:v 145M -pix_fmt yuv422p",
        };
        for (std::string options : more) {
            const size_t at = options.find("SCC");
            if (at != std::string::npos)
                options.replace(at, 3, scc);
            zavtest::RunShell("ffmpeg -nostdin -v error -y " + options + " '" + path + "' 2>&1", &st);
            ASSERT_EQ(st, 0) << "ffmpeg could not make the seed movie: " << options;
            seeds.push_back(fmttest::ReadAll(path));
        }
    }
    {
        // GStreamer's 24-bit 'sowt' (the width in the sample size only).
        ZAV_NEED_TOOLS("gst-launch-1.0");
        const std::string path = tmp.path + "/qtmux.mov";
        int st = 0;
        zavtest::RunShell("gst-launch-1.0 -q videotestsrc num-buffers=3 ! video/x-raw,format=UYVY,width=16,height=16,"
                          "framerate=25/1 ! mux. audiotestsrc num-buffers=3 samplesperbuffer=1920 ! "
                          "audio/x-raw,format=S24LE,rate=48000,channels=2 ! mux. qtmux name=mux ! filesink location='" +
                              path + "' 2>&1",
                          &st);
        ASSERT_EQ(st, 0) << "GStreamer could not make the seed movie";
        seeds.push_back(fmttest::ReadAll(path));
    }
#ifdef MOV_FUZZ_HOOKS
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
#endif
    std::mt19937 rng(20261217);
    const auto started = std::chrono::steady_clock::now();
    // ZAV_MOV_FUZZ_ROUNDS runs a longer soak by hand.
    const char* env = std::getenv("ZAV_MOV_FUZZ_ROUNDS");
    const int rounds = env && std::atoi(env) > 0 ? std::atoi(env) : 400;
    const std::string path = tmp.path + "/mutant.mov";
    for (int i = 0; i < rounds; ++i) {
        std::string bytes = seeds[static_cast<size_t>(i) % seeds.size()];
        const int kind = static_cast<int>(rng() % 4);
        const int edits = 1 + static_cast<int>(rng() % 8);
        const bool large = static_cast<size_t>(i) % seeds.size() == largeSeed;
        for (int e = 0; e < edits; ++e) {
            size_t at = rng() % bytes.size();
            if (large && kind != 2)
                at = bytes.size() - 1 - rng() % std::min<size_t>(bytes.size(), 8192);
            if (kind == 0) {
                bytes[at] = static_cast<char>(rng());
            } else if (kind == 1 && at + 4 <= bytes.size()) {
                // Sizes and counts: the interesting damage is in 32-bit fields.
                const uint32_t values[] = {0, 1, 7, 8, 0x7FFFFFFF, 0xFFFFFFFF, static_cast<uint32_t>(rng())};
                const uint32_t v = values[rng() % 7];
                for (int b = 0; b < 4; ++b)
                    bytes[at + static_cast<size_t>(b)] = static_cast<char>(v >> (24 - 8 * b));
            } else if (kind == 2) {
                bytes.resize(at);   // truncation
                if (bytes.empty())
                    bytes = "x";
            } else {
                bytes[at] ^= static_cast<char>(1 << (rng() % 8));
            }
        }
        fmttest::WriteAll(path, bytes);
        g_watch = true;
        Exercise(path);
        g_watch = false;
        ASSERT_LT(g_largest.load(), size_t(64) << 20) << "round " << i;
    }
#ifdef MOV_FUZZ_HOOKS
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
    EXPECT_GT(g_largest.load(), 0u);   // the watch saw the reader's buffers
#endif
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    EXPECT_LT(seconds.count(), 240);
}

} // namespace
