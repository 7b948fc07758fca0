// TIFF files checked against libtiff's tools, ImageMagick and tifffile: ours
// pass tiffinfo with RGB and unassociated alpha, show their colours in
// ImageMagick and their stored samples in tifffile; we read what PIL,
// tifffile, ImageMagick and tiffcp write (8 and 16 bits, RGB and RGBA, strips
// and deflate tiles, LZW, deflate and PackBits, four orientations) to the
// expected raster, and unassociated alpha in planes and in 16-bit samples
// from ImageMagick and oiiotool as ImageMagick decodes it.
#include "StillTestSupport.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynPath.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynMetadata.h"
#include "media/formats/stills/RynFileLibTiff.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using stilltest::ReadWith;
using stilltest::Sample;
using stilltest::WriteWith;

// Tests the TIFF reader and writer in both directions, with other programs as judges. Known sample
// patterns are written by our module and inspected by outside tools, and files made by other
// writers are read by our module and compared byte by byte with a raster those tools supply.
// Throughout, rows stay in stored order and a flag tells whether they run bottom to top, so a
// comparison with a picture as shown has to turn the rows over, while one with stored samples must
// not. The remaining tests fix the answers for damaged files and the library credits.
const int kRgba[4] = {0, 1, 2, 3};
// In a BGRA pixel red, green, blue and alpha sit at bytes 2, 1, 0 and 3. Swapping red and blue
// twice changes nothing, so the table serves equally from sample to byte and from byte to sample.
const int kBgra[4] = {2, 1, 0, 3};

