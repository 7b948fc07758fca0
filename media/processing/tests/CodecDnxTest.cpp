// DNxHD/DNxHR codec module over the stand-in DNxHD library: the format
// table, the Avid description (read back by a Python struct decoder),
// cards compressed by the module and checked by ffprobe and ffmpeg, ffmpeg's
// frames decoded by the module, coder reuse, a missing library and mutated
// frames.
#include "CodecCardSupport.h"

#include "LoaderTestSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/DynlibDnxHd.h"
#include "media/processing/codecs/RynCodecAvidDnx.h"
#include "media/processing/codecs/RynPack.h"

#include <random>
#include <thread>

using namespace codectest;

namespace {

// Opens the module on the stand-in library built beside the tests.
struct DnxCodec : RynCodecAvidDnx {
    // A constructor cannot use ASSERT, which returns from the function, so a failed Open is
    // recorded as a test failure and the test body still runs.
    DnxCodec() { EXPECT_EQ(0, Open()); }
    using RynCodecAvidDnx::ThreadCount;
};

// Finds the table index that WriteDescription takes, by comparing all five keys and returning the
// first match. For example 2vuy to FKN1 at 1920 x 1080 with field order 2 gives 31.
int rowOf(uint32_t in, uint32_t out, int w, int h, int field)
{
    const RynCodecAvidDnx::Format* t = RynCodecAvidDnx::Formats();
    for (int i = 0; i < RynCodecAvidDnx::kFormatCount; ++i)
        if (t[i].input == in && t[i].output == out && t[i].width == w && t[i].height == h &&
            t[i].fieldOrder == field)
            return i;
    // No row matches. Callers pass the result on as an index, so they should ask only for
    // combinations the table holds.
    return -1;
}

// Compresses a card of the fourcc and raster to the output code.
int compressCard(RynCodec& codec, RynDataVideoImage& src, RynDataVideoImage& dst, uint32_t in, uint32_t out, int w,
                 int h, int field)
{
    makeImage(src, in, w, h);
    // The field mode takes part in the choice of the row, so it has to be set before Do.
    src.SetType64(RynDataVideoImage::kFieldMode, field);
    fillCard(src);
    // Set again on each call, because a successful compress replaces the requested code with the
    // stream's own tag: a target asked for FKN1 comes back as AVdn.
    dst.SetType64(RynDataVideoImage::kPixelFormat, out);
    return codec.Do(&src, &dst);
}

} // namespace

TEST(CodecDnx, FormatTable)
{
    const RynCodecAvidDnx::Format* t = RynCodecAvidDnx::Formats();
    int decode = 0, encode = 0;
    // Each row serves one direction only, and its display width equals its coded width.
    // NoRowNoLibraryCall relies on the latter.
    for (int i = 0; i < RynCodecAvidDnx::kFormatCount; ++i) {
        decode += t[i].decode;
        encode += t[i].encode;
        EXPECT_NE(t[i].decode, t[i].encode);
        EXPECT_EQ(t[i].width, t[i].displayWidth);
    }
    // 21 + 59 = 80 rows, the count the features publish in OpenPublishesEveryRow.
    EXPECT_EQ(21, decode);
    EXPECT_EQ(59, encode);
    // The checks from here on pin rows by index, so inserting or moving a row breaks them, along
    // with the tests that count on rows 11 and 31.
    EXPECT_EQ(fcc("AVdh"), t[11].input);
    EXPECT_EQ(3840, t[11].width);
    EXPECT_EQ(1271, t[11].compressionId);
    // The name is compared exactly, including its two spaces before 36.
    EXPECT_STREQ("AVID DNxHD  36", t[39].name);
    EXPECT_EQ(1253, t[40].compressionId);
    EXPECT_EQ(1243, t[31].compressionId);   // 2vuy 1080i to FKN1
    EXPECT_EQ(2, t[31].fieldOrder);
    EXPECT_EQ(fcc("FKH4"), t[79].output);
    // Many requested codes share two stream tags: the FKH code here gives AVdh and the FKN code
    // AVdn.
    EXPECT_EQ(fcc("AVdh"), RynCodecAvidDnx::CompressedTag(fcc("FKH3")));
    EXPECT_EQ(fcc("AVdn"), RynCodecAvidDnx::CompressedTag(fcc("FKN6")));
}

