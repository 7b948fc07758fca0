// Tests of the raw audio side file: the header fields checked by Python's
// struct, frame positions of consecutive and out-of-order writes, every
// sample format read back byte-exact with its code, larger headers,
// rejected files, and a bounded random mutation run of the reader.
#include "FormatTestSupport.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/RynFourcc.h"
#include "media/formats/audio/RynFileRawA.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using fmttest::ReadAll;

// The output of std::mt19937 is fixed by the C++ standard, so a seed gives the same bytes on every
// run. That lets a test compare file contents exactly.
std::string Bytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng() & 0xFF);
    return s;
}

// Opens a file for writing and feeds it frames. The stream is declared before the module, so the
// module is destroyed first, while the stream it was attached to still exists.
struct Writer {
    std::unique_ptr<RynIoFile> io;
    RynFileRawA raw;
    ZAVAudioBase format;
    ZAVTimeBase timeBase;
    // Stays -1 when the stream could not be opened, so a test's check for 0 stops it before a
    // frame is written.
    int open = -1;
    Writer(const std::string& path, const ZAVAudioBase& f, const ZAVTimeBase& tb, int64_t startCode = 0)
        : format(f), timeBase(tb)
    {
        io = fmttest::OpenIo(path, true);
        if (!io)
            return;
        fmttest::Attach(raw, *io, path, true);
        RynDataMedia media;
        media.SetTypeAudioBase(RynDataMedia::kAudioFormat, f);
        media.SetTypeTimeBase(RynDataMedia::kFrameRate, tb);
        media.SetType64(RynDataMedia::kFirstTimeCode, startCode);
        // The format, rate and start code are handed over before Open.
        raw.Set(&media);
        open = raw.Open();
    }
    // Writes frame n with random bytes; returns them.
    std::string Frame(int64_t n)
    {
        // The size follows the cadence: at 48000 Hz and 30000/1001 a frame averages 1601.6
        // samples, so frame 0 holds 1601 and frame 299 holds 1602. The frame number is part of the
        // seed, so two frames of equal length still differ and a misplaced one shows up.
        const std::string bytes = Bytes(format.SamplesInFrame(n, timeBase.GetFrameTimeScale(), timeBase.GetFrameDuration()) *
                                            format.GetChannels() * format.GetBytesPerSample(),
                                        static_cast<uint32_t>(n) + 77);
        RynDataBlip blip;
        blip.SetType64(RynDataBlip::kFrameNumber, n);
        blip.SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(bytes.size()));
        int64_t address = 0;
        // The address is asked for after the byte count is set, because the copy below fills that
        // many bytes. It travels as a 64-bit integer and is cast back to a pointer.
        blip.QueryType64(RynDataBlip::kSampleAddress, &address);
        memcpy(reinterpret_cast<void*>(address), bytes.data(), bytes.size());
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed write is
        // recorded with its frame number and the test goes on.
        EXPECT_EQ(raw.Write(&blip), 0) << n;
        return bytes;
    }
};

struct Reader {
    std::unique_ptr<RynIoFile> io;
    RynFileRawA raw;
    int open = -1;
    explicit Reader(const std::string& path)
    {
        io = fmttest::OpenIo(path, false);
        if (!io)
            return;
        fmttest::Attach(raw, *io, path, false);
        open = raw.Open();
    }
    RynDataMedia Media()
    {
        RynDataMedia m;
        raw.Query(&m);
        return m;
    }
    // A failed read returns an empty string; a caller that needs the reason passes status. Address
    // and size are used only when the read answered 0.
    std::string Frame(int64_t n, int* status = nullptr)
    {
        RynDataBlip blip;
        blip.SetType64(RynDataBlip::kFrameNumber, n);
        const int s = raw.Read(&blip);
        if (status)
            *status = s;
        int64_t address = 0, size = 0;
        blip.QueryType64(RynDataBlip::kSampleAddress, &address);
        blip.QueryType64(RynDataBlip::kSampleBytes, &size);
        return s == 0 ? std::string(reinterpret_cast<const char*>(address), static_cast<size_t>(size)) : "";
    }
};

