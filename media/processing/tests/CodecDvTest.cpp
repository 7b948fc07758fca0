// DV codec module over the stand-in DV libraries: the format table and its
// rows, descriptions, every encode family written to a .dv file that ffprobe
// recognises and ffmpeg decodes, decoding of ffmpeg's DV, a missing library
// and mutated frames.
#include "CodecCardSupport.h"

#include "LoaderTestSupport.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/DynlibMainConcept.h"
#include "media/processing/codecs/RynCodecMainConcept.h"
#include "media/processing/codecs/RynPack.h"

#include <random>

using namespace codectest;

namespace {

// Checks the DV module by sending drawn cards and ffmpeg's own DV frames through it and comparing
// rows, sizes, descriptions and pictures with fixed values or with ffmpeg. Most tests use this
// helper, which opens the module as it is constructed and records a failure if that does not
// return 0. Tests with a reduced library folder use the plain class or the codec collection
// instead, since they set the folder first and check the result of Open themselves. A source needs
// its raster, fourcc and pixels before Do; a target may leave its fourcc unset when decoding.
struct DvCodec : RynCodecMainConcept {
    DvCodec() { EXPECT_EQ(0, Open()); }
};

} // namespace

TEST(CodecDv, OpenPublishesDecodeRowsThenEncodeRows)
{
    DvCodec codec;
    RynDataCodecFeatures f;
    codec.Query(&f);
    // 15 decode rows at 0 to 14 and 8 encode rows at 15 to 22. The indexes used below depend on
    // this order.
    ASSERT_EQ(23, get(f, RynDataCodecFeatures::kRows));
    int64_t dir = 0, w = 0, dh = 0;
    f.QueryType64N(RynDataCodecFeatures::kDirection, &dir, 14);
    EXPECT_EQ(2, dir);   // 15 decode rows first
    f.QueryType64N(RynDataCodecFeatures::kDirection, &dir, 15);
    EXPECT_EQ(1, dir);
    f.QueryType64N(RynDataCodecFeatures::kMaxWidth, &w, 15);
    f.QueryType64N(RynDataCodecFeatures::kDisplayHeight, &dh, 15);
    EXPECT_EQ(720, w);
    EXPECT_EQ(486, dh);   // NTSC display height
    RynPath name, text;
    f.QueryTypePathN(RynDataCodecFeatures::kDisplayName, &name, 22);
    EXPECT_TRUE(name.EqualsNarrow("MC DVCPRO HD 720p60"));
    f.QueryTypePathN(RynDataCodecFeatures::kText, &text, 0);
    EXPECT_TRUE(text.EqualsNarrow("MainConcept Codec found"));
}

TEST(CodecDv, CompressionRowChoice)
{
    DvCodec codec;
    RynDataVideoImage src, dst;
    makeImage(src, fcc("2vuy"), 1920, 1080);
    dst.SetType64(RynDataVideoImage::kPixelFormat, fcc("dvh5"));
    EXPECT_EQ(3, codec.Do(&src, &dst));   // only 1440 x 1080 encodes to dvh5
    makeImage(src, fcc("2vuy"), 1440, 1080);
    // Field mode 2 is expected in the description as count 2, detail 9.
    src.SetType64(RynDataVideoImage::kFieldMode, 2);
    // 1440 stored pixels at 4:3 show as 1440 * 4 / 3 = 1920. The aspect appears in the description
    // as h 4, v 3.
    src.SetTypeRect(RynDataVideoImage::kPixelAspect, RynRect(0, 0, 4, 3));
    fillCard(src);
    ASSERT_EQ(0, codec.Do(&src, &dst));
    EXPECT_EQ(576000, get(dst, RynDataVideoImage::kPixelBytes));   // one 1080i50 frame
    // 86 bytes of fixed description, 16 of pasp, 10 of fiel and 4 closing zeros make 116.
    EXPECT_EQ(116, get(dst, RynDataVideoImage::kAttachmentBytes));
    const std::string d = decodeDescription(attachment(dst), 116);
    for (const char* want : {"\"type\": \"5hvd\"", "\"vendor\": \"lppa\"", "\"name\": \"MC DVCPRO HD 1080i50\"",
                             "\"width\": 1440, \"height\": 1080", "\"h\": 4, \"v\": 3", "\"count\": 2, \"detail\": 9",
                             "\"spatial\": 1024", "\"tail\": \"00000000\""})
        EXPECT_NE(std::string::npos, d.find(want)) << want << "\n" << d;
}

