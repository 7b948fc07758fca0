// Tests of the WAV/RF64 module: written files checked by soxi, Python's
// wave module, ffprobe and an ffmpeg decode (sample-exact); the RF64 switch
// under a lowered size limit; ffmpeg's RF64, extensible 24-bit and
// hand-made LIST-before-data files read frame-exact; rejected formats; a
// reported header-rewrite failure; and a bounded random mutation run.
#include "FormatTestSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/RynFourcc.h"
#include "media/formats/audio/RynFileWav.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using fmttest::ReadAll;


// The same seed gives the same bytes, so failures can be repeated. Random content also shows
// swapped bytes, channels or frames that a constant tone would hide.
std::string RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng() & 0xFF);
    return s;
}

// memcpy allows offsets that are not aligned, such as 78. The value is taken in the machine's own
// order, so the checks assume a little-endian host, and the caller makes sure that four bytes are
// there.
uint32_t U32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    memcpy(&v, s.data() + at, 4);
    return v;
}
uint64_t U64(const std::string& s, size_t at)
{
    uint64_t v = 0;
    memcpy(&v, s.data() + at, 8);
    return v;
}

// The same audio in two forms: joined for comparing a whole file, and split for comparing single
// frames.
struct Written {
    std::string samples;   // every sample byte, in order
    std::vector<std::string> frames;
};

// Writes `frames` video frames of random audio at 30000/1001.
Written WriteWav(const std::string& path, const ZAVAudioBase& format, int frames, uint64_t limit = 0)
{
    Written w;
    auto io = fmttest::OpenIo(path, true);
    EXPECT_TRUE(io);
    if (!io)
        return w;
    RynFileWav wav;
    // A limit of 0 leaves the module's own limit in place. A given one is set before Open, so it
    // holds for the whole life of the file.
    if (limit)
        wav.SetRiffSizeLimit(limit);
    fmttest::Attach(wav, *io, path, true);
    RynDataMedia media;
    // The format must be known before Open, because the writer gets no other description of the
    // sound until the first frame arrives.
    media.SetTypeAudioBase(RynDataMedia::kAudioFormat, format);
    wav.Set(&media);
    EXPECT_EQ(wav.Open(), 0);
    const uint64_t frameBytes = static_cast<uint64_t>(format.GetChannels() * format.GetBytesPerSample());
    for (int f = 0; f < frames; ++f) {
        // The byte count changes from frame to frame, since 48000 Hz at 29.97 fps gives 1601.6
        // samples a frame. The seed contains the frame number, so no two frames share their
        // content by design.
        const std::string bytes = RandomBytes(format.SamplesInFrame(f, 30000, 1001) * frameBytes, 1000 + f);
        RynDataBlip blip;
        // The size comes first: the address asked for next has to point to room for that many
        // bytes, as the memcpy fills it in full.
        blip.SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(bytes.size()));
        int64_t address = 0;
        blip.QueryType64(RynDataBlip::kSampleAddress, &address);
        memcpy(reinterpret_cast<void*>(address), bytes.data(), bytes.size());
        blip.SetTypeAudioBase(RynDataBlip::kAudioFormat, format);
        EXPECT_EQ(wav.Write(&blip), 0);
        w.samples += bytes;
        w.frames.push_back(bytes);
    }
    // The final sizes are known at this point, and Close writes them into the header. A file left
    // unclosed would not pass the size checks of the tests.
    EXPECT_EQ(wav.Close(), 0);
    return w;
}