// 300 frames of 1601.6 samples on average make 480480 samples, which at 4 bytes per stereo sample
// is 1921920 bytes.
TEST(RynFileRawA, ThreeHundredNtscFramesLandWhereTheCadenceSays)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/a.zava";
    ZAVAudioBase f(48000, 2, 2, 0, 0, 0);
    std::string all, last;
    {
        Writer w(path, f, ZAVTimeBase(30000, 1001), -5);
        ASSERT_EQ(w.open, 0);
        for (int n = 0; n < 300; ++n)
            all += last = w.Frame(n);
        EXPECT_EQ(w.raw.Close(), 0);
    }
    const std::string file = ReadAll(path);
    // The sound starts at 1036: a 1024-byte header, then a 4-byte tag and an 8-byte size.
    ASSERT_EQ(file.size(), 1036u + 1921920u);
    EXPECT_TRUE(file.substr(1036) == all);
    // Frame 299 starts at sample 478878, the whole part of 299 * 1601.6, so at byte 1036 + 478878
    // * 4 = 1916548.
    EXPECT_TRUE(file.substr(1916548) == last);
    // The header as an independent reader sees it.
    int s = 0;
    // The "<" means little-endian without padding, so the fields take 4 + 4 * 8 + 5 * 4 = 56
    // bytes. The other 968 bytes of the header must be zero.
    const std::string py = zavtest::RunShell(std::string(ZAV_PYTHON) +
                                            " -c \"import struct,sys; d=open(sys.argv[1],'rb').read(); "
                                            "print(struct.unpack_from('<4sQqqqiiiii', d, 0), d[56:1024].count(0), "
                                            "struct.unpack_from('<4sQ', d, 1024))\" '" + path + "'",
                                        &s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(py, "(b'zavh', 1024, 30000, 1001, -5, 48000, 2, 0, 2, 0) 968 (b'zavd', 0)\n");
    Reader r(path);
    ASSERT_EQ(r.open, 0);
    RynDataMedia m = r.Media();
    EXPECT_EQ(m.GetInt(RynDataMedia::kFrameCount), 300);
    EXPECT_EQ(static_cast<int32_t>(m.GetInt(RynDataMedia::kFirstTimeCode)), -5);
    EXPECT_EQ(m.GetUInt(RynDataMedia::kAudioCode), RynFourcc::Code("sowt"));
    ZAVTimeBase tb;
    m.QueryTypeTimeBase(RynDataMedia::kFrameRate, &tb);
    EXPECT_EQ(tb.GetFrameTimeScale(), 30000);
    EXPECT_EQ(tb.GetFrameDuration(), 1001);
    // The last frame is read before the first, so the reader also has to go backwards.
    EXPECT_TRUE(r.Frame(299) == last);
    EXPECT_TRUE(r.Frame(0) == all.substr(0, 1601 * 4));
    int status = 0;
    // Frames count from 0, so 300 is one past the end and answers 5.
    r.Frame(300, &status);
    EXPECT_EQ(status, 5);
}

TEST(RynFileRawA, OutOfOrderWritesGoToTheirOwnFrames)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/o.zava";
    ZAVAudioBase f(48000, 4, 2, 0, 1, 0);
    Writer w(path, f, ZAVTimeBase(25, 1));
    ASSERT_EQ(w.open, 0);
    // Frame 10 goes first, so 5 and 6 land in front of data already written. At 25 frames a second
    // a frame is 1920 samples of 8 bytes, which puts frame 5 at 1036 + 5 * 15360 = 77836.
    const std::string f10 = w.Frame(10), f5 = w.Frame(5), f6 = w.Frame(6);
    RynDataBlip empty;
    empty.SetType64(RynDataBlip::kFrameNumber, 7);
    // A blip with a frame number but no samples is refused with 4.
    EXPECT_EQ(w.raw.Write(&empty), 4);
    w.raw.Close();
    const std::string file = ReadAll(path);
    const size_t frameBytes = 1920 * 8;
    EXPECT_TRUE(file.substr(1036 + 10 * frameBytes, frameBytes) == f10);
    EXPECT_TRUE(file.substr(1036 + 5 * frameBytes, frameBytes) == f5);
    EXPECT_TRUE(file.substr(1036 + 6 * frameBytes, frameBytes) == f6);
}

