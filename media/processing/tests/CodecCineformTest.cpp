// CineForm codec module over the stand-in CineForm libraries: rows, the
// shared libraries' use counts, flags, descriptions, a frame compressed by
// the module decoded by ffmpeg and ffmpeg's CineForm decoded by the module,
// missing libraries and mutated samples.
#include "CodecCardSupport.h"

#include "LoaderTestSupport.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/RynCodecCineform.h"

#include <random>

using namespace codectest;

// Drives the CineForm module through its public calls and checks each result against ffmpeg or a
// fixed value. A drawn card goes through Do or Compress into a CFHD sample; that sample is then
// described, placed in a movie for ffmpeg, or damaged and fed back to the decoder. The use counts
// of the loaded libraries are read without an instance and shared by all instances of the process,
// so the tests depend on instances being opened, closed and destroyed in order. An instance has to
// be opened before it codes, and a target image needs its fourcc set before a compress.
TEST(CodecCineform, RowsAndSharedLibraries)
{
    {
        // The enclosing scope ends before the last count check. Nothing calls a.Close(), so the
        // final zero shows that destroying an open instance gives its use back.
        RynCodecCineform a;
        ASSERT_EQ(0, a.Open());
        RynDataCodecFeatures f;
        a.Query(&f);
        ASSERT_EQ(2, get(f, RynDataCodecFeatures::kRows));
        // Row 0 is the decode row: CFHD as input and direction 2. Row 1 is the encoder, as its
        // display name shows.
        int64_t in = 0, dir = 0;
        f.QueryType64N(RynDataCodecFeatures::kInputCode, &in, 0);
        f.QueryType64N(RynDataCodecFeatures::kDirection, &dir, 0);
        EXPECT_EQ(fcc("CFHD"), uint32_t(in));
        EXPECT_EQ(2, dir);
        RynPath name;
        f.QueryTypePathN(RynDataCodecFeatures::kDisplayName, &name, 1);
        EXPECT_TRUE(name.EqualsNarrow("Cineform Encoder"));
        {
            // A second open instance raises the count to 2 instead of loading anew, and closing it
            // must leave the use held by a in place.
            RynCodecCineform b;
            ASSERT_EQ(0, b.Open());
            EXPECT_EQ(2, RynCodecCineform::DecoderUses());
            b.Close();
        }
        EXPECT_EQ(1, RynCodecCineform::EncoderUses());
        // The other instance still codes.
        RynDataVideoImage src, dst;
        makeImage(src, fcc("2vuy"), 720, 486);
        fillCard(src);
        dst.SetType64(RynDataVideoImage::kPixelFormat, fcc("CFHD"));
        EXPECT_EQ(0, a.Do(&src, &dst));
    }
    EXPECT_EQ(0, RynCodecCineform::EncoderUses());
}

TEST(CodecCineform, EncodeFlags)
{
    // The result is a sum of bits. A nonzero first argument adds 1, and the heights 486 and 625
    // add 4 where 1080 adds nothing, so (1, 486) gives 1 + 4 = 5 and (2, 1080) gives 1.
    EXPECT_EQ(5, RynCodecCineform::EncodeFlags(1, 486));
    EXPECT_EQ(0, RynCodecCineform::EncodeFlags(0, 1080));
    EXPECT_EQ(1, RynCodecCineform::EncodeFlags(2, 1080));
    EXPECT_EQ(4, RynCodecCineform::EncodeFlags(0, 625));
}

