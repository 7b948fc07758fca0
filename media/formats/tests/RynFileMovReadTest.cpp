// Tests of the movie reader: a written capture read back frame for frame;
// hand-made files for atom order, sample-to-chunk grouping, frame rates,
// pixel aspect, field modes, short sound data, caption samples, metadata,
// refused sound formats and damaged counts; and the stale-bytes guard.
#include "MovieAtomBuilder.h"
#include "MovieTestSupport.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynMetadata.h"
#include "media/core/tests/TestSink.h"

#include <gtest/gtest.h>

namespace {

using namespace movbuild;

// Feeds RynFileMov movies from two sources, recordings made by movtest::WriteMovie and byte
// strings built atom by atom, and compares what comes back with the bytes that went in. For the
// built ones, Write stores the string in the test's temporary folder and movtest::Reader opens the
// returned path. Movie places its payload from byte 16 of the file, which is why so many chunk
// offsets start at 16. Status 0 means delivered and 3 means nothing to deliver; Frame returns the
// pixel bytes or the status as text, such as "<3>". Using the same name again replaces the earlier
// file, so loops build a fresh reader on each pass.
std::string Write(const fmttest::TempFolder& tmp, const std::string& name, const std::string& bytes)
{
    const std::string path = tmp.path + "/" + name;
    fmttest::WriteAll(path, bytes);
    return path;
}

// Cuts the same run of samples from each channel and joins the runs channel after channel, the
// layout in which Block returns sound. The position and count are in samples, not bytes: first
// 1601, n 1602 and 3 bytes take 4806 bytes from byte 4803 of each channel, 38448 for eight
// channels. A start beyond a channel's end makes substr throw.
std::string Planes(const movtest::Written& w, uint64_t first, uint64_t n, int bytes)
{
    std::string out;
    for (const std::string& c : w.channels)
        out += c.substr(first * bytes, n * bytes);
    return out;
}

// Follows one recording through its properties, then its pictures, sound, timecode and captions
// together, so that a track drifting against the others shows at the frame where it starts.
TEST(RynFileMovRead, WrittenCaptureReadsBackFrameForFrame)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/cap.mov";
    movtest::Recipe s;
    s.frames = 20;
    s.dropFrame = true;
    s.aspectH = 10;
    s.aspectV = 11;
    movtest::Written w = movtest::WriteMovie(path, s);
    ASSERT_EQ(w.closeStatus, 0);
    movtest::Reader r(path);
    ASSERT_EQ(r.open, 0);
    RynDataMedia m = r.Media();
    EXPECT_EQ(m.GetUInt(RynDataMedia::kVideoCode), RynFourcc::Code("2vuy"));
    EXPECT_EQ(m.Get64(RynDataMedia::kFrameCount), 20);
    EXPECT_TRUE(m.GetTimeBase(RynDataMedia::kFrameRate) == ZAVTimeBase(30000, 1001));
    EXPECT_EQ(m.Get64(RynDataMedia::kWidth), 720);
    EXPECT_EQ(m.Get64(RynDataMedia::kHeight), 486);
    EXPECT_EQ(m.GetRect(RynDataMedia::kPixelAspect).right, 10);   // the frames' aspect, through 'pasp'
    EXPECT_EQ(m.GetRect(RynDataMedia::kPixelAspect).bottom, 11);
    EXPECT_EQ(m.Get64(RynDataMedia::kFirstTimeCode), 108000);
    EXPECT_EQ(m.Get64(RynDataMedia::kHasCaptions), 1);
    EXPECT_EQ(m.Get64(RynDataMedia::kDropFrame), 1);
    const ZAVAudioBase a = m.GetAudioBase(RynDataMedia::kAudioFormat);
    EXPECT_EQ(a.GetChannels(), 8);
    EXPECT_EQ(a.GetBytesPerSample(), 3);
    EXPECT_EQ(a.GetBigEndian(), 0);
    EXPECT_EQ(a.GetSampleRate(), 48000);
    // The code for little-endian 24-bit sound is 'in24' with its letters reversed, in step with
    // the big-endian flag of 0 above.
    EXPECT_EQ(m.GetUInt(RynDataMedia::kAudioCode), RynFourcc::Code("42ni"));
    // Samples are counted per channel: the bytes of one channel divided by 3, not the total over
    // the eight channels.
    EXPECT_EQ(static_cast<size_t>(m.Get64(RynDataMedia::kAudioSamples)), w.channels[0].size() / 3);
    RynDataVideoImage image;
    // Running sample position in the sound. Blocks differ in length, so it has to be summed and
    // cannot be had by multiplying the frame number.
    uint64_t first = 0;
    for (int f = 0; f < 20; ++f) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(r.Frame(f, &image) == w.frames[f]);
        EXPECT_EQ(image.Get64(RynDataVideoImage::kTimeCode), 108000 + f);
        EXPECT_EQ(image.Get64(RynDataVideoImage::kDropFrame), 1);
        EXPECT_EQ(image.GetUInt(RynDataVideoImage::kPixelFormat), RynFourcc::Code("2vuy"));
        EXPECT_EQ(image.Get64(RynDataVideoImage::kRowBytes), 1440);
        const uint64_t n = a.SamplesInFrame(f, 30000, 1001);
        // 48000 x 1001 / 30000 is 1601.6 samples a frame, so lengths alternate: the running totals
        // 1601, 3203, 4804, 6406 and 8008 give 1601, 1602, 1601, 1602, 1602, and the pattern
        // repeats every five frames.
        EXPECT_EQ(n, f % 5 == 0 || f % 5 == 2 ? 1601u : 1602u);
        EXPECT_TRUE(r.Block(f) == Planes(w, first, n, 3));
        first += n;
        uint32_t pairs = 0;
        EXPECT_EQ(r.Caption(f, &pairs), 0);
        EXPECT_EQ(pairs, w.captions[f]);
    }
    // Frames count from 0, so 20 is the first number past the end, for pictures and captions
    // alike.
    EXPECT_EQ(r.Frame(20), "<3>");
    uint32_t pairs = 0;
    EXPECT_EQ(r.Caption(20, &pairs), 3);
    EXPECT_EQ(r.mov.Close(), 0);
    EXPECT_EQ(r.mov.Close(), 1);
}