TEST(CodecDnx, OpenPublishesEveryRow)
{
    DnxCodec codec;
    RynDataCodecFeatures f;
    ASSERT_EQ(0, codec.Query(&f));
    EXPECT_EQ(80, get(f, RynDataCodecFeatures::kRows));
    RynPath text;
    f.QueryTypePathN(RynDataCodecFeatures::kText, &text, 0);
    EXPECT_TRUE(text.EqualsNarrow("AVID DNX Codec found"));
    // One variable serves all three queries. The expected values alternate 2, 1, 2, so a query
    // that left it untouched would fail.
    int64_t v = 0;
    f.QueryType64N(RynDataCodecFeatures::kDirection, &v, 0);
    EXPECT_EQ(2, v);
    // Row 21 is the first encode row, following the 21 decode rows 0 to 20, and has direction 1.
    f.QueryType64N(RynDataCodecFeatures::kDirection, &v, 21);
    EXPECT_EQ(1, v);
    f.QueryType64N(RynDataCodecFeatures::kFieldOrder, &v, 22);
    EXPECT_EQ(2, v);
    RynPath family;
    f.QueryTypePathN(RynDataCodecFeatures::kFamily, &family, 5);
    EXPECT_TRUE(family.EqualsNarrow("Avid DNX"));
    EXPECT_GE(DnxCodec::ThreadCount(), 2);
}

TEST(CodecDnx, DescriptionBytes)
{
    DnxCodec codec;
    // Asserted because the values expected below, such as cid 1243 and two fields, belong to this
    // row.
    const int row = rowOf(fcc("2vuy"), fcc("FKN1"), 1920, 1080, 2);
    ASSERT_EQ(31, row);
    // The buffer is 22 bytes longer than the description and filled with 0xAA, so a write past
    // byte 277 shows up at d[278].
    std::vector<uint8_t> d(300, 0xAA);
    ASSERT_EQ(278, codec.WriteDescription(d.data(), 278, row));
    // With no buffer the call only reports the size needed, which lets a caller ask first and
    // allocate afterwards.
    EXPECT_EQ(278, codec.WriteDescription(nullptr, 0, row));
    EXPECT_EQ(0xAA, d[278]);
    const std::string j = decodeDescription(d.data(), 278);
    // Codes print with their bytes reversed, so AVdn reads ndVA. Field order 2 is stored as count
    // 2, detail 9, and the interlaced row stores the height of one field: 1080 / 2 = 540 with
    // fields 2.
    for (const char* want :
         {"\"size\": 278", "\"type\": \"ndVA\"", "\"vendor\": \"DIVA\"", "\"spatial\": 921", "\"depth\": 24",
          "\"name\": \"DNxHD  709 Codec\"", "{\"type\": \"pasp\", \"size\": 16, \"h\": 1, \"v\": 1}",
          "{\"type\": \"fiel\", \"size\": 10, \"count\": 2, \"detail\": 9}",
          "{\"type\": \"ACLR\", \"size\": 24, \"tag\": \"ACLR\", \"ver\": \"0001\", \"value\": 2, \"zero\": 0}",
          "{\"type\": \"APRG\", \"size\": 24, \"tag\": \"APRG\", \"ver\": \"0001\", \"value\": 2, \"zero\": 0}",
          "\"cid\": 1243, \"width\": 1920, \"field_height\": 540, \"fields\": 2, \"z1\": 0, \"raster\": 4, \"z2\": 0, "
          "\"rest_zero\": true",
          "\"tail\": \"00000000\""})
        EXPECT_NE(std::string::npos, j.find(want)) << want << "\n" << j;
    // DNxHR rows are named and typed as such; 720p has raster code 6.
    codec.WriteDescription(d.data(), 278, rowOf(fcc("v210"), fcc("FKH2"), 4096, 2160, 0));
    const std::string hr = decodeDescription(d.data(), 278);
    EXPECT_NE(std::string::npos, hr.find("\"name\": \"DNxHR\"")) << hr;
    EXPECT_NE(std::string::npos, hr.find("\"type\": \"hdVA\""));
    // A progressive row stores the whole height, 2160, with fields 1.
    EXPECT_NE(std::string::npos, hr.find("\"cid\": 1273, \"width\": 4096, \"field_height\": 2160, \"fields\": 1"));
    codec.WriteDescription(d.data(), 278, rowOf(fcc("v210"), fcc("FKN2"), 1280, 720, 0));
    EXPECT_NE(std::string::npos, decodeDescription(d.data(), 278).find("\"raster\": 6"));
}