TEST(RynFileRawA, EverySampleFormatReadsBackWithItsCode)
{
    // The little-endian codes are the big-endian ones spelled backwards, such as "42ni" for
    // "in24".
    const struct {
        char code[5];
        int bytes, bigEndian, isFloat;
    } cases[] = {{"sowt", 2, 0, 0}, {"twos", 2, 1, 0}, {"42ni", 3, 0, 0}, {"in24", 3, 1, 0}, {"23ni", 4, 0, 0},
                 {"in32", 4, 1, 0}, {"23lf", 4, 0, 1}, {"fl32", 4, 1, 1}, {"46lf", 8, 0, 1}, {"fl64", 8, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        fmttest::TempFolder tmp;
        const std::string path = tmp.path + "/f.zava";
        ZAVAudioBase f(44100, c.bytes, 3, c.bigEndian, c.isFloat, 0);
        std::string a, b;
        {
            // No Close is called here: the end of this scope must leave the complete file behind.
            // 44100 Hz at 24000/1001 gives 1839.3375 samples a frame, so frame lengths vary here
            // too.
            Writer w(path, f, ZAVTimeBase(24000, 1001));
            ASSERT_EQ(w.open, 0);
            a = w.Frame(0);
            b = w.Frame(1);
        }
        EXPECT_TRUE(ReadAll(path).substr(1036) == a + b);   // bytes kept as given
        Reader r(path);
        ASSERT_EQ(r.open, 0);
        EXPECT_EQ(r.Media().GetUInt(RynDataMedia::kAudioCode), RynFourcc::Code(c.code));
        EXPECT_TRUE(r.Frame(1) == b);
        // Read directly, not through Frame, because the format delivered with the blip is checked
        // as well.
        RynDataBlip blip;
        blip.SetType64(RynDataBlip::kFrameNumber, 0);
        ASSERT_EQ(r.raw.Read(&blip), 0);
        ZAVAudioBase got;
        blip.QueryTypeAudioBase(RynDataBlip::kAudioFormat, &got);
        EXPECT_EQ(got.GetBigEndian(), c.bigEndian);
        EXPECT_EQ(got.GetFloat(), c.isFloat);
        EXPECT_EQ(got.GetSampleRate(), 44100);
    }
}

// Builds a header by hand, independent of the writer: 25 frames a second, 48000 Hz, mono, 2 bytes
// a sample, with the fields not set left at zero. The size is both the length built and the value
// stored at offset 4. The numbers are copied as they lie in memory, which gives the file's order
// on a little-endian machine.
std::string Header(uint64_t size, const std::string& dataMagic = "zavd", uint64_t dataSize = 0)
{
    std::string h(size, '\0');
    memcpy(&h[0], "zavh", 4);
    memcpy(&h[4], &size, 8);
    const int64_t scale = 25, duration = 1;
    const int32_t rate = 48000, channels = 1, bytes = 2;
    memcpy(&h[12], &scale, 8);
    memcpy(&h[20], &duration, 8);
    memcpy(&h[36], &rate, 4);
    memcpy(&h[40], &channels, 4);
    memcpy(&h[48], &bytes, 4);
    return h + dataMagic + std::string(reinterpret_cast<const char*>(&dataSize), 8);
}

TEST(RynFileRawA, HeaderChecks)
{
    // Two mono frames of 1920 * 2 = 3840 bytes.
    const std::string samples = Bytes(1920 * 2 * 2, 9);
    const struct {
        const char* name;
        std::string file;
        int open;
    } cases[] = {
        {"larger header", Header(2048) + samples, 0},
        {"data size set", Header(1024, "zavd", 16) + samples, 18},
        {"wrong data id", Header(1024, "data") + samples, 18},
        {"small header", Header(1024).replace(4, 1, "\x01") + samples, 18},
        {"header size past 4 GiB", Header(1024).replace(8, 1, "\x01") + samples, 5},
        {"wrong magic", "RIFF" + Header(1024).substr(4) + samples, 18},
        {"truncated", Header(1024).substr(0, 600), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fmttest::TempFolder tmp;
        const std::string path = tmp.path + "/h.zava";
        fmttest::WriteAll(path, c.file);
        Reader r(path);
        EXPECT_EQ(r.open, c.open);
        // The numbers below belong to the 2048-byte header, whose samples start at 2048 + 12.
        // Another accepted case would need its own expected values.
        if (c.open == 0) {
            EXPECT_EQ(r.raw.DataStart(), 2060);
            EXPECT_EQ(r.Media().GetInt(RynDataMedia::kFrameCount), 2);
            EXPECT_TRUE(r.Frame(1) == samples.substr(3840));
        }
    }
}

// There is no expected result: the test passes if no input brings the process down. The fixed seed
// repeats the same files, so a failure can be reproduced.
TEST(RynFileRawA, RandomlyMutatedFilesNeverFault)
{
    fmttest::TempFolder tmp;
    // 5000 bytes hold one whole frame of 3840 and part of a second, so the end of the data is
    // close even before a change.
    const std::string seed = Header(1024) + Bytes(5000, 4);
    const std::string path = tmp.path + "/m.zava";
    std::mt19937 rng(99);
    for (int i = 0; i < 80; ++i) {
        std::string file = seed;
        for (int e = 0, edits = 1 + static_cast<int>(rng() % 4); e < edits; ++e) {
            // Half of the positions fall in the header fields and half in the 12 bytes of data tag
            // and size, where a change affects parsing rather than sample values.
            const size_t at = (rng() % 2) ? rng() % 60 : 1024 + rng() % 12;
            if (rng() % 5 == 0)
                file.resize(rng() % file.size());
            else if (at < file.size())
                file[at] = static_cast<char>(rng());
        }
        fmttest::WriteAll(path, file);
        Reader r(path);
        // Status values are ignored here. The numbers cover frames in and just past the data, one
        // far beyond it and a negative one.
        if (r.open == 0)
            for (int64_t n : {0, 1, 2, 1000000, -1})
                r.Frame(n);
    }
}

} // namespace