// Opens a file for reading and keeps it open for frame-wise access. io is declared before wav, so
// wav is destroyed first, while the file it was attached to still exists. open stays -1 when the
// file itself could not be opened.
struct Reader {
    std::unique_ptr<RynIoFile> io;
    RynFileWav wav;
    int open = -1;
    explicit Reader(const std::string& path, int64_t scale = 30000, int64_t duration = 1001)
    {
        io = fmttest::OpenIo(path, false);
        if (!io)
            return;
        fmttest::Attach(wav, *io, path, false);
        open = wav.Open();
        RynDataMedia media;
        // The media is queried, changed and set again, so the audio format found by Open is kept
        // and just the frame rate is added. A WAV file has no frame rate, and without one a frame
        // number could not be turned into a sample position.
        wav.Query(&media);
        media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(scale, duration));
        wav.Set(&media);
    }
    RynDataMedia Media()
    {
        RynDataMedia media;
        wav.Query(&media);
        return media;
    }
    // The frame's bytes, or "<status>" when the read failed.
    std::string Frame(int64_t n)
    {
        RynDataBlip blip;
        blip.SetType64(RynDataBlip::kFrameNumber, n);
        const int status = wav.Read(&blip);
        if (status != 0)
            return "<" + std::to_string(status) + ">";
        int64_t address = 0, size = 0;
        blip.QueryType64(RynDataBlip::kSampleAddress, &address);
        blip.QueryType64(RynDataBlip::kSampleBytes, &size);
        // The bytes are copied into the string before the local blip, which supplied the address,
        // goes out of scope.
        return std::string(reinterpret_cast<const char*>(address), static_cast<size_t>(size));
    }
};

std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

std::string Py()
{
    return std::string(ZAV_PYTHON);
}

// What each outside tool says about a file, and ffmpeg's decode of it.
void CheckWithOutsideTools(const std::string& path, const ZAVAudioBase& f, const std::string& samples,
                           const std::string& folder)
{
    int s = 0;
    const std::string bits = std::to_string(8 * f.GetBytesPerSample());
    // Counts samples per channel, not video frames: all bytes divided by the bytes of one sample
    // across the channels.
    const std::string frames = std::to_string(samples.size() / (f.GetChannels() * f.GetBytesPerSample()));
    std::string soxi;
    // soxi prints one property per call, so four answers are trimmed and joined. Five video frames
    // of 48000 Hz 16-bit stereo give "48000 2 16 8008 ", with the last blank included in the
    // comparison.
    for (const char* option : {"-r", "-c", "-b", "-s"})
        soxi += Trim(zavtest::RunShell(std::string("soxi ") + option + " '" + path + "' 2>&1", &s)) + " ";
    // Rate, channels, bits, samples per channel.
    EXPECT_EQ(soxi, std::to_string(f.GetSampleRate()) + " " + std::to_string(f.GetChannels()) + " " + bits + " " +
                        frames + " ");
    const std::string pyOut = folder + "/py.raw";
    const std::string py = zavtest::RunShell(Py() + " -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                                      "print(w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes()); "
                                      "open(sys.argv[2],'wb').write(w.readframes(w.getnframes()))\" '" +
                                   path + "' '" + pyOut + "' 2>&1",
                               &s);
    EXPECT_EQ(s, 0) << py;
    EXPECT_EQ(Trim(py), std::to_string(f.GetSampleRate()) + " " + std::to_string(f.GetChannels()) + " " +
                            std::to_string(f.GetBytesPerSample()) + " " + frames);
    // Compared with a plain bool on purpose: EXPECT_EQ would print both binary strings on a
    // failure.
    EXPECT_TRUE(ReadAll(pyOut) == samples) << "python wave samples differ";
    ZAV_NEED_TOOLS("ffprobe");
    // duration_ts counts in the stream's time base, which is one sample for WAV, so it must equal
    // the sample count without conversion.
    const std::string probe = zavtest::RunShell("ffprobe -v error -show_entries stream=sample_rate,channels,bits_per_sample,duration_ts "
                                  "-of csv=p=0 '" + path + "' 2>&1",
                                  &s);
    EXPECT_EQ(s, 0) << probe;
    EXPECT_EQ(Trim(probe), std::to_string(f.GetSampleRate()) + "," + std::to_string(f.GetChannels()) + "," + bits +
                               "," + frames);
    const std::string raw = folder + "/ff.raw";
    // One name serves twice: "s24le" is ffmpeg's raw format, and with "pcm_" in front it is the
    // matching codec. Keeping the sample size avoids a conversion that could hide a wrong bit.
    const std::string codec = "s" + bits + "le";
    zavtest::RunShell("ffmpeg -v error -y -i '" + path + "' -f " + codec + " -c:a pcm_" + codec + " '" + raw + "' 2>&1", &s);
    EXPECT_EQ(s, 0);
    EXPECT_TRUE(ReadAll(raw) == samples) << "ffmpeg decode differs";
}