// Three 4x2 '2vuy' frames (16 bytes each) in one 'vide' track.
std::string VideoTrack(uint64_t base, const std::string& extensions = std::string(),
                       std::vector<Entry2> stts = {{3, 1001}})
{
    // Each sample is a chunk of its own, so the three offsets alone place the frames: base 16
    // gives 16, 32 and 48. A caller may change the durations without touching the sizes or
    // offsets.
    return Track("vide", 30000,
                 VideoStsd("2vuy", 4, 2, extensions) + Stts(stts) + Stsc({{1, 1, 1}}) + Stsz(16, {}, 3) +
                     Stco({base, base + 16, base + 32}));
}

TEST(RynFileMovRead, MdatBeforeOrAfterMoovAndOpenEndedMdat)
{
    fmttest::TempFolder tmp;
    const std::string payload = movtest::RandomBytes(48, 3);
    const std::string mdatFirst = Movie(payload, VideoTrack(16));
    // Built only to measure 'moov'. Offsets have a fixed width, so its length is the same whatever
    // base is written, and the real atom can then be built with offsets that lie beyond itself.
    const std::string probe = Atom("moov", VideoTrack(0));
    // A size field of 1 means that a 64-bit size follows the type, making the header 4 + 4 + 8 =
    // 16 bytes. The size counts that header too, so 48 bytes of payload are declared as 64, and
    // the first frame lies 16 bytes after 'moov'.
    const std::string moovFirst = Atom("moov", VideoTrack(probe.size() + 16)) + U32(1) + "mdat" +
                                  U64(16 + payload.size()) + payload;
    // An 'mdat' of size 0 runs to the end of the file: nothing after its
    // header is parsed (here, a second 'moov' that would claim other frames).
    const std::string openEnded = Atom("moov", VideoTrack(probe.size() + 8)) + U32(0) + "mdat" + payload +
                                  Atom("moov", VideoTrack(0));
    const struct {
        const char* name;
        const std::string& bytes;
    } cases[] = {{"mdat first", mdatFirst}, {"moov first", moovFirst}, {"open-ended mdat", openEnded}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        movtest::Reader r(Write(tmp, "o.mov", c.bytes));
        ASSERT_EQ(r.open, 0);
        // A second track here would mean that the 'moov' hidden inside the open-ended 'mdat' had
        // been parsed.
        EXPECT_EQ(r.mov.TrackCount(), 1);
        EXPECT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), 3);
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(r.Frame(f), payload.substr(16 * f, 16)) << f;
    }
}