// A new folder comes with each test, so names such as out.tif can be used again. Within one test
// the cases overwrite each other's files, so each case must finish its checks before the next one
// writes.
class TiffTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return tmp.path + "/" + name; }
    fmttest::TempFolder tmp;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(TiffTest, WrittenFilesPassTiffinfoAndShowTheirColours)
{
    // With an odd width a row is 52 bytes and the image 13 * 5 * 4 = 260, which makes a row length
    // rounded up to some larger unit show at once.
    const int w = 13, h = 5;
    // The cases differ in what the writer has to do with memory: hand the rows on, drop the
    // padding, reorder the samples, or deal with a buffer that is longer than the picture.
    struct Case {
        const char* what;
        uint32_t code;
        const int* order;
        int pad;
        int extra;   // bytes past the image in the buffer
        bool bottomUp;
    } cases[] = {
        {"RGBA as it stands", RynFourcc::Code("RGBA"), kRgba, 0, 0, false},
        {"RGBA with padded rows, bottom-up", RynFourcc::Code("RGBA"), kRgba, 12, 0, true},
        {"BGRA", RynFourcc::Code("BGRA"), kBgra, 0, 0, false},
        {"RGBA with a larger buffer", RynFourcc::Code("RGBA"), kRgba, 0, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RynDataVideoImage image;
        stilltest::FillPattern(image, c.code, w, h, c.order, 4, c.pad, c.bottomUp);
        if (c.extra) {
            // Growing the buffer does not keep its bytes: fill it again.
            const std::string bytes(reinterpret_cast<char*>(stilltest::Pixels(image)),
                                    size_t(image.Get64(RynDataVideoImage::kPixelBytes)));
            // The bytes were copied out beforehand because this call may give a new buffer. Only
            // the picture is put back; the 64 bytes after it keep whatever they hold, so no check
            // looks at their values.
            image.SetType64(RynDataVideoImage::kPixelBytes, image.Get64(RynDataVideoImage::kPixelBytes) + c.extra);
            std::memcpy(stilltest::Pixels(image), bytes.data(), bytes.size());
        }
        RynDataMedia media;
        RynMetadata texts;
        // Field 1 is the text that must appear as the Artist tag in tiffinfo's output.
        texts.SetField("A. Author", 1);
        media.SetTypeMetadata(RynDataMedia::kMetadata, &texts);
        ASSERT_EQ(WriteWith<RynFileLibTiff>(P("out.tif"), &image, &media), 0);

        int status = 0;
        // The error stream is joined to the output, so that a complaint from libtiff lands in the
        // text and the search for Warning and Error below can see it.
        const std::string info = zavtest::RunShell("tiffinfo -s '" + P("out.tif") + "' 2>&1", &status);
        ASSERT_EQ(status, 0) << info;
        EXPECT_TRUE(Has(info, "Image Width: 13 Image Length: 5")) << info;
        EXPECT_TRUE(Has(info, "Bits/Sample: 8")) << info;
        EXPECT_TRUE(Has(info, "Samples/Pixel: 4")) << info;
        EXPECT_TRUE(Has(info, "Photometric Interpretation: RGB color")) << info;
        EXPECT_TRUE(Has(info, "Extra Samples: 1<unassoc-alpha>")) << info;
        EXPECT_TRUE(Has(info, "Resolution: 150, 150 pixels/inch")) << info;
        // As many rows per strip as the picture has, that is 5, so all pixels lie in one strip.
        EXPECT_TRUE(Has(info, "Rows/Strip: 5")) << info;
        EXPECT_TRUE(Has(info, "Compression Scheme: None")) << info;
        EXPECT_TRUE(Has(info, "Artist: A. Author")) << info;
        EXPECT_TRUE(Has(info, c.bottomUp ? "Orientation: row 0 bottom, col 0 lhs" : "Orientation: row 0 top, col 0 lhs"))
            << info;
        EXPECT_TRUE(Has(info, "1 Strips:")) << info;
        EXPECT_FALSE(Has(info, "Warning") || Has(info, "Error")) << info;
        // tiffinfo lists a strip as offset and byte count. Padded rows still give 260, so the
        // padding was dropped, while the larger buffer gives 260 + 64 = 324: its extra bytes go
        // into the strip.
        EXPECT_TRUE(Has(info, "0: [") && Has(info, " " + std::to_string(w * h * 4 + c.extra) + "]")) << info;

        // ImageMagick shows the picture the right way up, alpha and all.
        zavtest::RunShell("convert '" + P("out.tif") + "' -auto-orient -depth 8 'rgba:" + P("im.raw") + "' 2>&1", &status);
        ASSERT_EQ(status, 0);
        const std::string im = fmttest::ReadAll(P("im.raw"));
        ASSERT_EQ(im.size(), size_t(w) * h * 4);
        // ImageMagick has applied the orientation by now, so for a bottom-up case row 0 as shown
        // is row 4 in memory, h - 1 - y with h = 5.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int s = 0; s < 4; ++s)
                    ASSERT_EQ(uint8_t(im[(size_t(y) * w + x) * 4 + s]), Sample(x, c.bottomUp ? h - 1 - y : y, s))
                        << x << "," << y << "," << s;
        // tifffile finds the samples stored in R, G, B, A order, in memory row order.
        const std::string stored = stilltest::Python(
            "import tifffile\nprint(tifffile.imread('" + P("out.tif") + "').tobytes().hex())\n", &status);
        ASSERT_EQ(status, 0) << stored;
        // Two hex digits for each of the 260 bytes and the newline from print make 521 characters.
        // The check also keeps the substr calls below within the text.
        ASSERT_EQ(stored.size(), size_t(w) * h * 8 + 1) << stored;
        // No row is turned over here, since the samples are compared as they lie in the file.
        // Sample 2 of pixel (1, 0) is byte 6, so its digits start at character 12.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int s = 0; s < 4; ++s)
                    ASSERT_EQ(std::stoi(stored.substr(((size_t(y) * w + x) * 4 + s) * 2, 2), nullptr, 16), Sample(x, y, s));

        // Back through our reader: the rows as stored, the bottom-to-top
        // flag from the orientation, and the samples exactly as stored
        // (unassociated alpha leaves the colours as they are).
        RynDataVideoImage back;
        // Set before reading to show that the reader leaves the caller's frame number in place.
        back.SetType64(RynDataVideoImage::kFrameNumber, 3);
        RynDataMedia m;
        ASSERT_EQ(ReadWith<RynFileLibTiff>(P("out.tif"), &back, &m), 0);
        // The BGRA case comes back as RGBA too: the file stores the samples in R, G, B, A order
        // and keeps no trace of the order they had in memory.
        EXPECT_EQ(back.Get64(RynDataVideoImage::kPixelFormat), int64_t(RynFourcc::Code("RGBA")));
        EXPECT_EQ(back.Get64(RynDataVideoImage::kFrameNumber), 3);
        EXPECT_EQ(back.Get64(RynDataVideoImage::kBottomUp), c.bottomUp ? 1 : 0);
        ASSERT_EQ(back.Get64(RynDataVideoImage::kRowBytes), w * 4);
        // The rows are compared in memory order even for the bottom-up case, because the reader
        // reports that case through the flag and does not turn the rows over.
        const uint8_t* p = stilltest::Pixels(back);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                for (int s = 0; s < 4; ++s)
                    ASSERT_EQ(p[(y * w + x) * 4 + s], Sample(x, y, s)) << x << "," << y << "," << s;
            }
    }
}