// bytes is the size of one sample of one channel, and frames counts video frames at 29.97 fps.
struct WriteCase {
    int rate, bytes, channels, frames;
};

TEST(RynFileWav, WrittenFilesPassOutsideToolsAndReadBackFrameExact)
{
    const WriteCase cases[] = {
        {48000, 2, 2, 5},    // the common case
        {44100, 3, 6, 3},    // 24-bit multichannel at another rate
        {48000, 3, 1, 3},    // odd data size: one pad byte neither size counts
        {96000, 4, 2, 2},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.bytes) + " bytes " +
                     std::to_string(c.channels) + " ch");
        fmttest::TempFolder tmp;
        const std::string path = tmp.path + "/a.wav";
        ZAVAudioBase f(c.rate, c.bytes, c.channels, 0, 0, 1);   // interleaved, as a WAV file holds them
        const Written w = WriteWav(path, f, c.frames);
        const std::string file = ReadAll(path);
        ASSERT_EQ(file.size(), RynFileWav::kHeaderBytes + w.samples.size() + (w.samples.size() & 1));
        EXPECT_EQ(file.substr(0, 4), "RIFF");
        // The RIFF size leaves out its own first eight bytes, the tag and the size field.
        EXPECT_EQ(U32(file, 4), file.size() - 8);
        // The JUNK chunk takes 36 bytes, from 12 to 48. That is the room a ds64 chunk needs, so a
        // file that grows too large can become RF64 without moving the sound.
        EXPECT_EQ(file.substr(12, 4), "JUNK");
        EXPECT_EQ(file.substr(48, 4), "fmt ");
        // An fmt payload of 18 bytes after its 8-byte chunk head puts "data" at 48 + 8 + 18 = 74
        // and the first sample at 82.
        EXPECT_EQ(U32(file, 52), 18u);
        EXPECT_EQ(file.substr(74, 4), "data");
        EXPECT_EQ(U32(file, 78), w.samples.size());
        EXPECT_TRUE(file.substr(82, w.samples.size()) == w.samples);
        CheckWithOutsideTools(path, f, w.samples, tmp.path);

        Reader r(path);
        ASSERT_EQ(r.open, 0);
        RynDataMedia m = r.Media();
        ZAVAudioBase got;
        m.QueryTypeAudioBase(RynDataMedia::kAudioFormat, &got);
        EXPECT_EQ(got.GetSampleRate(), c.rate);
        EXPECT_EQ(got.GetChannels(), c.channels);
        EXPECT_EQ(got.GetBytesPerSample(), c.bytes);
        EXPECT_EQ(m.GetInt(RynDataMedia::kAudioSamples), static_cast<int>(w.samples.size() / (c.bytes * c.channels)));
        EXPECT_EQ(m.GetUInt(RynDataMedia::kAudioCode), RynFourcc::Code(c.bytes == 2   ? "sowt"
                                                                       : c.bytes == 3 ? "42ni"
                                                                                      : "23ni"));
        // The frames are read from last to first, so a reader that just continued from the
        // previous position would fail.
        for (int n = c.frames - 1; n >= 0; --n)
            EXPECT_TRUE(r.Frame(n) == w.frames[n]) << "frame " << n;
        // A frame that starts beyond the audio is an error, answered with 3, and not a frame of
        // silence.
        EXPECT_EQ(r.Frame(c.frames + 5), "<3>");
    }
}