TEST(CodecDnx, ReadDescription)
{
    DnxCodec codec;
    std::vector<uint8_t> d(278);
    codec.WriteDescription(d.data(), 278, rowOf(fcc("v210"), fcc("AVdn"), 1920, 1080, 2));
    // The start values all differ from the expected ones, so an output that was not written is
    // noticed. Color starts at 7 because 0 is the expected answer.
    int w = 1, h = 2, field = 0, cid = 0, color = 7;
    codec.ReadDescription(d.data(), 278, &w, &h, &field, &cid, &color);
    EXPECT_EQ(1920, w);
    EXPECT_EQ(1080, h);
    EXPECT_EQ(2, field);
    EXPECT_EQ(1241, cid);
    EXPECT_EQ(0, color);
    // 85 bytes: nothing changes.
    w = 5, h = 6, field = 1;
    // The fixed part of an image description takes 86 bytes, so 85 is one byte short and the
    // outputs keep the values given just before.
    codec.ReadDescription(d.data(), 85, &w, &h, &field, &cid, &color);
    EXPECT_EQ(5, w);
    EXPECT_EQ(1, field);
    // fiel count 2 detail 14 is bottom field first.
    RynCodec base;
    // 112 bytes hold the 86-byte fixed part, a 16-byte pasp atom and a 10-byte fiel atom. The fiel
    // atom therefore starts at offset 102, and its big-endian size ends at 105.
    std::vector<uint8_t> plain(112);
    base.WriteImageDescription(plain.data(), 112, 0, "x", fcc("AVdn"), 1280, 720, 1, 1, 1, 0, 0, 24, 0);
    codec.ReadDescription(plain.data(), 112, &w, &h, &field, &cid, &color);
    EXPECT_EQ(1, field);
    EXPECT_EQ(1280, w);
    // An atom claiming more bytes than remain ends the walk.
    plain[105] = 0xFF;   // "fiel" atom size low byte
    // Cleared first so that a field order read from the broken atom would show. Its size now reads
    // 255 with only 10 bytes left, so the atom is skipped and field stays 0.
    field = 0;
    codec.ReadDescription(plain.data(), 112, &w, &h, &field, &cid, &color);
    EXPECT_EQ(0, field);
}

TEST(CodecDnx, PackRgb48ToR10k)
{
    // The samples are 16-bit little-endian in R, G, B order. Packing keeps the top ten bits of
    // each: 0xFFC0 >> 6 = 0x3FF, 0x8000 >> 6 = 0x200 and 0x0040 >> 6 = 1.
    const uint8_t in[6] = {0xC0, 0xFF, 0x00, 0x80, 0x40, 0x00};   // 0xFFC0, 0x8000, 0x0040
    uint8_t out[4];
    DynlibDnxHd::PackRgb48ToR10k(out, in, 1);
    // The packed word is big-endian with red in bits 31 to 22, green in 21 to 12, blue in 11 to 2
    // and two zero bits at the bottom.
    const uint32_t word = uint32_t(out[0]) << 24 | uint32_t(out[1]) << 16 | uint32_t(out[2]) << 8 | out[3];
    EXPECT_EQ(0x3FFu, word >> 22);
    EXPECT_EQ(0x200u, (word >> 12) & 0x3FF);
    EXPECT_EQ(0x1u, (word >> 2) & 0x3FF);
    EXPECT_EQ(0u, word & 3);
}