// One chunk holds three samples of different sizes, so the reader has to add up the sizes before a
// sample: frame 2 starts at 16 + 16 + 20 = 52 in the file, byte 36 of the payload.
TEST(RynFileMovRead, SamplesGroupedInOneChunk)
{
    fmttest::TempFolder tmp;
    const std::string payload = movtest::RandomBytes(16 + 20 + 24, 4);
    // A uniform size of 0 sends the reader to the size table. Frames of 20 and 24 bytes also show
    // that the length comes from that table, not from the 16 bytes a 4x2 raster would need.
    const std::string track = Track("vide", 30000,
                                    VideoStsd("2vuy", 4, 2, "") + Stts({{3, 1001}}) + Stsc({{1, 3, 1}}) +
                                        Stsz(0, {16, 20, 24}) + Stco({16}));
    movtest::Reader r(Write(tmp, "g.mov", Movie(payload, track)));
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(r.Frame(0), payload.substr(0, 16));
    EXPECT_EQ(r.Frame(1), payload.substr(16, 20));
    EXPECT_EQ(r.Frame(2), payload.substr(36, 24));
    EXPECT_EQ(r.Frame(3), "<3>");
}

// An odd first duration must not set the rate: one sample of 1000 before 299 of 1001 still gives
// 30000/1001. An empty table gives 30000/1001 as well, and a steady 1200 gives 30000/1200, 25
// frames a second.
TEST(RynFileMovRead, FrameRateFromTimeToSample)
{
    fmttest::TempFolder tmp;
    const struct {
        std::vector<Entry2> stts;
        int64_t scale, duration;
    } cases[] = {{{{1, 1000}, {299, 1001}}, 30000, 1001}, {{}, 30000, 1001}, {{{3, 1200}}, 30000, 1200}};
    for (const auto& c : cases) {
        movtest::Reader r(Write(tmp, "r.mov", Movie(Zeros(48), VideoTrack(16, "", c.stts))));
        EXPECT_TRUE(r.Media().GetTimeBase(RynDataMedia::kFrameRate) == ZAVTimeBase(c.scale, c.duration)) << c.duration;
    }
}

// 'pasp' counts for some rasters and not for others: 59:54 is taken at 720x576, while 4:3 is set
// aside for 1:1 at 1920x1080 and 1280x720. A ratio with a zero in it, 0:5 at 1440x1080, falls back
// to 4:3. With 'fiel' present its two values decide the field mode: orders 14 and 6 give 1, orders
// 9 and 1 give 2, and a field count of 1 gives 0.
TEST(RynFileMovRead, PixelAspectAndFieldMode)
{
    fmttest::TempFolder tmp;
    const struct {
        uint16_t width, height;
        std::string extensions;
        int h, v, mode;
    } cases[] = {
        // Without 'fiel' the field mode is the framework's for the raster.
        {720, 486, "", 10, 11, 1},
        {1920, 1080, Pasp(4, 3), 1, 1, 2},
        {720, 576, Pasp(59, 54), 59, 54, 2},
        {1280, 720, Pasp(4, 3), 1, 1, 0},
        {1440, 1080, Pasp(0, 5), 4, 3, 2},
        {720, 486, Fiel(2, 14), 10, 11, 1},
        {720, 486, Fiel(2, 9), 10, 11, 2},
        {720, 486, Fiel(2, 1), 10, 11, 2},
        {720, 486, Fiel(2, 6), 10, 11, 1},
        {720, 486, Fiel(1, 0), 10, 11, 0},
    };
    for (const auto& c : cases) {
        // The position in the table is part of the trace because several cases share the 720x486
        // raster.
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " case " + std::to_string(&c - cases));
        // The sample is 16 bytes whatever the raster, since this test asks for properties and
        // reads no frame.
        const std::string track = Track("vide", 30000,
                                        VideoStsd("2vuy", c.width, c.height, c.extensions) + Stts({{1, 1001}}) +
                                            Stsc({{1, 1, 1}}) + Stsz(16, {}, 1) + Stco({16}));
        movtest::Reader r(Write(tmp, "a.mov", Movie(Zeros(16), track)));
        const RynDataMedia m = r.Media();
        // Values are read through a copy, so the aspect and field mode must survive copying as
        // well as parsing.
        RynDataMedia copy(m);
        EXPECT_EQ(copy.GetRect(RynDataMedia::kPixelAspect).right, c.h);
        EXPECT_EQ(copy.GetRect(RynDataMedia::kPixelAspect).bottom, c.v);
        EXPECT_EQ(copy.Get64(RynDataMedia::kFieldMode), c.mode);
    }
}