TEST(RynFileWav, FramesFollowTheNtscSampleCadence)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/n.wav";
    ZAVAudioBase f(48000, 2, 2, 0, 0, 1);
    const Written w = WriteWav(path, f, 3);
    // The start of frame n is rounded down: 1601.6 gives 1601 and 3203.2 gives 3203. Frame 0
    // therefore has 1601 samples and frame 1 has 1602, at four bytes each.
    EXPECT_EQ(w.frames[0].size(), 1601u * 4);
    EXPECT_EQ(w.frames[1].size(), 1602u * 4);
    Reader r(path);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(r.wav.DataPosition(), 82);
    // Frame 2 starts at sample floor(1001 x 48000 x 2 / 30000) = 3203.
    EXPECT_TRUE(r.Frame(2) == w.samples.substr(3203 * 4, w.frames[2].size()));
}

TEST(RynFileWav, WriterSwitchesToRf64PastTheSizeLimit)
{
    ZAVAudioBase f(48000, 2, 2, 0, 0, 1);
    const uint64_t frame0 = 1601 * 4;   // bytes of frame 0
    // RIFF size of a one-frame file: header after the first 8 bytes plus data.
    const uint64_t riff = RynFileWav::kHeaderBytes - 8 + frame0;
    // The limit itself is still allowed. With riff = 82 - 8 + 6404 = 6478, a limit of 6478 keeps
    // RIFF and 6477 switches to RF64.
    const struct {
        uint64_t limit;
        bool rf64;
    } cases[] = {{riff, false}, {riff - 1, true}, {0xFFFFFFFFull, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        fmttest::TempFolder tmp;
        const std::string path = tmp.path + "/r.wav";
        const Written w = WriteWav(path, f, 1, c.limit);
        const std::string file = ReadAll(path);
        EXPECT_EQ(file.substr(0, 4), c.rf64 ? "RF64" : "RIFF");
        EXPECT_EQ(file.substr(12, 4), c.rf64 ? "ds64" : "JUNK");
        if (c.rf64) {
            // In RF64 both 32-bit sizes are set to all ones, which sends a reader to the 64-bit
            // values in ds64. These are the RIFF size at 20, the data size at 28 and the sample
            // count at 36.
            EXPECT_EQ(U32(file, 4), 0xFFFFFFFFu);
            EXPECT_EQ(U32(file, 78), 0xFFFFFFFFu);
            EXPECT_EQ(U64(file, 20), file.size() - 8);
            EXPECT_EQ(U64(file, 28), frame0);
            EXPECT_EQ(U64(file, 36), 1601u);
            {
                ZAV_NEED_TOOLS("ffmpeg");
                int s = 0;
                const std::string raw = tmp.path + "/ff.raw";
                zavtest::RunShell("ffmpeg -v error -y -i '" + path + "' -f s16le '" + raw + "' 2>&1", &s);
                EXPECT_EQ(s, 0);
                EXPECT_TRUE(ReadAll(raw) == w.samples) << "ffmpeg decode of our RF64 differs";
            }
        } else {
            EXPECT_EQ(U32(file, 4), riff);
        }
        Reader r(path);
        ASSERT_EQ(r.open, 0);
        // Our own reader must take the length from the right place in both kinds: 6404 bytes of
        // four-byte samples are 1601.
        EXPECT_EQ(r.Media().GetInt(RynDataMedia::kAudioSamples), 1601);
        EXPECT_TRUE(r.Frame(0) == w.frames[0]);
    }
}

TEST(RynFileWav, HeaderRewriteFailureAtCloseIsReported)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/f.wav";
    auto io = fmttest::OpenIo(path, true);
    ASSERT_TRUE(io);
    RynFileWav wav;
    fmttest::Attach(wav, *io, path, true);
    RynDataMedia media;
    media.SetTypeAudioBase(RynDataMedia::kAudioFormat, ZAVAudioBase(48000, 2, 2, 0, 0, 1));
    wav.Set(&media);
    ASSERT_EQ(wav.Open(), 0);
    wav.DetachLib(1);   // the file is gone from under the module
    // Close has to go back and rewrite the header, which is impossible without the file, and the
    // failure must reach the caller as 5. The module still counts as closed afterwards, hence the
    // 1 of the second call.
    EXPECT_EQ(wav.Close(), 5);
    EXPECT_EQ(wav.Close(), 1);
}