// The done-when check, both ways with ffmpeg's cfhd.
TEST(CodecCineform, FfmpegReadsOursAndWeReadFfmpegs)
{
    RynCodecCineform codec;
    ASSERT_EQ(0, codec.Open());
    RynDataVideoImage src, dst;
    makeImage(src, fcc("2vuy"), 1920, 1080);
    fillCard(src);
    // The square pixel aspect set here is what the description check below looks for as h 1, v 1.
    src.SetTypeRect(RynDataVideoImage::kPixelAspect, RynRect(0, 0, 1, 1));
    RynDataVideoImage v210;
    makeImage(v210, fcc("v210"), 1920, 1080);
    dst.SetType64(RynDataVideoImage::kPixelFormat, fcc("CFHD"));
    EXPECT_EQ(3, codec.Compress(&v210, &dst));   // only 2vuy compresses
    ASSERT_EQ(0, codec.Do(&src, &dst));
    // 116 bytes are the 86-byte image description, a 16-byte pasp atom, a 10-byte fiel atom and 4
    // closing zero bytes.
    EXPECT_EQ(116, get(dst, RynDataVideoImage::kAttachmentBytes));
    // The decoder prints the codes with their bytes reversed, so CFHD shows up as DHFC.
    const std::string d = decodeDescription(attachment(dst), 116);
    for (const char* want : {"\"type\": \"DHFC\"", "\"vendor\": \"enic\"", "\"name\": \"GoPro-CineForm Codec\"",
                             "\"h\": 1, \"v\": 1", "\"spatial\": 1024"})
        EXPECT_NE(std::string::npos, d.find(want)) << want << "\n" << d;
    // ffmpeg's demuxer and cfhd decoder read our sample, placed in a copy
    // of a one-frame movie ffmpeg wrote.
    const std::string sample = outPath("cf") + ".cfhd", mov = outPath("cf") + ".mov", raw = outPath("cf") + ".raw";
    const std::string ours = outPath("cf-ours") + ".mov", theirs = outPath("cf-ff") + ".cfhd";
    writeFile(sample, pixels(dst), size_t(get(dst, RynDataVideoImage::kPixelBytes)));
    writeFile(raw, pixels(src), size_t(get(src, RynDataVideoImage::kPixelBytes)));
    const std::string rawIn = rawInput(fcc("2vuy"), 1920, 1080);
    // The movie made here only lends its container: the script puts our sample in place of
    // ffmpeg's own. With faststart the index is written ahead of the frame data.
    zavtest::RunShell("ffmpeg -v error -nostdin " + rawIn + " -i " + raw + " -frames:v 1 -c:v cfhd -movflags faststart -y " + mov);
    zavtest::RunShell(std::string(ZAV_PYTHON) + " " ZAV_TEST_DIR "/cfhd_into_mov.py " + mov + " " + sample + " " + ours);
    EXPECT_NE(std::string::npos, ffprobe("", ours, "stream=codec_name,width,height").find("codec_name=cfhd|width=1920|height=1080"));
    EXPECT_GT(ffmpegPsnr("-i " + ours, rawIn + " -i " + raw), 40.0);
    // The module decodes ffmpeg's own CineForm sample.
    zavtest::RunShell("ffmpeg -v error -nostdin " + rawIn + " -i " + raw + " -frames:v 1 -c:v cfhd -f rawvideo -y " + theirs);
    std::ifstream in(theirs, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Stops here if ffmpeg wrote nothing, before the bytes are used as a sample.
    ASSERT_GT(bytes.size(), 1000u);
    RynDataVideoImage cs, ct;
    cs.SetType64(RynDataVideoImage::kWidth, 1280);   // the sample's own raster wins inside the hook
    cs.SetType64(RynDataVideoImage::kHeight, 720);
    cs.SetType64(RynDataVideoImage::kPixelFormat, fcc("CFHD"));
    // The size has to be set before the memcpy, as nothing else here gives the pixel buffer its
    // length.
    cs.SetType64(RynDataVideoImage::kPixelBytes, int64_t(bytes.size()));
    std::memcpy(pixels(cs), bytes.data(), bytes.size());
    // Decompress is called directly, without Do, so the raster found in the sample (1920 x 1080)
    // shows in the target and not the 1280 x 720 declared above.
    ASSERT_EQ(0, codec.Decompress(&cs, &ct));
    EXPECT_EQ(1920, get(ct, RynDataVideoImage::kWidth));
    EXPECT_EQ(1080, get(ct, RynDataVideoImage::kHeight));
    // Two bytes a pixel, 1920 * 2 = 3840, so the target is 2vuy although no format was asked for,
    // and rawIn can read it back.
    EXPECT_EQ(3840, get(ct, RynDataVideoImage::kRowBytes));
    const std::string back = outPath("cf-back") + ".raw";
    writeFile(back, pixels(ct), size_t(get(ct, RynDataVideoImage::kPixelBytes)));
    EXPECT_GT(ffmpegPsnr(rawIn + " -i " + back, rawIn + " -i " + raw), 40.0);
    // Through the base, the source's raster is copied over the sample's.
    ASSERT_EQ(0, codec.Do(&cs, &ct));
    EXPECT_EQ(1280, get(ct, RynDataVideoImage::kWidth));
    std::remove(back.c_str());
    std::remove(theirs.c_str());
    std::remove(ours.c_str());
    std::remove(mov.c_str());
    std::remove(sample.c_str());
    std::remove(raw.c_str());
}

TEST(CodecCineform, MutatedSamplesDecodeSafely)
{
    RynCodecCineform codec;
    ASSERT_EQ(0, codec.Open());
    RynDataVideoImage src, dst;
    makeImage(src, fcc("2vuy"), 720, 486);
    fillCard(src);
    dst.SetType64(RynDataVideoImage::kPixelFormat, fcc("CFHD"));
    ASSERT_EQ(0, codec.Do(&src, &dst));
    const std::vector<uint8_t> sample(pixels(dst), pixels(dst) + get(dst, RynDataVideoImage::kPixelBytes));
    // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    std::mt19937 rng(11);
    for (int i = 0; i < 30; ++i) {
        std::vector<uint8_t> f = sample;
        // Between one and ten bytes are overwritten. The first 15 rounds aim at the first 256
        // bytes, the later ones at the whole sample.
        for (int e = 0; e < 1 + int(rng() % 10); ++e)
            f[rng() % (i < 15 ? std::min<size_t>(256, f.size()) : f.size())] = uint8_t(rng());
        // Every fourth round also cuts the sample. The + 1 keeps at least one byte, so no round
        // feeds an empty sample.
        if (i % 4 == 3)
            f.resize(rng() % f.size() + 1);
        RynDataVideoImage s, t;
        s.SetType64(RynDataVideoImage::kWidth, 720);
        s.SetType64(RynDataVideoImage::kHeight, 486);
        s.SetType64(RynDataVideoImage::kPixelFormat, fcc("CFHD"));
        s.SetType64(RynDataVideoImage::kPixelBytes, int64_t(f.size()));
        std::memcpy(pixels(s), f.data(), f.size());
        // Damage may go unnoticed (0) or be refused (12); any other code fails the test.
        const int r = codec.Do(&s, &t);
        EXPECT_TRUE(r == 0 || r == 12) << r;
    }
}

TEST(CodecCineform, MissingLibraries)
{
    // The folder is declared before the variable that points to it, so it is destroyed after it.
    ScratchFolder none("cf-none");
    EnvVar env("ZAV_LIBRARY_DIR", none.path(""));
    // Earlier tests of this process may have found the libraries: the
    // available flags then stay set, as they do for the whole process.
    RynCodecCineform codec;
    const int r = codec.Open();
    RynDataCodecFeatures f;
    codec.Query(&f);
    // Both outcomes are accepted but must agree with the rows: code 3 goes with no rows, any other
    // code with both.
    EXPECT_TRUE(r == 3 ? get(f, RynDataCodecFeatures::kRows) == 0 : get(f, RynDataCodecFeatures::kRows) == 2);
    RynDataVideoImage src, dst;
    makeImage(src, fcc("2vuy"), 720, 486);
    dst.SetType64(RynDataVideoImage::kPixelFormat, fcc("CFHD"));
    EXPECT_EQ(12, codec.Do(&src, &dst));   // the encoder loader holds no library
}