TEST(RynFileMovRead, SoundShorterThanTheFrameReadsAsZeros)
{
    fmttest::TempFolder tmp;
    const std::string samples = movtest::RandomBytes(200, 9);   // 100 mono 16-bit samples
    // The size table claims 1 byte a sample though a 16-bit mono sample takes 2. The reader has to
    // take the width from the sound description to find 100 samples in 200 bytes.
    const std::string track = Track("soun", 48000,
                                    SoundStsd("sowt", 1, 16, 48000) + Stts({{100, 1}}) + Stsc({{1, 100, 1}}) +
                                        Stsz(1, {}, 100) + Stco({16}));
    movtest::Reader r(Write(tmp, "s.mov", Movie(samples, track)));
    const RynDataMedia m = r.Media();
    RynDataMedia copy(m);
    EXPECT_EQ(copy.GetAudioBase(RynDataMedia::kAudioFormat).GetChannels(), 1);
    EXPECT_EQ(copy.Get64(RynDataMedia::kAudioSamples), 100);
    const std::string block = r.Block(0);
    // There is no video track to set a rate, and the block is still the 1601 samples of frame 0 at
    // 30000/1001: 3202 bytes, of which 200 come from the file and 3002 are zeros.
    ASSERT_EQ(block.size(), 1601u * 2);
    EXPECT_EQ(block.substr(0, 200), samples);
    EXPECT_EQ(block.substr(200), std::string(1601 * 2 - 200, '\0'));
}