// ffmpeg's own files: RF64 ("-rf64 always") and extensible 24-bit.
TEST(RynFileWav, ReadsFfmpegRf64AndExtensible24Bit)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const struct {
        const char* name;
        int bytes, channels, rate;
        const char* extra;
    } cases[] = {{"rf64", 2, 2, 44100, "-rf64 always"}, {"ext24", 3, 6, 48000, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fmttest::TempFolder tmp;
        const std::string raw = tmp.path + "/in.raw", path = tmp.path + "/t.wav";
        const int frameBytes = c.bytes * c.channels;
        const std::string samples = RandomBytes(static_cast<size_t>(frameBytes) * 10000, 7);
        fmttest::WriteAll(raw, samples);
        const std::string codec = c.bytes == 2 ? "s16le" : "s24le";
        int s = 0;
        // "-rf64 always" forces the large-file form on a short file, so the test does not need
        // gigabytes of sound.
        zavtest::RunShell("ffmpeg -v error -y -f " + codec + " -ar " + std::to_string(c.rate) + " -ac " + std::to_string(c.channels) +
                " -i '" + raw + "' -c:a pcm_" + codec + " " + c.extra + " '" + path + "' 2>&1",
            &s);
        ASSERT_EQ(s, 0);
        const std::string file = ReadAll(path);
        if (c.bytes == 2) {
            ASSERT_EQ(file.substr(0, 4), "RF64");
        } else {
            // The chunk is searched for, since ffmpeg decides which chunks stand before it. The
            // tag follows the 8-byte chunk head, and cbSize comes 16 bytes after the tag.
            const size_t fmt = file.find("fmt ");
            ASSERT_NE(fmt, std::string::npos);
            EXPECT_EQ(static_cast<uint8_t>(file[fmt + 8]) | (static_cast<uint8_t>(file[fmt + 9]) << 8), 0xFFFE);
            EXPECT_EQ(static_cast<uint8_t>(file[fmt + 24]), 22);   // cbSize
        }
        // At 25 fps both rates give whole frames, 1764 and 1920 samples, so the loop below can
        // step without rounding.
        Reader r(path, 25, 1);
        ASSERT_EQ(r.open, 0);
        RynDataMedia m = r.Media();
        ZAVAudioBase got;
        m.QueryTypeAudioBase(RynDataMedia::kAudioFormat, &got);
        EXPECT_EQ(got.GetSampleRate(), c.rate);
        EXPECT_EQ(got.GetChannels(), c.channels);
        EXPECT_EQ(m.GetInt(RynDataMedia::kAudioSamples), 10000);
        EXPECT_EQ(m.GetUInt(RynDataMedia::kAudioCode), RynFourcc::Code(c.bytes == 2 ? "sowt" : "42ni"));
        std::string all;
        // Runs while a frame still starts inside the 10000 samples. At 44100 Hz that is six
        // frames, or 10584 samples, of which the last 584 must be silence.
        for (int n = 0; n * (c.rate / 25) < 10000; ++n) {
            const std::string frame = r.Frame(n);
            ASSERT_NE(frame.substr(0, 1), "<") << n;
            all += frame;
        }
        // The last frame runs past the audio: its tail is silence.
        EXPECT_TRUE(all.substr(0, samples.size()) == samples);
        EXPECT_EQ(all.find_first_not_of('\0', samples.size()), std::string::npos);
    }
}