// The done-when check: each encode family written to a .dv file that
// ffprobe reads with the right raster and rate and ffmpeg decodes above 35 dB.
TEST(CodecDv, EveryFamilyReadByFfmpeg)
{
    DvCodec codec;
    // Walks the module's own table, so a new encode row is tested without a change here, provided
    // the rate rule below also fits it.
    for (const RynCodecMainConcept::Format& f : RynCodecMainConcept::kFormats) {
        if (!f.encode)
            continue;
        SCOPED_TRACE(f.name);
        RynDataVideoImage src, dst;
        makeImage(src, fcc("2vuy"), f.width, f.height);
        fillCard(src);
        dst.SetType64(RynDataVideoImage::kPixelFormat, f.output);
        const std::string dv = outPath("fam") + ".dv", raw = outPath("fam") + ".raw";
        std::ofstream out(dv, std::ios::binary);
        // Three frames give ffprobe something to count. They show the same picture and differ in
        // frame number, so one raw frame serves as the reference for all of them.
        for (int frame = 0; frame < 3; ++frame) {
            src.SetType64(RynDataVideoImage::kFrameNumber, frame);
            ASSERT_EQ(0, codec.Do(&src, &dst));
            EXPECT_EQ(frame, get(dst, RynDataVideoImage::kFrameNumber));
            out.write(reinterpret_cast<const char*>(pixels(dst)),
                      std::streamsize(get(dst, RynDataVideoImage::kPixelBytes)));
        }
        // Closed by hand so that all bytes are on disk before ffprobe and ffmpeg open the file.
        out.close();
        writeFile(raw, pixels(src), size_t(get(src, RynDataVideoImage::kPixelBytes)));
        // 576 lines mean a 50 Hz row, but 720 and 1080 lines occur at both rates, so encoder
        // format 0x442 marks the other 50 Hz case. A 576-line row expects 25/1; a 720-line row
        // without that format expects 60000/1001.
        const bool fifty = f.height == 576 || f.encoderFormat == 0x442;
        const char* rate = f.height == 720 ? (fifty ? "50/1" : "60000/1001") : (fifty ? "25/1" : "30000/1001");
        // With -count_frames ffprobe reads the whole stream, so nb_read_frames=3 shows that each
        // written frame was recognised.
        EXPECT_EQ("width=" + std::to_string(f.width) + "|height=" + std::to_string(f.height) +
                      "|r_frame_rate=" + rate + "|nb_read_frames=3\n",
                  ffprobe("-count_frames", dv, "stream=width,height,r_frame_rate,nb_read_frames"));
        EXPECT_GT(ffmpegPsnr("-i " + dv, rawInput(fcc("2vuy"), f.width, f.height) + " -i " + raw), 35.0);
        std::remove(dv.c_str());
        std::remove(raw.c_str());
    }
}

