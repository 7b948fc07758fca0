// Fuzz-style tests of every still reader: bounded random mutations and cuts
// of a valid file of each kind (ours, and other writers' compressed forms)
// must give an answer, never a fault, hang or runaway allocation (the
// sanitizers watch). Some mutated files must still open, or the mutations
// would test nothing but the magic check.
#include "StillTestSupport.h"
#include "base/common/ZAVTimeBase.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/formats/stills/RynFileBmp.h"
#include "media/formats/stills/RynFileCin.h"
#include "media/formats/stills/RynFileDng.h"
#include "media/formats/stills/RynFileLibTiff.h"
#include "media/formats/stills/RynFileTga.h"

#include <gtest/gtest.h>

namespace {

using stilltest::ReadWith;
using stilltest::WriteWith;

// GoogleTest builds a new fixture, and so a new tmp, for each test. Seed names therefore need to
// differ only within one test.
class StillFuzzTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return tmp.path + "/" + name; }

    // T is the reader under test. Its ASSERTs return from Fuzz alone, not from the calling test,
    // so a seed that fails here does not stop the passes after it.
    template <class T>
    void Fuzz(const std::string& seedPath, size_t headerBytes, uint32_t seedValue)
    {
        SCOPED_TRACE(seedPath);
        const std::string seed = fmttest::ReadAll(seedPath);
        ASSERT_FALSE(seed.empty());
        RynDataVideoImage check;
        // The untouched seed must read with 0 first, so that a later failure can be put down to
        // the mutation.
        ASSERT_EQ(ReadWith<T>(seedPath, &check), 0);
        const int opened = stilltest::MutateAndOpen(seed, P("mutated"), headerBytes, 300, seedValue, [](const std::string& path) {
            RynDataVideoImage image;
            const int s = ReadWith<T>(path, &image);
            // Statuses 1, 2, 8 or 100, for example, fail here. EXPECT is used because a fatal
            // ASSERT does not compile in a lambda that returns a value; the remaining mutations
            // still run.
            EXPECT_TRUE(s == 0 || (s >= 3 && s <= 7) || (s >= 103 && s <= 107)) << s;
            // Statuses from 100 up count as opened along with 0: 105 passes the check and counts,
            // while 5 passes it but does not.
            return s == 0 || s >= 100;
        });
        EXPECT_GT(opened, 0);
    }

    fmttest::TempFolder tmp;
};

// The identity order is used even for codes such as BGRA, because these tests compare statuses and
// never pixel values. The last argument is bytes per pixel and must suit the code: 4, or 3 for
// 24BG.
void Pattern(RynDataVideoImage& image, uint32_t code, int w, int h, int bytes)
{
    const int order[4] = {0, 1, 2, 3};
    stilltest::FillPattern(image, code, w, h, order, bytes);
}

TEST_F(StillFuzzTest, Cineon)
{
    RynDataVideoImage image;
    Pattern(image, RynFourcc::Code("R10k"), 12, 6, 4);
    ASSERT_EQ(WriteWith<RynFileCin>(P("seed.cin"), &image), 0);
    Fuzz<RynFileCin>(P("seed.cin"), 2048, 110);
}

TEST_F(StillFuzzTest, Targa)
{
    RynDataVideoImage image;
    Pattern(image, RynFourcc::Code("BGRA"), 12, 6, 4);
    ASSERT_EQ(WriteWith<RynFileTga>(P("seed.tga"), &image), 0);
    Fuzz<RynFileTga>(P("seed.tga"), 18, 111);
    int status = 0;
    zavtest::RunShell("convert -size 12x6 gradient:red-blue -compress RLE '" + P("rle.tga") + "'", &status);
    ASSERT_EQ(status, 0);
    // 64 reaches beyond Targa's fixed 18-byte header, into the bytes that follow it.
    Fuzz<RynFileTga>(P("rle.tga"), 64, 1111);
}

TEST_F(StillFuzzTest, Bitmap)
{
    RynDataVideoImage image;
    // Seven pixels of 3 bytes make 21, which a bitmap row pads to 24, so the seed has padding in
    // each row.
    Pattern(image, RynFourcc::Code("24BG"), 7, 5, 3);
    ASSERT_EQ(WriteWith<RynFileBmp>(P("seed.bmp"), &image), 0);
    // This pass stands before the tool check, so it runs whether or not convert is installed.
    Fuzz<RynFileBmp>(P("seed.bmp"), 54, 112);
    // ImageMagick's 32-bit bitmap: a version 5 header with bit-field masks.
    ZAV_NEED_TOOLS("convert");
    int status = 0;
    zavtest::RunShell("convert -size 7x5 gradient:red-blue -alpha set -channel A -fx 'i/w' +channel '" +
                          P("masks.bmp") + "' 2>&1",
                      &status);
    ASSERT_EQ(status, 0);
    // 138 is the 14-byte file header plus the 124 bytes of a version 5 header.
    Fuzz<RynFileBmp>(P("masks.bmp"), 138, 1112);
}