TEST(CodecDnx, NoRowNoLibraryCall)
{
    DnxCodec codec;
    RynDataVideoImage src, dst;
    makeImage(src, fcc("v210"), 1280, 720);
    // 1280 * 4 / 3 is 1706 after truncation. Rows have equal display and coded widths, so no
    // 1280-wide row fits this aspect.
    src.SetTypeRect(RynDataVideoImage::kPixelAspect, RynRect(0, 0, 4, 3));   // aspect width 1706
    dst.SetType64(RynDataVideoImage::kPixelFormat, fcc("FKN1"));
    EXPECT_EQ(3, codec.Do(&src, &dst));
    // The refusal comes from the table lookup: no encoder was created, and the target still holds
    // the requested code instead of a stream tag.
    EXPECT_EQ(0u, codec.Loader()->EncoderCount());
    EXPECT_EQ(fcc("FKN1"), uint32_t(get(dst, RynDataVideoImage::kPixelFormat)));
}

// The done-when check: a v210 card through the module, recognised by
// ffprobe with the profile of its row and decoded by ffmpeg above 40 dB.
TEST(CodecDnx, CardsReadByFfmpeg)
{
    // One instance serves all the cases, so it also has to switch between rasters, depths and
    // profiles.
    DnxCodec codec;
    struct Case {
        uint32_t in, out;
        int w, h, field;
        const char* profile;
        uint32_t tag;
        int cid;
    } cases[] = {
        {fcc("v210"), fcc("FKN1"), 1920, 1080, 0, "DNXHD", fcc("AVdn"), 1238},
        {fcc("v210"), fcc("AVdn"), 1920, 1080, 2, "DNXHD", fcc("AVdn"), 1241},
        {fcc("2vuy"), fcc("FKN2"), 1280, 720, 0, "DNXHD", fcc("AVdn"), 1252},
        {fcc("v210"), fcc("FKH1"), 2048, 1080, 0, "DNXHR HQ", fcc("AVdh"), 1272},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cid);
        RynDataVideoImage src, dst;
        ASSERT_EQ(0, compressCard(codec, src, dst, c.in, c.out, c.w, c.h, c.field));
        // The target now carries the stream tag of the row, no longer the requested code.
        EXPECT_EQ(c.tag, uint32_t(get(dst, RynDataVideoImage::kPixelFormat)));
        EXPECT_EQ(278, get(dst, RynDataVideoImage::kAttachmentBytes));
        // A compressed frame has no rows, so its row bytes are 0.
        EXPECT_EQ(0, get(dst, RynDataVideoImage::kRowBytes));
        EXPECT_EQ(c.field, get(dst, RynDataVideoImage::kFieldMode));
        const uint8_t* frame = pixels(dst);
        const int64_t size = get(dst, RynDataVideoImage::kPixelBytes);
        // Guards the read of bytes 40 to 43 just below.
        ASSERT_GT(size, 44);
        // The frame header holds the compression id as a big-endian word at offset 40; 1238 is
        // stored as 00 00 04 D6.
        EXPECT_EQ(uint32_t(c.cid), uint32_t(frame[40]) << 24 | frame[41] << 16 | frame[42] << 8 | frame[43]);
        // The stored frame is what the encoder made, not the worst case.
        EXPECT_LT(size, int64_t(c.w) * c.h * 2);
        const std::string dnx = outPath("card") + ".dnxhd", raw = outPath("card") + ".raw";
        // The bare frame is written without a container, which is why ffprobe and ffmpeg are told
        // the dnxhd format by name.
        writeFile(dnx, frame, size_t(size));
        writeFile(raw, pixels(src), size_t(get(src, RynDataVideoImage::kPixelBytes)));
        const std::string probe = ffprobe("-f dnxhd", dnx, "stream=profile,width,height");
        EXPECT_EQ(std::string("profile=") + c.profile + "|width=" + std::to_string(c.w) +
                      "|height=" + std::to_string(c.h) + "\n",
                  probe);
        EXPECT_GT(ffmpegPsnr("-f dnxhd -i " + dnx, rawInput(c.in, c.w, c.h) + " -i " + raw), 40.0);
        // The id in the description has to agree with the one in the frame header checked above.
        const std::string desc = decodeDescription(attachment(dst), 278);
        EXPECT_NE(std::string::npos, desc.find("\"cid\": " + std::to_string(c.cid))) << desc;
        std::remove(dnx.c_str());
        std::remove(raw.c_str());
    }
}