// Builds a WAV from chunks: "RIFF"/"WAVE" around the given chunk bytes.
std::string Chunk(const std::string& id, const std::string& payload)
{
    // The size field states the payload alone. An odd payload gets a zero byte behind it that is
    // not counted, so "INFOx" has size 5 but the chunk takes 14 bytes.
    std::string c = id;
    const uint32_t size = static_cast<uint32_t>(payload.size());
    c.append(reinterpret_cast<const char*>(&size), 4);
    c += payload;
    if (payload.size() & 1)
        c += '\0';
    return c;
}
// Takes the low bytes of the value as they lie in memory, which is right on a little-endian host
// and for up to eight bytes.
std::string Le(uint64_t v, int bytes)
{
    return std::string(reinterpret_cast<const char*>(&v), static_cast<size_t>(bytes));
}
std::string Riff(const std::string& body)
{
    // The size covers "WAVE" and the chunks, but not the tag and the size field itself, hence 4 +
    // body.
    return "RIFF" + Le(4 + body.size(), 4) + "WAVE" + body;
}
std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& ext = "")
{
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    // Without an extension this is the short 16-byte form, which has no cbSize at all. With one,
    // its length goes in front of it.
    return Chunk("fmt ", Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * align, 4) + Le(align, 2) +
                             Le(bits, 2) + (ext.empty() ? "" : Le(ext.size(), 2) + ext));
}
std::string ExtensibleTail(uint16_t subTag, uint16_t validBits)
{
    // These parts add up to the 22 bytes an extensible header announces. The sub-format GUID
    // starts with the plain format tag, so subTag decides between PCM and float while the other 14
    // bytes stay fixed.
    return Le(validBits, 2) + Le(0x3F, 4) + Le(subTag, 2) +
           std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

TEST(RynFileWav, OddListBeforeDataAndSixteenByteFmtAreRead)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/l.wav";
    const std::string samples = RandomBytes(44100 / 25 * 4 * 2, 3);
    // The LIST payload has five bytes and one pad byte. A reader that skipped just the stated size
    // would land on the pad and miss the data chunk.
    fmttest::WriteAll(path, Riff(Fmt(1, 2, 44100, 16) + Chunk("LIST", "INFOx") + Chunk("data", samples)));
    Reader r(path, 25, 1);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(r.Media().GetInt(RynDataMedia::kAudioSamples), 44100 / 25 * 2);
    ZAVAudioBase got;
    r.Media().QueryTypeAudioBase(RynDataMedia::kAudioFormat, &got);
    EXPECT_EQ(got.GetSampleRate(), 44100);
    // Frame 1 begins at 1764 x 4 = 7056 bytes, the second half of the data, so it also shows that
    // the chunk's start was found exactly.
    EXPECT_TRUE(r.Frame(1) == samples.substr(44100 / 25 * 4));
}