TEST(CodecDv, DecodesFfmpegDv)
{
    DvCodec codec;
    const std::string dv = outPath("ffdv") + ".dv";
    zavtest::RunShell("ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=720x576:rate=25 -frames:v 1 -pix_fmt yuv420p "
                      "-c:v dvvideo -f rawvideo -y " + dv);
    std::ifstream in(dv, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A 25 Mbit PAL frame is 12 sequences of 150 blocks of 80 bytes, 144000 in all. The check also
    // stops the test if ffmpeg wrote nothing.
    ASSERT_EQ(144000u, bytes.size());
    RynDataVideoImage src, dst;
    src.SetType64(RynDataVideoImage::kWidth, 720);
    src.SetType64(RynDataVideoImage::kHeight, 576);
    src.SetType64(RynDataVideoImage::kPixelFormat, fcc("dvsd"));
    src.SetType64(RynDataVideoImage::kPixelBytes, int64_t(bytes.size()));
    std::memcpy(pixels(src), bytes.data(), bytes.size());
    // The target names no fourcc, and the module answers with 2vuy at 720 * 2 = 1440 bytes a row.
    ASSERT_EQ(0, codec.Do(&src, &dst));
    EXPECT_EQ(fcc("2vuy"), uint32_t(get(dst, RynDataVideoImage::kPixelFormat)));
    EXPECT_EQ(1440, get(dst, RynDataVideoImage::kRowBytes));
    const std::string raw = outPath("ffdv") + ".raw";
    writeFile(raw, pixels(dst), size_t(get(dst, RynDataVideoImage::kPixelBytes)));
    // Both sides decode the same DV frame, so this measures the difference between the two
    // decoders and not the loss of DV coding.
    EXPECT_GT(ffmpegPsnr("-f dv -i " + dv, rawInput(fcc("2vuy"), 720, 576) + " -i " + raw), 40.0);
    std::remove(raw.c_str());
    std::remove(dv.c_str());
}

TEST(CodecDv, OnlyTheDecoderOrNothing)
{
    ScratchFolder dir("dv-dec");
    // Only the decoder library is put in the folder, so the module can decode but has nothing to
    // encode with.
    dir.copy(std::string(ZAV_BINARY_DIR) + "/media/processing/libmc_dec_dv100_64.so", "libmc_dec_dv100_64.so");
    {
        EnvVar env("ZAV_LIBRARY_DIR", dir.path(""));
        RynCodecMainConcept codec;
        // One of the two libraries is enough for Open to succeed. The 8 encode rows are then left
        // out, and a compress request answers 3.
        ASSERT_EQ(0, codec.Open());
        RynDataCodecFeatures f;
        codec.Query(&f);
        EXPECT_EQ(15, get(f, RynDataCodecFeatures::kRows));
        RynDataVideoImage src, dst;
        makeImage(src, fcc("2vuy"), 720, 576);
        dst.SetType64(RynDataVideoImage::kPixelFormat, fcc("dvcp"));
        EXPECT_EQ(3, codec.Do(&src, &dst));
    }
    ScratchFolder none("dv-none");
    EnvVar env("ZAV_LIBRARY_DIR", none.path(""));
    RynCodecMainConcept codec;
    // With neither library Open answers 3, and no encoder is held.
    EXPECT_EQ(3, codec.Open());
    EXPECT_EQ(nullptr, codec.Encoder());
}

TEST(CodecDv, MutatedFramesDecodeSafely)
{
    DvCodec codec;
    RynDataVideoImage src, dst;
    makeImage(src, fcc("2vuy"), 720, 480);
    fillCard(src);
    dst.SetType64(RynDataVideoImage::kPixelFormat, fcc("dvc "));
    ASSERT_EQ(0, codec.Do(&src, &dst));
    const std::vector<uint8_t> frame(pixels(dst), pixels(dst) + get(dst, RynDataVideoImage::kPixelBytes));
    std::mt19937 rng(5);
    for (int i = 0; i < 30; ++i) {
        std::vector<uint8_t> f = frame;
        // One to twenty bytes are overwritten, in the first 480 bytes for the first ten rounds and
        // anywhere in the frame after that.
        for (int e = 0; e < 1 + int(rng() % 20); ++e)
            f[rng() % (i < 10 ? 480 : f.size())] = uint8_t(rng());
        // Every fourth round cuts the frame, keeping at least one byte.
        if (i % 4 == 3)
            f.resize(rng() % f.size() + 1);
        RynDataVideoImage s, t;
        // Rasters that disagree with the frame are scaled, never overrun.
        s.SetType64(RynDataVideoImage::kWidth, i % 3 == 0 ? 1920 : 720);
        s.SetType64(RynDataVideoImage::kHeight, i % 3 == 0 ? 1080 : 480);
        // The frame was compressed as "dvc " but is offered as dvsd, so the decode also has to
        // accept this code.
        s.SetType64(RynDataVideoImage::kPixelFormat, fcc("dvsd"));
        s.SetType64(RynDataVideoImage::kPixelBytes, int64_t(f.size()));
        std::memcpy(pixels(s), f.data(), f.size());
        const int r = codec.Do(&s, &t);
        EXPECT_TRUE(r == 0 || r == 3) << r;
    }
}

// With the other codec libraries removed, the collection keeps the DV codec
// and codes through it; requests for the missing codecs answer 3.
TEST(CodecPackLibraries, KeepsWorkingWithTheCodecsThatRemain)
{
    ScratchFolder dir("pack-dv");
    for (const char* lib : {"libmc_dec_dv100_64.so", "libmc_enc_dv100_64.so"})
        dir.copy(std::string(ZAV_BINARY_DIR) + "/media/processing/" + lib, lib);
    // The folder has to be in place before pack.Open() looks for the libraries.
    EnvVar env("ZAV_LIBRARY_DIR", dir.path(""));
    RynPack pack;
    ASSERT_EQ(0, pack.Open());
    RynDataCodecFeatures f;
    pack.Query(&f);
    const int64_t rows = get(f, RynDataCodecFeatures::kRows);
    // A lower bound, because the DV module alone gives 23 rows and the other families allowed
    // below may add more.
    ASSERT_GE(rows, 23);
    for (int64_t r = 0; r < rows; ++r) {
        RynPath family;
        f.QueryTypePathN(RynDataCodecFeatures::kFamily, &family, unsigned(r));
        // The CineForm rows stay published for the whole process once its
        // libraries were seen by an earlier test of this program.
        EXPECT_TRUE(family.EqualsNarrow("mainconcept") || family.EqualsNarrow("cineform") ||
                    family.EqualsNarrow("avi"));
    }
    RynDataVideoImage src, dst;
    makeImage(src, fcc("2vuy"), 720, 576);
    fillCard(src);
    dst.SetType64(RynDataVideoImage::kPixelFormat, fcc("dvcp"));
    EXPECT_EQ(0, pack.Do(&src, &dst));
    EXPECT_EQ(144000, get(dst, RynDataVideoImage::kPixelBytes));
    RynDataVideoImage back;
    // The compressed target of the first call is the source of the second, so the collection must
    // find the decoder from the tag and raster it wrote itself.
    EXPECT_EQ(0, pack.Do(&dst, &back));
    EXPECT_EQ(fcc("2vuy"), uint32_t(get(back, RynDataVideoImage::kPixelFormat)));
    RynDataVideoImage hd;
    makeImage(hd, fcc("v210"), 1920, 1080);
    // This code belongs to the DNx module, whose library is not in the folder. The image is left
    // undrawn, as the request is expected to be refused.
    dst.SetType64(RynDataVideoImage::kPixelFormat, fcc("FKN1"));
    EXPECT_EQ(3, pack.Do(&hd, &dst));
}