// ffmpeg-made DNxHD decoded through the module into each output it offers,
// compared with ffmpeg's own decode of the same frame.
TEST(CodecDnx, DecodesFfmpegFrames)
{
    DnxCodec codec;
    const std::string dnx = outPath("ff") + ".dnxhd";
    // At this raster and rate, 175M with ten-bit samples selects the ten-bit profile, so the v210
    // case has real ten-bit data to compare.
    zavtest::RunShell("ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 1 -pix_fmt yuv422p10 "
                      "-c:v dnxhd -b:v 175M -f rawvideo -y " + dnx);
    std::ifstream in(dnx, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Stops here if ffmpeg made no frame.
    ASSERT_GT(bytes.size(), 1000u);
    // The floors follow the loss of each output: v210 keeps all ten bits, 2vuy rounds to eight,
    // and the two RGB formats also go through a colour conversion that may round differently from
    // ffmpeg's.
    struct Case {
        uint32_t fourcc;
        double minimum;
    } cases[] = {{fcc("v210"), 60}, {fcc("2vuy"), 45}, {fcc("ARGB"), 35}, {fcc("R10k"), 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourcc);
        RynDataVideoImage src, dst;
        // The source gets no description, so the module has only the raster, the fourcc and the
        // frame itself to go by.
        src.SetType64(RynDataVideoImage::kWidth, 1920);
        src.SetType64(RynDataVideoImage::kHeight, 1080);
        src.SetType64(RynDataVideoImage::kPixelFormat, fcc("AVdn"));
        src.SetType64(RynDataVideoImage::kPixelBytes, int64_t(bytes.size()));
        std::memcpy(pixels(src), bytes.data(), bytes.size());
        dst.SetType64(RynDataVideoImage::kPixelFormat, c.fourcc);
        ASSERT_EQ(0, codec.Do(&src, &dst));
        EXPECT_EQ(c.fourcc, uint32_t(get(dst, RynDataVideoImage::kPixelFormat)));
        EXPECT_EQ(int64_t(RynFourcc(c.fourcc).GetLineBytes(1920)), get(dst, RynDataVideoImage::kRowBytes));
        // Copied out of the image so that the R10k case can swap in its converted form.
        std::vector<uint8_t> out(pixels(dst), pixels(dst) + get(dst, RynDataVideoImage::kPixelBytes));
        uint32_t rawFourcc = c.fourcc;
        if (c.fourcc == fcc("R10k")) {   // to 16-bit big-endian RGB, which ffmpeg reads raw
            std::vector<uint8_t> rgb(size_t(1920) * 1080 * 6);
            for (size_t p = 0; p < size_t(1920) * 1080; ++p) {
                const uint8_t* w = &out[4 * p];
                const uint32_t word = uint32_t(w[0]) << 24 | uint32_t(w[1]) << 16 | uint32_t(w[2]) << 8 | w[3];
                for (int k = 0; k < 3; ++k) {
                    // The shifts are 22, 12 and 2 for red, green and blue. Moving the ten bits up
                    // by 6 fills the top of a 16-bit sample, so 0x3FF becomes 0xFFC0, stored high
                    // byte first.
                    const uint32_t v = ((word >> (22 - 10 * k)) & 0x3FF) << 6;
                    rgb[6 * p + 2 * size_t(k)] = uint8_t(v >> 8);
                    rgb[6 * p + 2 * size_t(k) + 1] = uint8_t(v);
                }
            }
            out.swap(rgb);
            // A code that rawInput does not know makes it choose rgb48be, the layout just built.
            rawFourcc = 0;
        }
        const std::string raw = outPath("ffdec") + ".raw";
        writeFile(raw, out.data(), out.size());
        EXPECT_GT(ffmpegPsnr("-f dnxhd -i " + dnx, rawInput(rawFourcc, 1920, 1080) + " -i " + raw), c.minimum);
        std::remove(raw.c_str());
    }
    std::remove(dnx.c_str());
}

TEST(CodecDnx, CodersAreReusedPerSettings)
{
    DnxCodec codec;
    RynDataVideoImage a, b, out;
    // Two different source images with equal settings must share one encoder; only the change of
    // raster and output code below adds a second.
    ASSERT_EQ(0, compressCard(codec, a, out, fcc("2vuy"), fcc("FKN3"), 1920, 1080, 0));
    ASSERT_EQ(0, compressCard(codec, b, out, fcc("2vuy"), fcc("FKN3"), 1920, 1080, 0));
    EXPECT_EQ(1u, codec.Loader()->EncoderCount());
    ASSERT_EQ(0, compressCard(codec, b, out, fcc("2vuy"), fcc("FKN2"), 1280, 720, 0));
    EXPECT_EQ(2u, codec.Loader()->EncoderCount());
    // A decode of the 720p frame: the row is found by raster, any output.
    RynDataVideoImage dec;
    ASSERT_EQ(0, codec.Do(&out, &dec));
    EXPECT_EQ(fcc("v210"), uint32_t(get(dec, RynDataVideoImage::kPixelFormat)));
    // The decoder is counted apart from the two encoders.
    EXPECT_EQ(1u, codec.Loader()->DecoderCount());
}

TEST(CodecDnx, MissingLibrary)
{
    ScratchFolder empty("dnx-none");
    EnvVar dir("ZAV_LIBRARY_DIR", empty.path(""));
    // The plain class is used here because the DnxCodec constructor would report the failed Open
    // as an error.
    RynCodecAvidDnx codec;
    EXPECT_EQ(7, codec.Open());
    RynDataVideoImage src, dst;
    // An instance whose Open failed can still be called and answers 3.
    EXPECT_EQ(3, compressCard(codec, src, dst, fcc("2vuy"), fcc("FKN1"), 1920, 1080, 0));
}

// Mutated frames fed to the decoder: any answer, no crash, no overrun.
TEST(CodecDnx, MutatedFramesDecodeSafely)
{
    DnxCodec codec;
    RynDataVideoImage src, dst;
    ASSERT_EQ(0, compressCard(codec, src, dst, fcc("2vuy"), fcc("FKN2"), 1280, 720, 0));
    // Frame and description are both kept as pristine copies, and each round damages fresh copies
    // of them.
    const std::vector<uint8_t> frame(pixels(dst), pixels(dst) + get(dst, RynDataVideoImage::kPixelBytes));
    const std::vector<uint8_t> desc(attachment(dst), attachment(dst) + 278);
    std::mt19937 rng(23);
    for (int i = 0; i < 40; ++i) {
        std::vector<uint8_t> f = frame, d = desc;
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            // The first 20 rounds hit only the first 64 bytes, where the header with the
            // compression id at 40 to 43 lies; later rounds hit the whole frame.
            f[rng() % (i < 20 ? 64 : f.size())] = uint8_t(rng());
            d[rng() % d.size()] = uint8_t(rng());
        }
        // Every fifth round cuts the frame to between one byte and its full length, never to
        // nothing.
        if (i % 5 == 4)
            f.resize(rng() % f.size() + 1);
        RynDataVideoImage s, t;
        s.SetType64(RynDataVideoImage::kWidth, 1280);
        s.SetType64(RynDataVideoImage::kHeight, 720);
        s.SetType64(RynDataVideoImage::kPixelFormat, fcc("AVdn"));
        s.SetType64(RynDataVideoImage::kPixelBytes, int64_t(f.size()));
        std::memcpy(pixels(s), f.data(), f.size());
        // Odd rounds attach all 278 bytes. Even rounds attach 0 to 277, so the description may end
        // inside its fixed part or inside an atom.
        s.SetType64(RynDataVideoImage::kAttachmentBytes, i % 2 ? int64_t(d.size()) : int64_t(rng() % d.size()));
        // A length of 0 leaves the source without a description, and there is nothing to copy.
        if (get(s, RynDataVideoImage::kAttachmentBytes) > 0)
            std::memcpy(attachment(s), d.data(), size_t(get(s, RynDataVideoImage::kAttachmentBytes)));
        // Every third round asks for 2vuy; the others pass 0, which leaves the choice of output to
        // the module.
        t.SetType64(RynDataVideoImage::kPixelFormat, i % 3 == 0 ? fcc("2vuy") : 0);
        const int r = codec.Do(&s, &t);
        EXPECT_TRUE(r == 0 || r == 3) << r;
    }
}