// An 'enda' of 1 turns the reported code into its little-endian twin, 'twos' into 'sowt' and
// 'in24' into '42ni'; an 'enda' of 0 leaves it alone. Formats that the reader cannot decode cost
// the movie its sound, not its opening.
TEST(RynFileMovRead, SoundFormatsAcceptedAndRefused)
{
    fmttest::TempFolder tmp;
    const struct {
        const char* name;
        std::string stsd;
        uint32_t code;   // 0: refused
    } cases[] = {
        {"twos", SoundStsd("twos", 2, 16, 48000), RynFourcc::Code("twos")},
        {"twos enda 1", SoundStsd("twos", 2, 16, 48000, 1), RynFourcc::Code("sowt")},
        {"in24 enda 1", SoundStsd("in24", 2, 16, 48000, 1), RynFourcc::Code("42ni")},
        {"in24 enda 0", SoundStsd("in24", 2, 16, 48000, 0), RynFourcc::Code("in24")},
        {"ulaw", SoundStsd("ulaw", 2, 16, 48000), 0},
        {"8-bit twos", SoundStsd("twos", 2, 8, 48000), 0},
        {"aac", SoundStsd("mp4a", 2, 16, 48000), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string track = Track("soun", 48000,
                                        c.stsd + Stts({{100, 1}}) + Stsc({{1, 100, 1}}) + Stsz(1, {}, 100) +
                                            Stco({16}));
        // 600 bytes cover the widest case, 100 stereo samples of 3 bytes, so no accepted format
        // runs short of data.
        const std::string path = Write(tmp, "f.mov", Movie(Zeros(600), track));
        auto io = fmttest::OpenIo(path, false);
        ASSERT_TRUE(io);
        RynFileMov mov;
        TestSink sink;
        // The sink is attached before Open so that it catches messages logged from then on; this
        // is why the module is set up by hand here and not through movtest::Reader.
        mov.AttachLib(&sink, 0);
        fmttest::Attach(mov, *io, path, false);
        // Open succeeds for the refused formats too; the refusal shows later, as 0 channels, a
        // failed read and a logged message.
        ASSERT_EQ(mov.Open(), 0);
        RynDataMedia m;
        mov.Query(&m);
        RynDataBlip blip;
        blip.SetType64(RynDataBlip::kFrameNumber, 0);
        if (c.code) {
            EXPECT_EQ(m.GetUInt(RynDataMedia::kAudioCode), c.code);
            EXPECT_EQ(m.GetAudioBase(RynDataMedia::kAudioFormat).GetChannels(), 2);
            EXPECT_EQ(mov.Read(&blip), 0);
        } else {
            EXPECT_EQ(m.GetAudioBase(RynDataMedia::kAudioFormat).GetChannels(), 0);
            EXPECT_EQ(mov.Read(&blip), 3);
            EXPECT_NE(sink.All().find("cannot be decoded; track left out"), std::string::npos) << sink.All();
        }
    }
}

// Caption samples: 'cdat'/'cdt2' pairs, a 'ccdp' packet, and damaged atoms
// that must be refused before anything is copied.
TEST(RynFileMovRead, CaptionSamples)
{
    fmttest::TempFolder tmp;
    const std::string packet = movtest::RandomBytes(30, 5);
    const std::vector<std::string> samples = {
        Atom("cdat", "\x94\x2C") + Atom("cdt2", "\x80\x80"),
        Atom("ccdp", packet),
        U32(4) + "cdat" + "\x94\x2C" + Zeros(10),        // size below 8
        U32(400) + "ccdp" + packet,                      // size beyond the sample
        Atom("cdat", "\x94\x20") + U32(0) + "zero" + Zeros(4),
        "\x00\x00\x00",                                  // shorter than any atom
    };
    std::string payload;
    // The samples are packed end to end in one chunk, so these sizes are what separates one
    // caption from the next.
    std::vector<uint32_t> sizes;
    for (const std::string& s : samples) {
        payload += s;
        sizes.push_back(static_cast<uint32_t>(s.size()));
    }
    // The sample description has no entries, so the handler type 'clcp' is enough to make this a
    // caption track.
    const std::string track = Track("clcp", 30000,
                                    Atom("stsd", U32(0) + U32(0)) + Stts({{6, 1001}}) + Stsc({{1, 6, 1}}) +
                                        Stsz(0, sizes) + Stco({16}));
    movtest::Reader r(Write(tmp, "c.mov", Movie(payload, track)));
    EXPECT_EQ(r.Media().Get64(RynDataMedia::kHasCaptions), 1);
    uint32_t pairs = 0;
    std::string got;
    EXPECT_EQ(r.Caption(0, &pairs, &got), 0);
    // 'cdat' fills the low half and 'cdt2' the high half, first byte lowest: 94 2C and 80 80
    // become 0x80802C94.
    EXPECT_EQ(pairs, 0x80802C94u);
    EXPECT_EQ(r.Caption(1, &pairs, &got), 0);
    EXPECT_EQ(got, packet);
    // A sample with a packet and no pairs reports the filler 0x80 in all four bytes.
    EXPECT_EQ(pairs, 0x80808080u);
    // The declared size of 4 cannot even hold the 8-byte atom header, so the sample is refused and
    // no packet bytes come out.
    EXPECT_EQ(r.Caption(2, &pairs, &got), 3);
    EXPECT_EQ(got, "");
    EXPECT_EQ(r.Caption(3, &pairs, &got), 3);
    EXPECT_EQ(got, "");
    // The walk stops at the atom of size 0 and reports 3, yet the pair read before it remains in
    // the low half, with filler above. Callers must check the status before using the pairs.
    EXPECT_EQ(r.Caption(4, &pairs, &got), 3);
    EXPECT_EQ(pairs, 0x80802094u);
    EXPECT_EQ(r.Caption(5, &pairs, &got), 3);
    EXPECT_EQ(r.Caption(6, &pairs, &got), 3);
}

TEST(RynFileMovRead, MovieMetadataStrings)
{
    fmttest::TempFolder tmp;
    const std::string key = "com.apple.quicktime.comment";
    // The key's size counts its own 8 bytes of size and namespace as well as the name: 8 + 27 =
    // 35.
    const std::string keys = Atom("keys", U32(0) + U32(1) + U32(static_cast<uint32_t>(8 + key.size())) + "mdta" + key);
    // The first four bytes hold the place of the item's size, filled in once its length is known;
    // the 1 after them picks the first key. The explicit length of 11 keeps the embedded zero and
    // the bytes behind it, which a plain literal would lose.
    const std::string item = U32(0) + U32(1) + Atom("data", U32(1) + U32(0) + std::string("take 3\0junk", 11));
    // The finished size, 35 here, replaces the placeholder, which substr(4) drops.
    const std::string ilst = Atom("ilst", U32(static_cast<uint32_t>(item.size())) + item.substr(4));
    const std::string meta = Atom("meta", Atom("hdlr", U32(0) + U32(0) + "mdta" + Zeros(12)) + keys + ilst);
    movtest::Reader r(Write(tmp, "m.mov", Movie(Zeros(48), VideoTrack(16), meta)));
    RynMetadata md;
    ASSERT_EQ(r.Media().QueryTypeMetadata(RynDataMedia::kMetadata, &md), 0);
    char text[64] = {};
    // The comment key lands in metadata field 3, with the text ending at the zero.
    ASSERT_TRUE(md.GetField(text, sizeof text, 3));
    EXPECT_STREQ(text, "take 3");
    // The 'meta' atom carries a 'hdlr' of its own, of type 'mdta', which must not overwrite the
    // handler of the track.
    EXPECT_EQ(r.mov.Track(0)->handlerType, RynFourcc::Code("vide"));
}

// Counts that the atom cannot hold end the walk: nothing is allocated for
// them and what was read before stands.
TEST(RynFileMovRead, CountsBeyondTheAtomEndTheWalk)
{
    fmttest::TempFolder tmp;
    // Version and flags, then a count of 0x7FFFFFFF with a single value behind it. 'stsz' keeps
    // its count one field later, after the uniform size, so it is built separately below.
    const std::string huge = U32(0) + U32(0x7FFFFFFF) + U32(16);
    const struct {
        const char* name;
        std::string atom;
    } cases[] = {
        {"stco", Atom("stco", huge)},
        {"stsz", Atom("stsz", U32(0) + U32(0) + U32(0x7FFFFFFF))},
        {"stts", Atom("stts", huge)},
        {"stsc", Atom("stsc", huge)},
        {"stsd", Atom("stsd", huge)},
        {"elst", Atom("elst", huge)},
        {"co64", Atom("co64", huge)},
        {"small atom", U32(4) + "stco"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bad atom comes last in the string, behind a full set of good tables, so there is
        // something sound for the reader to keep.
        const std::string track = Track("vide", 30000,
                                        VideoStsd("2vuy", 4, 2, "") + Stts({{3, 1001}}) + Stsc({{1, 1, 1}}) +
                                            Stsz(16, {}, 3) + Stco({16, 32, 48}) + c.atom);
        movtest::Reader r(Write(tmp, "h.mov", Movie(Zeros(48), track)));
        ASSERT_EQ(r.open, 0);
        ASSERT_EQ(r.mov.TrackCount(), 1);
        // An upper bound is enough: the point is that the declared count never becomes the length
        // of the table.
        EXPECT_LE(r.mov.Track(0)->chunkOffsets.size(), 3u);
    }
}

// A frame whose sample runs past the end of the file is not delivered: the
// image keeps nothing of the previous frame's bytes as if it were this one.
TEST(RynFileMovRead, TruncatedSampleIsNotAFrame)
{
    fmttest::TempFolder tmp;
    const std::string payload = movtest::RandomBytes(48, 6);
    // The third offset lies far beyond the end of the file, while the first two are good, so frame
    // 0 can fill the image before frame 2 fails.
    std::string file = Movie(payload, Track("vide", 30000,
                                             VideoStsd("2vuy", 4, 2, "") + Stts({{3, 1001}}) + Stsc({{1, 1, 1}}) +
                                                 Stsz(16, {}, 3) + Stco({16, 32, 0x7FFFFFF0})));
    movtest::Reader r(Write(tmp, "t.mov", file));
    RynDataVideoImage image;
    EXPECT_EQ(r.Frame(0, &image), payload.substr(0, 16));
    EXPECT_EQ(r.Frame(2, &image), "<3>");
    // Starting at -1 means that a query which sets nothing cannot pass for a size of 0.
    int64_t size = -1;
    image.QueryType64(RynDataVideoImage::kPixelBytes, &size);
    EXPECT_EQ(size, 0);   // restamped, nothing left of frame 0
    // The last chunk offset at the last bytes of the file: the sample is short.
    const size_t last = file.size() - 8;
    // Only an offset value differs from the first movie, so the file length is the same and the
    // position taken from it still holds: 8 of the 16 bytes are there.
    std::string cut = Movie(payload, Track("vide", 30000,
                                            VideoStsd("2vuy", 4, 2, "") + Stts({{3, 1001}}) + Stsc({{1, 1, 1}}) +
                                                Stsz(16, {}, 3) + Stco({16, 32, last})));
    movtest::Reader r2(Write(tmp, "t2.mov", cut));
    EXPECT_EQ(r2.Frame(2, &image), "<3>");
}

// A movie that holds none of the frames its index names (its file cut back
// before the first, as a capture whose close failed on a full disk left
// one, its index still naming a frame) is refused: the program had called
// it unreadable, and must not then show it with a frame it cannot give. A
// movie cut within its frames still opens with those it holds.
TEST(RynFileMovRead, AMovieCutBeforeItsFirstFrameIsRefused)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/cut.mov";
    movtest::Recipe s;
    s.width = 48;
    s.height = 4;
    s.frames = 3;
    s.channels = 0;
    s.captions = false;
    ASSERT_EQ(movtest::WriteMovie(path, s).closeStatus, 0);
    const std::string whole = fmttest::ReadAll(path);
    uint64_t first = 0;
    {
        // The position of the first frame is read from the recording itself, so the cuts below
        // follow the writer's layout. The scope ends this reader before the file is rewritten.
        movtest::Reader r(path);
        ASSERT_EQ(r.open, 0);
        ASSERT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), 3);
        first = r.mov.Track(0)->chunkOffsets[0];
    }
    // A frame takes 48 x 2 x 4 = 384 bytes, so 7 bytes of the first are no frame at all and Open
    // answers 5. Losing the last 7 bytes leaves the earlier frames whole, and Open succeeds.
    const struct {
        const char* name;
        uint64_t length;
        int open;
    } cases[] = {
        {"cut at the first frame", first, 5},
        {"cut within the first frame", first + 7, 5},
        {"cut within the last frame", whole.size() - 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes sure that each case really shortens the file; substr would otherwise hand back the
        // whole movie.
        ASSERT_LT(c.length, whole.size());
        fmttest::WriteAll(path, whole.substr(0, c.length));
        movtest::Reader r(path);
        EXPECT_EQ(r.open, c.open);
    }
}