TEST_F(TiffTest, ReadsFilesOfOtherWritersToTheExpectedRaster)
{
    // Each fixture with the raster libtiff's RGBA reader must deliver in the
    // row order its orientation names: 16-bit samples become (v + 128) / 257,
    // alpha, associated or not, comes back as stored, orientation 3 mirrors rows.
    const std::string program = R"(import numpy as np, tifffile, subprocess, sys
from PIL import Image
out = sys.argv[1] if len(sys.argv) > 1 else ')" + tmp.path + R"('
w, h = 40, 20
y, x = np.mgrid[0:h, 0:w]
rgb8 = np.stack([(x * 6) % 256, (y * 12 + x) % 256, (255 - x * 3 - y) % 256], -1).astype(np.uint8)
alpha = ((x * 5 + y * 7) % 256).astype(np.uint8)
rgba8 = np.dstack([rgb8, alpha])
rgb16 = np.stack([x * 1601 + y * 7, y * 3203 + 11, 65535 - x * 1500 - y], -1).astype(np.uint16)
def opaque(a):
    return np.dstack([a, np.full(a.shape[:2], 255, np.uint8)])
cases = []
Image.fromarray(rgb8).save(out + '/pil_rgb.tif')
cases.append(('pil_rgb.tif', 0, opaque(rgb8)))
Image.fromarray(rgba8, 'RGBA').save(out + '/pil_rgba_lzw.tif', compression='tiff_lzw')
cases.append(('pil_rgba_lzw.tif', 0, rgba8))
tifffile.imwrite(out + '/tf_rgba_unassoc.tif', rgba8, photometric='rgb', extrasamples=[2])
cases.append(('tf_rgba_unassoc.tif', 0, rgba8))
tifffile.imwrite(out + '/tf_rgba_assoc.tif', rgba8, photometric='rgb', extrasamples=[1])
cases.append(('tf_rgba_assoc.tif', 0, rgba8))
Image.fromarray(rgb8).save(out + '/pil_packbits.tif', compression='packbits')
cases.append(('pil_packbits.tif', 0, opaque(rgb8)))
tifffile.imwrite(out + '/tf_rgb16_zlib.tif', rgb16, photometric='rgb', compression='zlib')
cases.append(('tf_rgb16_zlib.tif', 0, opaque(((rgb16.astype(np.uint32) + 128) // 257).astype(np.uint8))))
tifffile.imwrite(out + '/tf_tiled.tif', rgb8, photometric='rgb', tile=(16, 16), compression='zlib')
cases.append(('tf_tiled.tif', 0, opaque(rgb8)))
tifffile.imwrite(out + '/tf_orient4.tif', rgb8, photometric='rgb', extratags=[(274, 'H', 1, 4, True)])
cases.append(('tf_orient4.tif', 1, opaque(rgb8)))
tifffile.imwrite(out + '/tf_orient3.tif', rgb8, photometric='rgb', extratags=[(274, 'H', 1, 3, True)])
cases.append(('tf_orient3.tif', 1, opaque(rgb8[:, ::-1])))
tifffile.imwrite(out + '/tf_orient2.tif', rgb8, photometric='rgb', extratags=[(274, 'H', 1, 2, True)])
cases.append(('tf_orient2.tif', 0, opaque(rgb8[:, ::-1])))
Image.fromarray(rgb8).save(out + '/src.png')
subprocess.check_call(['convert', out + '/src.png', '-depth', '8', '-compress', 'LZW', out + '/im_lzw.tif'])
cases.append(('im_lzw.tif', 0, opaque(rgb8)))
# Unassociated alpha in tiles (cut at the right and bottom edges) is stored
# samples too, not premultiplied: tifffile's, and libtiff's own tiffcp -t.
tifffile.imwrite(out + '/tf_rgba_tiled.tif', rgba8, photometric='rgb', extrasamples=[2], tile=(16, 16),
                 compression='zlib')
cases.append(('tf_rgba_tiled.tif', 0, rgba8))
tifffile.imwrite(out + '/tf_rgba_tiled_orient4.tif', rgba8, photometric='rgb', extrasamples=[2], tile=(16, 16),
                 extratags=[(274, 'H', 1, 4, True)])
cases.append(('tf_rgba_tiled_orient4.tif', 1, rgba8))
subprocess.check_call(['tiffcp', '-t', '-w', '16', '-l', '16', out + '/tf_rgba_unassoc.tif',
                       out + '/tiffcp_rgba_tiled.tif'])
cases.append(('tiffcp_rgba_tiled.tif', 0, rgba8))
for name, flag, raster in cases:
    np.ascontiguousarray(raster).tofile(out + '/' + name + '.raw')
    print(name, flag)
)";
    int status = 0;
    // The script leaves two things for each fixture: a line with its name and bottom-to-top flag,
    // and a .raw file with the expected RGBA bytes. Its text sits in C++ raw strings, which end at
    // the first closing parenthesis followed by a double quote, so the Python code must never
    // contain that pair.
    const std::string list = stilltest::Python(program, &status);
    ASSERT_EQ(status, 0) << list;
    std::istringstream lines(list);
    std::string name;
    int flag = 0;
    int count = 0;
    // The loop ends at the first text that is not a name followed by a number, so stray output
    // would cut the list short without an error. The count after the loop guards against that.
    while (lines >> name >> flag) {
        SCOPED_TRACE(name);
        ++count;
        const std::string expected = fmttest::ReadAll(P(name + ".raw"));
        ASSERT_EQ(expected.size(), 40u * 20 * 4);
        RynDataVideoImage image;
        ASSERT_EQ(ReadWith<RynFileLibTiff>(P(name), &image), 0);
        EXPECT_EQ(image.Get64(RynDataVideoImage::kWidth), 40);
        EXPECT_EQ(image.Get64(RynDataVideoImage::kHeight), 20);
        // Orientations 3 and 4 both set the flag and leave the row order alone. The mirroring of 2
        // and 3 cannot be told by the flag, so it has to show in the pixels compared below.
        EXPECT_EQ(image.Get64(RynDataVideoImage::kBottomUp), flag);
        // Takes the raster as 20 rows of 160 bytes without gaps, 3200 bytes in all, just as numpy
        // wrote the expected one.
        const std::string got(reinterpret_cast<char*>(stilltest::Pixels(image)), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(uint8_t(got[i]), uint8_t(expected[i])) << "pixel " << i / 4 << " sample " << i % 4;
    }
    // One for each entry of the script's list. Whoever adds a fixture there must raise this number
    // as well.
    EXPECT_EQ(count, 14);
}

// Unassociated alpha in planes of 8 bits and in 16-bit samples, planes or
// not, as ImageMagick and oiiotool write it: the colours read as stored (16
// bits cut to 8), as ImageMagick decodes them, never multiplied by the alpha.
TEST_F(TiffTest, UnassociatedAlphaInPlanesAndSixteenBitsReadsAsStored)
{
    ZAV_NEED_TOOLS("convert", "oiiotool");
    int status = 0;
    // Alpha varies from pixel to pixel and is often far below 255, so colours multiplied by it
    // would differ plainly from the stored ones.
    const std::string made = stilltest::Python(
        "import numpy as np\nfrom PIL import Image\ny, x = np.mgrid[0:20, 0:40]\n"
        "a = np.stack([(x * 6) % 256, (y * 12 + x) % 256, (255 - x * 3 - y) % 256, (x * 5 + y * 7) % 256], -1)\n"
        "Image.fromarray(a.astype(np.uint8), 'RGBA').save('" + P("src.png") + "')\n",
        &status);
    ASSERT_EQ(status, 0) << made;
    // The commands are left open at the end, as the loop adds the quoted output path; that is why
    // those for oiiotool stop at -o. Its option --no-autopremult keeps the tool from multiplying
    // the colours by alpha on the way.
    const struct {
        const char* name;
        std::string command;
    } cases[] = {
        {"magick_planes8.tif", "convert '" + P("src.png") + "' -define tiff:alpha=unassociated -interlace plane -depth 8"},
        {"magick_rgba16.tif", "convert '" + P("src.png") + "' -define tiff:alpha=unassociated -depth 16"},
        {"magick_planes16.tif", "convert '" + P("src.png") + "' -define tiff:alpha=unassociated -interlace plane -depth 16"},
        {"oiio_planes16.tif", "oiiotool --no-autopremult '" + P("src.png") + "' -d uint16 --planarconfig separate -o"},
        {"oiio_planes8_tiled.tif",
         "oiiotool --no-autopremult '" + P("src.png") + "' -d uint8 --planarconfig separate --tile 16 16 -o"},
        {"oiio_rgba16_tiled.tif", "oiiotool --no-autopremult '" + P("src.png") + "' -d uint16 --tile 16 16 -o"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = zavtest::RunShell(c.command + " '" + P(c.name) + "' 2>&1", &status);
        ASSERT_EQ(status, 0) << out;
        const std::string info = zavtest::RunShell("tiffinfo '" + P(c.name) + "' 2>&1");
        // Makes sure the fixture is what the test is about. Had the writer stored associated alpha
        // or none, a matching result would say nothing about unassociated alpha.
        ASSERT_TRUE(Has(info, "Extra Samples: 1<unassoc-alpha>")) << info;
        // The pixels arrive on standard output, so messages are thrown away here; joined in, as in
        // the command above, they would corrupt the raster.
        const std::string theirs =
            zavtest::RunShell("convert '" + P(c.name) + "' -depth 8 rgba:- 2>/dev/null", &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(theirs.size(), 40u * 20 * 4);
        RynDataVideoImage image;
        ASSERT_EQ(ReadWith<RynFileLibTiff>(P(c.name), &image), 0);
        ASSERT_EQ(image.Get64(RynDataVideoImage::kBottomUp), 0);
        const std::string ours(reinterpret_cast<char*>(stilltest::Pixels(image)), theirs.size());
        // The source had 8 bits, so a 16-bit sample is v * 257: 200 becomes 51400, with 200 in
        // both bytes. Cutting and rounding to 8 bits then agree, and the comparison can be exact.
        for (size_t i = 0; i < theirs.size(); ++i)
            ASSERT_EQ(uint8_t(ours[i]), uint8_t(theirs[i])) << "pixel " << i / 4 << " sample " << i % 4;
    }
}

TEST_F(TiffTest, DamagedFilesGiveClearAnswers)
{
    RynDataVideoImage image;
    stilltest::FillPattern(image, RynFourcc::Code("RGBA"), 16, 8, kRgba, 4);
    ASSERT_EQ(WriteWith<RynFileLibTiff>(P("good.tif"), &image), 0);
    const std::string good = fmttest::ReadAll(P("good.tif"));
    // The four inputs must fail with 7. Those cut from the good file keep its 8-byte header, whose
    // offset leads to a directory that lies behind the 16 * 8 * 4 = 512 bytes of pixels and so is
    // no longer there.
    struct Case {
        const char* what;
        std::string bytes;
        int answer;
    } cases[] = {
        {"not a TIFF", "PK\3\4 plainly something else", 7},
        {"header only", good.substr(0, 8), 7},
        {"empty", "", 7},
        // Our writer puts the strip before the directory: a cut strip
        // leaves a readable directory whose pixels are missing.
        {"strip cut short", good.substr(0, 8) + std::string(100, '\0'), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fmttest::WriteAll(P("bad.tif"), c.bytes);
        RynDataVideoImage back;
        EXPECT_EQ(ReadWith<RynFileLibTiff>(P("bad.tif"), &back), c.answer);
    }
    // A directory whose strip points past the end of the file opens but
    // cannot be read.
    int status = 0;
    const std::string made = stilltest::Python("import tifffile, numpy as np\ntifffile.imwrite('" + P("cut.tif") +
                                                   "', np.zeros((64, 64, 3), np.uint8), photometric='rgb')\n",
                                               &status);
    ASSERT_EQ(status, 0) << made;
    // The picture has 64 * 64 * 3 = 12288 bytes of pixels, so taking 4000 off the end removes
    // about a third of them and does not reach the directory.
    std::string cut = fmttest::ReadAll(P("cut.tif"));
    // tifffile writes the directory first and the pixels last.
    cut.resize(cut.size() - 4000);
    fmttest::WriteAll(P("cut.tif"), cut);
    RynDataVideoImage back;
    // A different answer from the 7 above, so a caller can tell a file that does not open from one
    // whose pixels cannot be read.
    EXPECT_EQ(ReadWith<RynFileLibTiff>(P("cut.tif"), &back), 103);
}

TEST_F(TiffTest, RegistersTheLibraryCredits)
{
    // No file is attached or opened: the credits must be available from a bare module.
    RynFileLibTiff module;
    RynDataMediaFeatures features;
    ASSERT_EQ(module.Query(&features), 0);
    std::vector<std::string> texts;
    for (unsigned row = 0; row < 4; ++row) {
        RynPath text;
        ASSERT_EQ(features.QueryTypePathN(RynDataMediaFeatures::kText, &text, row), 0) << row;
        texts.push_back(text.GetUtf8());
    }
    EXPECT_EQ(texts[0], "libtiff library found");
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix. The version number after it stays open, and another libtiff release does not break
    // the test.
    EXPECT_EQ(texts[1].rfind("    LIBTIFF, Version ", 0), 0u) << texts[1];
    EXPECT_EQ(texts[2].rfind("    Copyright", 0), 0u) << texts[2];
    EXPECT_EQ(texts[3].rfind("    Copyright", 0), 0u) << texts[3];
    // The last row must end with a newline, which closes the block of credits.
    EXPECT_EQ(texts[3].back(), '\n');
}

} // namespace