// A 3840 x 2160 frame with no target fourcc takes row 11 (v210, 1271); the
// target keeps the format and size set before a failing decode.
TEST(CodecDnx, AnyOutputPicksTheFirstDecodeRow)
{
    DnxCodec codec;
    RynDataVideoImage src, dst;
    src.SetType64(RynDataVideoImage::kWidth, 3840);
    src.SetType64(RynDataVideoImage::kHeight, 2160);
    src.SetType64(RynDataVideoImage::kPixelFormat, fcc("AVdh"));
    src.SetType64(RynDataVideoImage::kPixelBytes, 4096);
    // A constant fill is no DNxHR frame, so the row is chosen by raster and tag and the decode
    // itself then fails with 3.
    std::memset(pixels(src), 0x11, 4096);
    EXPECT_EQ(3, codec.Do(&src, &dst));
    EXPECT_EQ(fcc("v210"), uint32_t(get(dst, RynDataVideoImage::kPixelFormat)));
    EXPECT_EQ(int64_t(RynFourcc(fcc("v210")).GetLineBytes(3840)), get(dst, RynDataVideoImage::kRowBytes));
    // The target was sized before the decode, and a failure does not undo it. Callers have to go
    // by the return code, not by the presence of a sized picture.
    EXPECT_EQ(get(dst, RynDataVideoImage::kRowBytes) * 2160, get(dst, RynDataVideoImage::kPixelBytes));
}