// Without an open file each kind of read answers 3 and Close answers 1, whereas the feature query
// works because it describes the module and not a movie.
TEST(RynFileMovRead, ReaderOnlyCallsFailBeforeOpen)
{
    RynFileMov mov;
    EXPECT_EQ(mov.Close(), 1);
    RynDataVideoImage image;
    EXPECT_EQ(mov.Read(&image), 3);
    RynDataBlip blip;
    EXPECT_EQ(mov.Read(&blip), 3);
    RynDataAncillary anc;
    EXPECT_EQ(mov.Read(&anc), 3);
    RynDataMedia media;
    EXPECT_EQ(mov.Read(&media), 3);
    RynDataMediaFeatures features;
    EXPECT_EQ(mov.Query(&features), 0);
}

} // namespace

namespace {

// CEA-708 packets of varying length: a 'c708' track whose samples keep
// their own sizes, each packet read back as written.
TEST(RynFileMovRead, CaptionPacketsOfVaryingLengthRoundTrip)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/cc.mov";
    std::vector<std::string> packets;
    {
        auto io = fmttest::OpenIo(path, true);
        RynFileMov mov;
        fmttest::Attach(mov, *io, path, true);
        RynDataMedia media;
        // This movie has captions and no pictures, so the frame rate is handed over through the
        // media properties before Open.
        media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(30000, 1001));
        mov.Set(&media);
        ASSERT_EQ(mov.Open(), 0);
        for (int f = 0; f < 70; ++f) {
            RynDataAncillary anc;
            anc.SetType64(RynDataAncillary::kValue2, f);
            // The first 32 are all of one length (one uniform size), then they vary.
            packets.push_back(movtest::RandomBytes(f < 32 ? 40 : 20 + (f % 7) * 3, 700 + static_cast<uint32_t>(f)));
            // The length is set before the packet address is asked for, as with pixel data,
            // because the copy fills that many bytes.
            anc.SetType64(RynDataAncillary::kPacketBytes, static_cast<int64_t>(packets.back().size()));
            memcpy(movtest::Address(anc, RynDataAncillary::kPacketAddress), packets.back().data(),
                   packets.back().size());
            ASSERT_EQ(mov.Write(&anc), 0) << f;
        }
        ASSERT_EQ(mov.Close(), 0);
        io->Close();
    }
    EXPECT_NE(fmttest::ReadAll(path).find("c708"), std::string::npos);
    movtest::Reader r(path);
    MovTrackRecord* cc = r.mov.FindTrack(0, RynFourcc::Code("clcp"));
    ASSERT_TRUE(cc);
    // Frame 32 is the first of another length, 20 + 4 x 3 = 32 bytes after a run of 40. From there
    // one shared size no longer fits, so the track must list 70 sizes, those of the first 32
    // packets included.
    EXPECT_EQ(cc->uniformSize, 0u);
    EXPECT_EQ(cc->sampleSizes.size(), 70u);
    for (int f = 0; f < 70; ++f) {
        uint32_t pairs = 0;
        std::string got;
        ASSERT_EQ(r.Caption(f, &pairs, &got), 0) << f;
        EXPECT_EQ(got, packets[static_cast<size_t>(f)]) << f;
    }
}