TEST_F(StillFuzzTest, Tiff)
{
    RynDataVideoImage image;
    Pattern(image, RynFourcc::Code("RGBA"), 12, 6, 4);
    ASSERT_EQ(WriteWith<RynFileLibTiff>(P("seed.tif"), &image), 0);
    // Our writer puts the directory last: mutate it more often.
    Fuzz<RynFileLibTiff>(P("seed.tif"), 8, 113);
    int status = 0;
    const std::string out = stilltest::Python(
        "from PIL import Image\nim = Image.linear_gradient('L').resize((24, 12)).convert('RGB')\nim.save('" +
            P("lzw.tif") + "', compression='tiff_lzw')\n",
        &status);
    ASSERT_EQ(status, 0) << out;
    Fuzz<RynFileLibTiff>(P("lzw.tif"), 256, 1113);
    // The same gradient with a fourth sample, alpha 255 throughout, so LZW is fuzzed with both
    // three and four samples a pixel.
    const std::string rgba = stilltest::Python(
        "from PIL import Image\nim = Image.linear_gradient('L').resize((24, 12)).convert('RGBA')\nim.save('" +
            P("rgba.tif") + "', compression='tiff_lzw')\n",
        &status);
    ASSERT_EQ(status, 0) << rgba;
    Fuzz<RynFileLibTiff>(P("rgba.tif"), 256, 2113);
    // Unassociated alpha in tiles: the stored-samples tile reader.
    const std::string tiled = stilltest::Python(
        "import numpy as np, tifffile\na = (np.arange(20 * 24 * 4) % 251).astype(np.uint8).reshape(20, 24, 4)\n"
        "tifffile.imwrite('" + P("tiled.tif") + "', a, photometric='rgb', extrasamples=[2], tile=(16, 16))\n",
        &status);
    ASSERT_EQ(status, 0) << tiled;
    // 24 columns by 20 rows in 16 by 16 tiles make a 2 by 2 grid. The right tiles hold only 8
    // picture columns and the lower ones 4 rows, so partly filled tiles are read too.
    Fuzz<RynFileLibTiff>(P("tiled.tif"), 512, 3113);
    // Unassociated alpha in 16-bit samples and in planes: the stored-samples
    // strip and tile readers.
    ZAV_NEED_TOOLS("convert", "oiiotool");
    zavtest::RunShell("convert -size 24x12 gradient:red-blue -alpha set -channel A -fx 'i/w' +channel "
                      "-define tiff:alpha=unassociated -interlace plane -depth 16 '" + P("planes16.tif") + "' 2>&1",
                      &status);
    ASSERT_EQ(status, 0);
    Fuzz<RynFileLibTiff>(P("planes16.tif"), 512, 4113);
    // The input is the 16-bit seed itself, still intact because Fuzz puts its mutations in a
    // separate file. Without --no-autopremult the colours would be multiplied by alpha on reading.
    zavtest::RunShell("oiiotool --no-autopremult '" + P("planes16.tif") +
                          "' -d uint8 --planarconfig separate --tile 16 16 -o '" + P("planes8_tiled.tif") + "' 2>&1",
                      &status);
    ASSERT_EQ(status, 0);
    Fuzz<RynFileLibTiff>(P("planes8_tiled.tif"), 512, 5113);
}

TEST_F(StillFuzzTest, Dng)
{
    RynDataVideoImage image;
    image.SetType64(RynDataVideoImage::kWidth, 4);
    image.SetType64(RynDataVideoImage::kHeight, 2);
    image.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("C025"));
    // This comes to 40, the same count the memset below fills; change the two together.
    image.SetType64(RynDataVideoImage::kPixelBytes, 8 * 4 * 10 / 8);
    image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, ZAVTimeBase(25, 1));
    std::memset(stilltest::Pixels(image), 0x3C, 40);
    ASSERT_EQ(WriteWith<RynFileDng>(P("seed.dng"), &image), 0);
    Fuzz<RynFileDng>(P("seed.dng"), 680, 114);
    // 16-bit samples, laid out as other writers do.
    int status = 0;
    const std::string made = stilltest::Python(stilltest::SixteenBitDngProgram(P("sixteen.dng")), &status);
    ASSERT_EQ(status, 0) << made;
    Fuzz<RynFileDng>(P("sixteen.dng"), 256, 1114);
}

} // namespace