// Two instances coding at once on two threads share the library safely.
TEST(CodecDnx, InstancesCodeConcurrently)
{
    // Each thread has its own codec and images, so only what the module shares between instances
    // is contended. Failures are counted through a pointer to a separate int for each thread,
    // which needs no lock.
    auto work = [](int* failures) {
        DnxCodec codec;
        for (int i = 0; i < 3; ++i) {
            RynDataVideoImage src, dst, back;
            if (compressCard(codec, src, dst, fcc("2vuy"), fcc("FKN2"), 1280, 720, 0) != 0)
                ++*failures;
            back.SetType64(RynDataVideoImage::kPixelFormat, fcc("2vuy"));
            // The decode also runs after a failed compress, so one bad round can add 2 to the
            // count.
            if (codec.Do(&dst, &back) != 0)
                ++*failures;
        }
    };
    int a = 0, b = 0;
    std::thread one(work, &a), two(work, &b);
    // Both joins have to come before a and b are read, and both ints outlive the threads that
    // write to them.
    one.join();
    two.join();
    EXPECT_EQ(0, a + b);
}

// v210 through the module gives ffmpeg's bytes exactly: the frame its dnxhd
// encoder makes of the same picture (read by its v210 decoder, narrowed to 8
// bits by its scaler for the 8-bit profiles), and the v210 its encoder makes
// of the decoded picture.
TEST(CodecDnx, V210CodesAsFfmpegBitForBit)
{
    ZAV_NEED_TOOLS("ffmpeg");
    DnxCodec codec;
    // The ffmpeg arguments have to lead to the same compression id as the module's row. Bit rate
    // and sample depth select it, and +ildct asks for interlaced coding to match field order 2.
    struct Case {
        uint32_t out;
        int field;
        const char* ffmpegArgs;
    } cases[] = {
        {fcc("AVdn"), 0, "-pix_fmt yuv422p10le -b:v 175M"},               // 220x, 1235
        {fcc("FKN1"), 0, "-pix_fmt yuv422p -b:v 175M"},                   // 220, 1238
        {fcc("FKN2"), 2, "-pix_fmt yuv422p -b:v 120M -flags +ildct"},     // 145 interlaced, 1242
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ffmpegArgs);
        RynDataVideoImage src, dst;
        ASSERT_EQ(0, compressCard(codec, src, dst, fcc("v210"), c.out, 1920, 1080, c.field));
        const std::string raw = outPath("exact") + ".v210", dnx = outPath("exact") + ".dnxhd",
                          back = outPath("exact-back") + ".v210";
        writeFile(raw, pixels(src), size_t(get(src, RynDataVideoImage::kPixelBytes)));
        // ffmpeg starts from the same v210 bytes the module compressed, so any difference comes
        // from the coding.
        zavtest::RunShell("ffmpeg -v error -nostdin " + rawInput(fcc("v210"), 1920, 1080) + " -i " + raw + " " +
                          c.ffmpegArgs + " -c:v dnxhd -f rawvideo -y " + dnx);
        std::ifstream in(dnx, std::ios::binary);
        const std::vector<uint8_t> theirs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Compared with == inside EXPECT_TRUE so that a mismatch prints the two sizes and not two
        // whole frames. A difference in length fails as well.
        EXPECT_TRUE(theirs == std::vector<uint8_t>(pixels(dst), pixels(dst) + get(dst, RynDataVideoImage::kPixelBytes)))
            << theirs.size() << " bytes from ffmpeg, " << get(dst, RynDataVideoImage::kPixelBytes)
            << " from the module";

        // The module decodes its own frame and ffmpeg decodes the one it made. The outputs are
        // comparable because the check above requires both frames to be equal.
        RynDataVideoImage decoded;
        decoded.SetType64(RynDataVideoImage::kPixelFormat, fcc("v210"));
        ASSERT_EQ(0, codec.Do(&dst, &decoded));
        zavtest::RunShell("ffmpeg -v error -nostdin -f dnxhd -i " + dnx + " -c:v v210 -f rawvideo -y " + back);
        std::ifstream in2(back, std::ios::binary);
        const std::vector<uint8_t> v210((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(v210 == std::vector<uint8_t>(pixels(decoded),
                                                 pixels(decoded) + get(decoded, RynDataVideoImage::kPixelBytes)))
            << v210.size() << " bytes from ffmpeg, " << get(decoded, RynDataVideoImage::kPixelBytes)
            << " from the module";
        std::remove(raw.c_str());
        std::remove(dnx.c_str());
        std::remove(back.c_str());
    }
}