TEST(RynFileWav, OnlyIntegerPcmIsAccepted)
{
    // 4000 bytes are 1000 samples of 16-bit stereo, the count an accepted case must report.
    const std::string data = Chunk("data", std::string(4000, '\x11'));
    const struct {
        const char* name;
        std::string file;
        bool accepted;
    } cases[] = {
        {"pcm", Riff(Fmt(1, 2, 32000, 16) + data), true},
        {"extensible pcm", Riff(Fmt(0xFFFE, 2, 32000, 16, ExtensibleTail(1, 16)) + data), true},
        {"64-bit float tag", Riff(Fmt(3, 2, 32000, 64) + data), false},
        {"extensible 64-bit float", Riff(Fmt(0xFFFE, 2, 32000, 64, ExtensibleTail(3, 64)) + data), false},
        {"extensible without sub-format", Riff(Fmt(0xFFFE, 2, 32000, 16) + data), false},
        {"adpcm", Riff(Fmt(2, 2, 32000, 4) + data), false},
        {"no channels", Riff(Fmt(1, 0, 32000, 16) + data), false},
        {"too many channels", Riff(Fmt(1, 18, 32000, 16) + data), false},
        {"12 bits", Riff(Fmt(1, 2, 32000, 12) + data), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fmttest::TempFolder tmp;
        const std::string path = tmp.path + "/p.wav";
        fmttest::WriteAll(path, c.file);
        Reader r(path, 25, 1);
        // Open answers 0 for the refused formats as well. The refusal shows in a sample count and
        // a code of 0, and in frame reads that fail.
        ASSERT_EQ(r.open, 0);
        EXPECT_EQ(r.Media().GetInt(RynDataMedia::kAudioSamples), c.accepted ? 1000 : 0);
        EXPECT_EQ(r.Media().GetUInt(RynDataMedia::kAudioCode), c.accepted ? RynFourcc::Code("sowt") : 0u);
        // One frame at 25 fps is 1280 samples or 5120 bytes. The data covers 4000 of them, and the
        // other 1120 must come back as zeros.
        if (c.accepted)
            EXPECT_EQ(r.Frame(0), std::string(32000 / 25 * 4, '\x11').substr(0, 4000) + std::string(32000 / 25 * 4 - 4000, '\0'));
        else
            EXPECT_EQ(r.Frame(0).substr(0, 1), "<");
    }
}

// Bounded random mutation of real files: no crash, no sanitizer report,
// and every read stays inside the buffer it was given.
TEST(RynFileWav, RandomlyMutatedFilesNeverFault)
{
    fmttest::TempFolder tmp;
    ZAVAudioBase f(48000, 3, 2, 0, 0, 1);
    const std::string plain = tmp.path + "/plain.wav", rf64 = tmp.path + "/rf64.wav";
    WriteWav(plain, f, 2);
    // The limit of 100 bytes is far below two frames of sound, so this file is sure to be RF64.
    WriteWav(rf64, f, 2, 100);
    // The seeds take different paths: plain RIFF, RF64, an extensible header with LIST and data of
    // odd size, and a float file that is refused even before damage. Each one is used in 225 of
    // the 900 rounds.
    const std::string seeds[] = {ReadAll(plain), ReadAll(rf64),
                                 Riff(Fmt(0xFFFE, 2, 32000, 24, ExtensibleTail(1, 24)) + Chunk("LIST", "INFOabc") +
                                      Chunk("data", RandomBytes(999, 5))),
                                 Riff(Fmt(3, 2, 32000, 32) + Chunk("data", RandomBytes(800, 6)))};
    std::mt19937 rng(12345);
    const std::string path = tmp.path + "/m.wav";
    for (int i = 0; i < 900; ++i) {
        std::string file = seeds[i % 4];
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits && !file.empty(); ++e) {
            // Edits start within the first 120 bytes, where the chunk headers are. Changes deep in
            // the samples would just alter the sound. The loop stops on an empty file, which also
            // keeps this modulo from dividing by zero.
            const size_t at = rng() % std::min<size_t>(file.size(), 120);
            switch (rng() % 4) {
            case 0: file[at] = static_cast<char>(rng()); break;
            case 1: file.resize(rng() % file.size()); break;
            case 2:   // a size or count field set to an extreme
                if (at + 4 <= file.size()) {
                    const uint32_t v = (rng() & 1) ? 0xFFFFFFFFu : (rng() & 0xFF);
                    // The position is rounded down to a multiple of four, so 22 becomes 20. That
                    // can just move it back, so the size check above still covers all four bytes.
                    memcpy(&file[at & ~size_t(3)], &v, 4);
                }
                break;
            default: file.insert(at, RandomBytes(rng() % 16, static_cast<uint32_t>(i)));
            }
        }
        fmttest::WriteAll(path, file);
        Reader r(path, 30000, 1001);
        // A damaged header must not make Open fail, not even when the file was cut to nothing.
        // Problems are to appear in the reads instead.
        ASSERT_EQ(r.open, 0);
        // The answers are ignored here; the point is that the reads return. Frame 1000000 puts the
        // sample position far beyond the file and tests the range arithmetic with large numbers.
        for (int64_t n : {0, 1, 3, 1000000})
            r.Frame(n);
    }
}

} // namespace