// Checks the record on its own, with no file: what a handler type fills in, how samples are
// counted and sized, and what Reset clears.
TEST(RynFileMovRead, TrackRecordRules)
{
    MovTrackRecord t;
    const struct {
        const char* type;
        const char* name;
        uint32_t flags;
    } handlers[] = {{"vide", "Apple Video Media Handler", 0},
                    {"soun", "Apple Sound Media Handler", 0},
                    {"tmcd", "Time Code Media Handler", 1},
                    {"clcp", "Apple Closed Caption Media Handler", 0x10000001},
                    {"text", "", 0}};
    for (const auto& h : handlers) {
        // The first letter goes in the highest byte, so "vide" becomes 0x76696465. The uint8_t
        // casts keep a signed char from spreading its sign into the upper bits.
        const uint32_t code = (uint32_t(uint8_t(h.type[0])) << 24) | (uint32_t(uint8_t(h.type[1])) << 16) |
                              (uint32_t(uint8_t(h.type[2])) << 8) | uint8_t(h.type[3]);
        // One record takes the handlers in turn, so SetHandler must replace what the last one
        // left: after 'clcp', 'text' has to bring the name back to empty and the flags to 0.
        t.SetHandler(code);
        EXPECT_EQ(t.componentName, h.name);
        EXPECT_EQ(t.componentFlags, h.flags);
        EXPECT_EQ(t.componentType, RynFourcc::Code("mhlr"));
        EXPECT_EQ(t.manufacturer, RynFourcc::Code("appl"));
    }
    t.timeToSample = {{3, 1001}, {2, 1000}};
    t.SetHandler(RynFourcc::Code("vide"));
    EXPECT_EQ(t.SampleCount(), 5u);
    t.SetHandler(RynFourcc::Code("soun"));
    // Sound counts the durations and not the entries' samples: 3 x 1001 + 2 x 1000 = 5003, where
    // the same table gives a video track 3 + 2 = 5.
    EXPECT_EQ(t.SampleCount(), 5003u);
    t.sampleSizes = {7, 9};
    EXPECT_EQ(t.SampleSize(1), 9u);
    // An index past the table gives 0 and reads nothing beyond its end.
    EXPECT_EQ(t.SampleSize(2), 0u);
    t.uniformSize = 4;
    // A uniform size other than 0 wins over the table and holds for any index, so it says nothing
    // about whether the sample exists.
    EXPECT_EQ(t.SampleSize(99), 4u);
    t.SetTimecodeMediaInfo();
    EXPECT_EQ(t.textSize, 12);
    EXPECT_EQ(t.fontName, "System");
    // After Reset the record must be as empty as a new one, or values of one track would leak into
    // the next.
    t.Reset();
    EXPECT_EQ(t.handlerType, 0u);
    EXPECT_EQ(t.uniformSize, 0u);
    EXPECT_TRUE(t.timeToSample.empty());
    EXPECT_TRUE(t.sampleSizes.empty());
    EXPECT_EQ(t.fontName, "");
}

} // namespace

namespace {

// At most 32 tracks: a 33rd 'trak' ends the walk, the first 32 stand.
TEST(RynFileMovRead, ThirtyThirdTrackEndsTheWalk)
{
    // The 33 tracks are identical and share the same three frames. Open still succeeds with the
    // surplus one, and the frame count stays that of a single track, not a sum.
    fmttest::TempFolder tmp;
    std::string tracks;
    for (int i = 0; i < 33; ++i)
        tracks += VideoTrack(16);
    movtest::Reader r(Write(tmp, "many.mov", Movie(movtest::RandomBytes(48, 1), tracks)));
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(r.mov.TrackCount(), 32);
    EXPECT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), 3);
}

} // namespace
