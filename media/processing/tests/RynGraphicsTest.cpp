// Rectangle fills: clipping to the frame, the bands around a rectangle,
// and whole groups in 'v210' whatever the rectangle's edges.
#include "media/processing/image/RynGraphics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint32_t F(const char (&s)[5])
{
    return RynFourcc::Code(s);
}

RynColor Rgb(double r, double g, double b)
{
    RynColor c;
    c.SetValues(r, g, b, 255, 0);
    return c;
}

}  // namespace

TEST(RynGraphics, FillsOnlyInsideTheFrame)
{
    const int w = 8, h = 4;
    std::vector<uint8_t> frame(size_t(4 * w * h), 0x11);
    RynGraphics g;
    g.FillRect(RynRect(0, 0, 2, 2));  // no target yet: nothing
    g.SetTarget(frame.data(), w, h, 4 * w, F("BGRA"));
    g.fillColor = Rgb(10, 20, 30);
    g.FillRect(RynRect(6, 2, 100, 100));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &frame[size_t(4 * (y * w + x))];
            if (x >= 6 && y >= 2) {
                EXPECT_EQ(p[0], 30);
                EXPECT_EQ(p[1], 20);
                EXPECT_EQ(p[2], 10);
                EXPECT_EQ(p[3], 255);
            } else {
                EXPECT_EQ(p[0], 0x11) << x << "," << y;
            }
        }
}

TEST(RynGraphics, FillOutsidePaintsTheBandsOnly)
{
    const int w = 10, h = 6;
    std::vector<uint8_t> frame(size_t(4 * w * h), 0x22);
    RynGraphics g;
    g.SetTarget(frame.data(), w, h, 4 * w, F("BGRA"));
    g.FillOutside(RynRect(0, 0, w, h));      // the whole frame: nothing
    g.FillOutside(RynRect(20, 20, 30, 30));  // misses the frame: nothing
    for (uint8_t b : frame)
        ASSERT_EQ(b, 0x22);
    g.FillOutside(RynRect(2, 1, 7, 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= 2 && x < 7 && y >= 1 && y < 4;
            EXPECT_EQ(frame[size_t(4 * (y * w + x))], inside ? 0x22 : 0) << x << "," << y;
        }
}

TEST(RynGraphics, V210FillsWholeGroups)
{
    // 1,280 pixels: the prepared line is the widened row (3,456 bytes).
    const int w = 1280, h = 2;
    const uint32_t line = RynFourcc(F("v210")).GetLineBytes(w);
    ASSERT_EQ(line, 3456u);
    std::vector<uint8_t> frame(size_t(line) * h, 0x33);
    RynGraphics g;
    g.SetTarget(frame.data(), w, h, line, F("v210"));
    g.fillColor = Rgb(0, 0, 0);
    // Edges at 100 and 200 lie inside groups (of six): groups 16 to 33
    // are filled whole, nothing else.
    g.FillRect(RynRect(100, 0, 200, 1));
    for (size_t i = 0; i < line; ++i) {
        const bool filled = i >= 16 * 16 && i < 34 * 16;
        if (filled)
            EXPECT_NE(frame[i], 0x33) << i;
        else
            EXPECT_EQ(frame[i], 0x33) << i;
    }
    // Every filled group is the same complete black group.
    for (int g16 = 17; g16 < 34; ++g16)
        EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 16 * g16, frame.begin() + 16 * g16 + 16),
                  std::vector<uint8_t>(frame.begin() + 256, frame.begin() + 272));
    // The whole frame: up to the last group of the 1,280 pixels, never past the line.
    g.FillRect(RynRect(0, 0, w, h));
    EXPECT_NE(frame[size_t(line) + 214 * 16 - 1], 0x33);
    EXPECT_EQ(frame[size_t(line) + 214 * 16], 0x33);
}

TEST(RynGraphics, RawAndFloatFramesStayInsideTheirLines)
{
    // The colour formatter writes 10-bit RGB words for the raw camera
    // formats (wider than their packed line); the fill must not overrun.
    for (uint32_t code : {F("C10s"), F("C12s"), F("BGRF"), F("b48r")}) {
        const int w = 24, h = 2;
        const uint32_t line = RynFourcc(code).GetLineBytes(w);
        std::vector<uint8_t> frame(size_t(line) * h + 16, 0x5C);
        RynGraphics g;
        g.SetTarget(frame.data(), w, h, line, code);
        g.FillRect(RynRect(0, 0, w, h));
        for (size_t i = size_t(line) * h; i < frame.size(); ++i)
            ASSERT_EQ(frame[i], 0x5C) << i;
    }
}
