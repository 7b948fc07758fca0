// The caption renderer: grid geometry, rasters, blits, and captions burnt
// into frames that ffmpeg turns into PNG and back, checked cell by cell
// against the glyph font.
#include "captions/CVRDCaptionDecoder608.h"
#include "captions/CVRDCaptionRenderer.h"
#include "captions/CVRDCaptionRendererCache.h"
#include "captions/CaptionSdkBridge.h"
#include "captions/VRDCCFont.h"
#include "CaptionTestUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

using captiontest::Feed;
using captiontest::Stream;

namespace
{
// Draws captions with the renderer and checks the result either in the frame bytes or after a trip
// through ffmpeg. In the second case the frame goes through PNG to a gray picture, whose dots are
// compared with the font's dot maps at the position the grid gives. Renderers come from a shared
// cache keyed by format and size, so tests that count cache entries flush it first. Frames start
// in mid grey, which differs from both white text and black background and shows where nothing was
// drawn.
std::string OutPath(const std::string& leaf)
{
    return std::string(ZAV_TEST_OUT) + "/renderer-" + std::to_string(getpid()) + "-" + leaf;
}

// Writes the frame, has ffmpeg encode it as PNG and decode the PNG to 8-bit
// gray, and returns the gray picture.
std::vector<uint8_t> ThroughPng(const std::vector<uint8_t>& frame, const std::string& input, uint32_t width,
                                uint32_t height, const std::string& leaf)
{
    // The input options describe a headerless file, so format and size must match the frame
    // exactly. Checks here use EXPECT because ASSERT cannot be used in a function that returns a
    // value. If ffmpeg fails, the picture may come back empty, so callers must check its size
    // before they index it.
    const std::string raw = OutPath(leaf + ".raw"), png = OutPath(leaf + ".png"), gray = OutPath(leaf + ".gray");
    {
        // Leaving this scope closes the file, so ffmpeg sees the complete frame.
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string toPng = "ffmpeg -nostdin -hide_banner -loglevel error " + input + " -s " + size + " -i '" + raw +
                              "' -frames:v 1 -y '" + png + "'";
    const std::string toGray = "ffmpeg -nostdin -hide_banner -loglevel error -i '" + png +
                               "' -f rawvideo -pix_fmt gray -y '" + gray + "'";
    EXPECT_EQ(0, std::system(toPng.c_str()));
    EXPECT_EQ(0, std::system(toGray.c_str()));
    std::ifstream in(gray, std::ios::binary);
    std::vector<uint8_t> picture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(raw.c_str());
    std::remove(gray.c_str());
    std::remove(png.c_str());
    return picture;
}

// Counts the dots of the cell whose brightness disagrees with the font's
// dot map of the glyph (scale s, cell origin top/left).
int MismatchedDots(const std::vector<uint8_t>& gray, uint32_t width, uint32_t top, uint32_t left, uint16_t glyph,
                   uint32_t scale)
{
    const VRDCCFont& font = GetNormalCCFont();
    int bad = 0;
    for (uint32_t r = 0; r < 18; ++r)
        for (uint32_t x = 0; x < 16; ++x)
        {
            const bool dot = (font.GetDotMapRow(glyph, r) & (0x8000 >> x)) != 0;
            const uint32_t y = top + (2 + r) * scale + scale / 2;
            const uint32_t px = left + (1 + x) * scale + scale / 2;
            // 96 lies between the black cell background and the white dots.
            const bool bright = gray[size_t(y) * width + px] > 96;
            // Missing dots and extra dots both count, so 0 means the cell matches exactly.
            bad += dot != bright;
        }
    return bad;
}

std::vector<uint8_t> GreyUyvy(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> frame(size_t(width) * height * 2);
    for (size_t i = 0; i < frame.size(); i += 2)
    {
        frame[i] = 0x80;
        frame[i + 1] = 0x60;
    }
    return frame;
}
}  // namespace

TEST(CaptionRenderer, GridGeometry)
{
    struct Case
    {
        uint32_t format, width, height;
        uint16_t scale, glyphWidth, glyphHeight, top, left;
    };
    // The left origin centres 32 columns: (1920 - 32 * 36) / 2 = 384. For 10-bit 1280 the centre
    // would be 352, but format 0 works in groups of 6 pixels, so it becomes 348. The 1112-line
    // frame has 32 lines more than 1080, and its top origin moves down by the same 32. A top of 0
    // in this table means that the value is not checked.
    const Case cases[] = {
        {1, 1920, 1080, 2, 36, 52, 192, 384}, {1, 1920, 1112, 2, 36, 52, 224, 384}, {1, 720, 486, 1, 18, 26, 49, 72},
        {0, 1280, 720, 1, 18, 26, 0, 348},    {2, 3840, 2160, 3, 54, 78, 0, 1056},
    };
    for (const Case& c : cases)
    {
        VRDSharedRef<CVRDCaptionRenderer> r = CVRDCaptionRenderer::GetRenderer(c.format, c.width, c.height, true);
        ASSERT_TRUE(r);
        ASSERT_TRUE(r->IsOpen());
        EXPECT_EQ(c.scale, r->GetHorizontalScale());
        EXPECT_EQ(c.scale, r->GetVerticalScale());
        EXPECT_EQ(c.glyphWidth, r->GetGlyphWidthInPixels());
        EXPECT_EQ(c.glyphHeight, r->GetGlyphHeightInLines());
        if (c.top)
        {
            EXPECT_EQ(c.top, r->GetTopOrigin()) << c.width << "x" << c.height;
        }
        EXPECT_EQ(c.left, r->GetLeftOrigin()) << c.width << "x" << c.height;
    }
    VRDSharedRef<CVRDCaptionRenderer> hd = CVRDCaptionRenderer::GetRenderer(1, 1920, 1080, true);
    // Starting from 1 shows that a refused position still sets both results to 0.
    uint32_t top = 1, left = 1;
    EXPECT_FALSE(hd->GetCharacterRasterOrigin(0, 1, top, left));
    EXPECT_EQ(0u, top);
    EXPECT_EQ(0u, left);
    // Columns 0 to 33 are accepted, one more on each side than the 32 text columns, to leave room
    // for the background cells that frame a line.
    EXPECT_FALSE(hd->GetCharacterRasterOrigin(1, 34, top, left));
    ASSERT_TRUE(hd->GetCharacterRasterOrigin(15, 0, top, left));
    // Rows count from 1, so row 15 lies 14 cell heights below the top origin.
    EXPECT_EQ(192u + 14 * 52, top);
    EXPECT_EQ(384u - 36, left);
    ASSERT_TRUE(hd->GetCharacterRasterOrigin(15, 33, top, left));
    EXPECT_EQ(384u + 32 * 36, left);
    EXPECT_EQ(972u, 192u + 15 * 52);  // the 15 rows end on line 972
    // The cache hands out the same renderer for the same key.
    EXPECT_EQ(hd.Get(), CVRDCaptionRenderer::GetRenderer(1, 1920, 1080, true).Get());
}

TEST(CaptionRenderer, RastersPerAttribute)
{
    // No other test in this file uses this format and size, so the raster count below starts from
    // zero.
    VRDSharedRef<CVRDCaptionRenderer> r = CVRDCaptionRenderer::GetRenderer(3, 640, 480, true);
    ASSERT_TRUE(r);
    const Line21Attributes steady(kLine21Green, kLine21Black, kLine21Opaque, false, false, false);
    const Line21Attributes flashing(kLine21Green, kLine21Black, kLine21Opaque, false, false, true);
    const uint8_t* a = r->GetGlyphsRasterForAttribute(steady);
    const uint8_t* b = r->GetGlyphsRasterForAttribute(flashing);
    ASSERT_NE(nullptr, a);
    // Flashing is handled when the text is drawn and not in the raster, so both attributes must
    // share one raster and the count stays at 1.
    EXPECT_EQ(a, b);
    EXPECT_EQ(1u, r->GetNumPreloadedGlyphsRasters());
    // 177 glyphs of 18 pixels, 4 bytes and 26 lines make 331344 bytes, the number that also
    // appears in the printed text.
    EXPECT_EQ(uint64_t(177) * 18 * 4 * 26, r->GetTotalPreloadedBytes());
    EXPECT_EQ(std::set<uint16_t>{steady.GetHashKey()}, r->GetPreloadedAttributes());
    std::ostringstream text;
    text << r;
    EXPECT_EQ("[Renderer for 'CCFontNormal', 640x480, " + FrameBufferFormatToString(VRD_FBF_RGBA, false) +
                  ", scale 1x1, glyphs 18x26, 1 preloaded glyph rasters in 331344 bytes (grn-blk-opq-fiu)]",
              text.str());
    std::ostringstream none;
    // Printing an empty reference must not dereference it.
    none << VRDSharedRef<CVRDCaptionRenderer>();
    EXPECT_EQ("[null]", none.str());
    // Built directly and not through the cache, this renderer is not opened, and it prints as
    // closed.
    CVRDCaptionRenderer closed(GetNormalCCFont(), 1, 720, 486);
    std::ostringstream closedText;
    closedText << closed;
    EXPECT_EQ("[Renderer closed]", closedText.str());
    // A renderer object exists for format 4, but it has no rasters to give.
    EXPECT_EQ(nullptr, CVRDCaptionRenderer::GetRenderer(4, 720, 486, true)->GetGlyphsRasterForAttribute(steady));
}

TEST(CaptionRenderer, TenBitRendererUsesEightBitRaster)
{
    // The exact cache size is checked below, so renderers left by earlier tests must go first.
    CVRDCaptionRenderer::FlushRenderers();
    VRDSharedRef<CVRDCaptionRenderer> r = CVRDCaptionRenderer::GetRenderer(0, 1280, 720, true);
    ASSERT_NE(nullptr, r->GetGlyphsRasterForAttribute(Line21Attributes()));
    // Asking the 10-bit renderer for a raster adds an 8-bit renderer of the same size to the
    // cache.
    EXPECT_EQ(2u, gCaptionRendererCache.Size());
    // Passing false does not open a renderer, so the one raster found here was made by the 10-bit
    // request above.
    VRDSharedRef<CVRDCaptionRenderer> eight = CVRDCaptionRenderer::GetRenderer(1, 1280, 720, false);
    EXPECT_EQ(1u, eight->GetNumPreloadedGlyphsRasters());
}

TEST(CaptionRenderer, BurnCharMissingGlyphAndClipping)
{
    const uint32_t w = 100, h = 40;
    std::vector<uint8_t> frame(w * h * 4, 0x11);
    // A code below 0x20 draws the solid block (0x7F).
    ASSERT_TRUE(CVRDCaptionRenderer::BurnChar(0x10, Line21Attributes(), frame.data(), w, h, 6, 0, 0, w * 4));
    EXPECT_EQ(180, frame[(10 * w + 9) * 4]);  // inside the block: white red component
    EXPECT_EQ(255, frame[(10 * w + 9) * 4 + 3]);
    // A glyph whose cell runs past the bottom is cut at the last line.
    std::fill(frame.begin(), frame.end(), 0x11);
    ASSERT_TRUE(CVRDCaptionRenderer::BurnChar('A', Line21Attributes(), frame.data(), w, h, 6, 20, 30, w * 4));
    EXPECT_NE(0x11, frame[((h - 1) * w + 20) * 4]);
    EXPECT_EQ(0x11, frame[((29) * w + 20) * 4]);
    // Near the right edge the cell is cut at the end of the row.
    std::fill(frame.begin(), frame.end(), 0x11);
    // From column 90, 10 of the 18 cell columns fit. A copy that ignored the frame width would run
    // on into the start of the next line.
    ASSERT_TRUE(CVRDCaptionRenderer::BurnChar('A', Line21Attributes(), frame.data(), w, h, 6, 90, 0, w * 4));
    EXPECT_NE(0x11, frame[(5 * w + 99) * 4]);
    EXPECT_EQ(0x11, frame[(6 * w + 0) * 4]);  // nothing wrapped onto the next row
}

TEST(CaptionRenderer, BlitRefusals)
{
    uint8_t a[64 * 4] = {}, b[64 * 4] = {};
    // The first buffer is the destination and the second the source. Each has its row bytes,
    // height, first line and first pixel, and the source also gives the number of lines and
    // pixels.
    EXPECT_FALSE(CVRDCaptionRenderer::Blit(1, nullptr, 32, 4, 0, 0, b, 32, 4, 0, 1, 0, 2));
    // Source and destination may not be the same buffer.
    EXPECT_FALSE(CVRDCaptionRenderer::Blit(1, a, 32, 4, 0, 0, a, 32, 4, 0, 1, 0, 2));
    EXPECT_FALSE(CVRDCaptionRenderer::Blit(1, a, 32, 4, 4, 0, b, 32, 4, 0, 1, 0, 2));
    // Two neighbouring pixels share their chroma in format 1, so a copy has to start on an even
    // pixel.
    EXPECT_FALSE(CVRDCaptionRenderer::Blit(1, a, 32, 4, 0, 1, b, 32, 4, 0, 1, 0, 2));  // odd left
    EXPECT_FALSE(CVRDCaptionRenderer::Blit(0, a, 24, 4, 0, 0, b, 32, 4, 0, 1, 0, 6));  // row bytes not 16k
    EXPECT_FALSE(CVRDCaptionRenderer::Blit(0, a, 32, 4, 0, 0, b, 32, 4, 0, 1, 0, 4));  // pixels not 6k
    // Format 2 has 4 bytes per pixel, and 30 is not a multiple of 4.
    EXPECT_FALSE(CVRDCaptionRenderer::Blit(2, a, 30, 4, 0, 0, b, 32, 4, 0, 1, 0, 2));
    EXPECT_FALSE(CVRDCaptionRenderer::Blit(5, a, 32, 4, 0, 0, b, 32, 4, 0, 1, 0, 2));
    b[0] = 7;
    EXPECT_TRUE(CVRDCaptionRenderer::Blit(2, a, 32, 4, 3, 0, b, 32, 4, 0, 4, 0, 8));
    EXPECT_EQ(7, a[3 * 32]);
}

TEST(CaptionRenderer, BurnStringClampsColumns)
{
    const uint32_t w = 720, h = 486;
    std::vector<uint8_t> frame = GreyUyvy(w, h);
    // An empty string is a success and draws nothing, which is why the picture below holds just
    // the second string.
    ASSERT_TRUE(CVRDCaptionRenderer::BurnString("", Line21Attributes(), frame.data(), w, h, 1, w * 2, 1, 1));
    // Row 0 is raised to row 1, as the line position 49 below shows. Columns stop at 32, so 'B'
    // and then 'C' both go to that column and the last one stays.
    ASSERT_TRUE(CVRDCaptionRenderer::BurnString("ABC", Line21Attributes(), frame.data(), w, h, 1, w * 2, 0, 31));
    const std::vector<uint8_t> gray = ThroughPng(frame, "-f rawvideo -pix_fmt uyvy422", w, h, "string");
    ASSERT_EQ(size_t(w) * h, gray.size());
    EXPECT_EQ(0, MismatchedDots(gray, w, 49, 72 + 30 * 18, 33, 1));  // A at column 31
    EXPECT_EQ(0, MismatchedDots(gray, w, 49, 72 + 31 * 18, 35, 1));  // C overwrote B at column 32
}

TEST(CaptionRenderer, BurntCaptionsReadBackFromPng)
{
    VRDSharedRef<CVRDCaptionDecoder608> decoder;
    ASSERT_TRUE(CVRDCaptionDecoder608::Create(decoder));
    // The display channel is set before any data is fed, so the captions are decoded for the
    // channel that is burnt later.
    decoder->SetDisplayChannel(0);
    // The text is loaded into the hidden memory and appears when the last pair, end of caption,
    // swaps the memories. Without it there would be nothing to burn.
    Feed(*decoder, Stream()
                       .C(0x14, 0x20)
                       .C(0x13, 0x50)  // row 12
                       .T("Caption Test")
                       .C(0x14, 0x70)  // row 15
                       .T("HELLO, WORLD!")
                       .C(0x14, 0x2F)
                       .Get());
    const VRDCCFont& font = GetNormalCCFont();
    struct Format
    {
        uint32_t format, width, height, rowBytes, scale, top, left;
        std::string input;
    };
    // The three entries take the packed 8-bit, the 4-byte and the 10-bit path, with both scale 1
    // and scale 2. As in the geometry test, a top of 0 means not checked.
    const Format formats[] = {
        {1, 720, 486, 1440, 1, 49, 72, "-f rawvideo -pix_fmt uyvy422"},
        {2, 1920, 1080, 1920 * 4, 2, 192, 384, "-f rawvideo -pix_fmt bgra"},
        {0, 1280, 720, CalcRowBytesForFormat(VRD_FBF_10BIT_YCBCR, 1280), 1, 0, 348, "-f v210"},
    };
    for (const Format& f : formats)
    {
        SCOPED_TRACE(f.format);
        std::vector<uint8_t> frame(size_t(f.rowBytes) * f.height);
        if (f.format == 1)
            frame = GreyUyvy(f.width, f.height);
        else if (f.format == 0)
        {
            // The 10-bit frame is made from the 8-bit one line by line, because its rows have a
            // different length.
            const std::vector<uint8_t> grey = GreyUyvy(f.width, f.height);
            for (uint32_t y = 0; y < f.height; ++y)
                Convert8BitYCbCrTo10BitWords(grey.data() + size_t(y) * f.width * 2,
                                             reinterpret_cast<uint32_t*>(frame.data() + size_t(y) * f.rowBytes),
                                             f.width);
        }
        else
            for (size_t i = 0; i < frame.size(); i += 4)
                frame[i] = frame[i + 1] = frame[i + 2] = 0x60, frame[i + 3] = 255;
        ASSERT_TRUE(decoder->BurnCaptions(frame.data(), f.width, f.height, f.format, f.rowBytes));
        const std::vector<uint8_t> gray =
            ThroughPng(frame, f.input, f.width, f.height, "burn" + std::to_string(f.format));
        ASSERT_EQ(size_t(f.width) * f.height, gray.size());
        // The same key gives the renderer that burnt the captions, so the positions below are the
        // ones it used.
        VRDSharedRef<CVRDCaptionRenderer> r = CVRDCaptionRenderer::GetRenderer(f.format, f.width, f.height, true);
        const std::string lines[2] = {"Caption Test", "HELLO, WORLD!"};
        const uint16_t rows[2] = {12, 15};
        for (int l = 0; l < 2; ++l)
            for (size_t i = 0; i < lines[l].size(); ++i)
            {
                uint32_t top = 0, left = 0;
                // Text starts in column 1 after a row address without indent, so character i
                // stands in column 1 + i.
                ASSERT_TRUE(r->GetCharacterRasterOrigin(rows[l], uint16_t(1 + i), top, left));
                if (f.top)
                {
                    // For row 12 at 720x486 this is 49 + 11 * 26 = 335.
                    EXPECT_EQ(f.top + (rows[l] - 1) * 26 * f.scale, top);
                }
                EXPECT_EQ(f.left + i * 18 * f.scale, left);
                // 'H' gives character code 0x4800, font code 0x48 and glyph 40.
                const uint16_t glyph = uint16_t(font.GetCharCodeForCodePoint(uint32_t(lines[l][i]) << 8) - 0x20);
                EXPECT_EQ(0, MismatchedDots(gray, f.width, top, left, glyph, f.scale))
                    << "'" << lines[l][i] << "' at row " << rows[l];
            }
        // One background cell frames the text on each side; the picture
        // around is untouched.
        uint32_t top = 0, left = 0;
        // "HELLO, WORLD!" has 13 characters and fills columns 1 to 13, so the framing cells are 0
        // and 14. Column 16 lies clear of them and must still show the grey of the frame. The
        // samples are taken near the cell centre.
        r->GetCharacterRasterOrigin(15, 0, top, left);
        EXPECT_LT(gray[size_t(top + 10 * f.scale) * f.width + left + 9 * f.scale], 30);
        r->GetCharacterRasterOrigin(15, 14, top, left);
        EXPECT_LT(gray[size_t(top + 10 * f.scale) * f.width + left + 9 * f.scale], 30);
        r->GetCharacterRasterOrigin(15, 16, top, left);
        const uint8_t around = gray[size_t(top + 10 * f.scale) * f.width + left + 9 * f.scale];
        EXPECT_GT(around, 60);
        EXPECT_LT(around, 110);
    }
}

TEST(CaptionRenderer, FlashingCharactersBlinkWithTheFrameCounter)
{
    VRDSharedRef<CVRDCaptionDecoder608> decoder;
    ASSERT_TRUE(CVRDCaptionDecoder608::Create(decoder));
    decoder->SetDisplayChannel(0);
    Feed(*decoder, Stream().C(0x14, 0x29).C(0x14, 0x70).C(0x14, 0x28).T("F").Get());
    const uint32_t w = 720, h = 486;
    auto lumaOfF = [&]() {
        // A fresh frame for each measurement keeps an 'F' burnt earlier from being counted while
        // the text is in its dark phase.
        std::vector<uint8_t> frame = GreyUyvy(w, h);
        decoder->BurnCaptions(frame.data(), w, h, 1, w * 2);
        int bright = 0;
        for (uint32_t y = 413; y < 413 + 26; ++y)
            for (uint32_t x = 72 + 18; x < 72 + 36; ++x)
                bright += frame[(size_t(y) * w + x) * 2 + 1] == 180;
        return bright;
    };
    EXPECT_GT(lumaOfF(), 10);  // frame counter 0
    for (int i = 0; i < 16; ++i)
        decoder->AdvanceFrame();
    EXPECT_EQ(16, decoder->GetFrameCounter());
    // At counter 16 the text is in its dark phase: not one pixel of the cell has text brightness.
    EXPECT_EQ(0, lumaOfF());
    for (int i = 0; i < 14; ++i)
        decoder->AdvanceFrame();
    // The counter wraps after 30 frames, 16 + 14, and the text is visible again.
    EXPECT_EQ(0, decoder->GetFrameCounter());
    EXPECT_GT(lumaOfF(), 10);
}

TEST(CaptionRenderer, CacheIsSafeAcrossThreads)
{
    CVRDCaptionRenderer::FlushRenderers();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // Each thread draws into its own frame, so the renderer cache and the rasters are what
            // the threads share.
            std::vector<uint8_t> frame(size_t(720) * 486 * 4);
            for (int i = 0; i < 20; ++i)
            {
                // Eight colours shifted by the thread number make the threads ask for different
                // rasters at the same moment.
                const Line21Attributes a(uint32_t((t + i) % 8), kLine21Black, kLine21Opaque, false, false, false);
                CVRDCaptionRenderer::BurnChar(uint16_t('A' + i), a, frame.data(), 720, 486, 6, 72, 49, 720 * 4);
                // Flushes happen at i = 0, 7 and 14 while other threads may be drawing, so a
                // renderer in use has to outlive its removal from the cache.
                if (i % 7 == 0)
                    CVRDCaptionRenderer::FlushRenderers();
            }
        });
    for (auto& t : threads)
        t.join();
    // The threads use one format and size, so one entry is the most that can remain; a late flush
    // can leave none.
    EXPECT_LE(gCaptionRendererCache.Size(), 1u);
}

TEST(CaptionRenderer, RendererCachedClosedIsOpenedWhenAskedFor)
{
    // Without the flush an open renderer for this key might come back, and the check for a closed
    // one would fail.
    CVRDCaptionRenderer::FlushRenderers();
    VRDSharedRef<CVRDCaptionRenderer> closed = CVRDCaptionRenderer::GetRenderer(6, 320, 240, false);
    ASSERT_TRUE(closed);
    EXPECT_FALSE(closed->IsOpen());
    std::vector<uint8_t> frame(size_t(320) * 240 * 4);
    EXPECT_TRUE(CVRDCaptionRenderer::BurnChar('A', Line21Attributes(), frame.data(), 320, 240, 6, 0, 0, 320 * 4));
    // The reference taken before the draw now reports open, which shows that the cached object
    // itself was opened and not replaced by a new one.
    EXPECT_TRUE(closed->IsOpen());
}
