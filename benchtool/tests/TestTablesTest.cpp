// The fixed tables and the data-rate model: every combination of resolution,
// frame rate and codec against an independent recomputation in Python, plus
// the rows and worked examples the program relies on.
#include "BenchTestSupport.h"

#include "benchtool/core/TestTables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

// Writes every combination's inputs, with the rate and ratio that dataRate returns, to a text
// file. The Python script then recomputes each row and must exit with 0.
TEST(TestTables, DataRateModelMatchesPythonForEveryCombination)
{
    const std::string dir = benchtest::makeTempDir("rates");
    const std::string path = dir + "/rates.txt";
    {
        // The inner block matters: leaving it closes the stream, so all rows are on disk before
        // the script opens the file.
        std::ofstream out(path);
        char line[512];
        for (const ResolutionRow &res : resolutionTable) {
            for (const FrameRateRow &fr : frameRateTable) {
                for (const CodecRow &c : codecTable) {
                    // Starts at -1, so a ratio that dataRate failed to set would reach the file as
                    // a visibly wrong value.
                    double ratio = -1;
                    const double R = dataRate(res, fr, c, &ratio);
                    // Seventeen significant digits let a double survive the trip through text
                    // unchanged, so the script sees the exact values used here.
                    std::snprintf(line, sizeof line, "%u %u %u %u %u %.17g %u %u %.17g %.17g %.17g\n", res.width,
                                  res.height, res.sizeFactor, c.ratioNum, c.ratioDen, c.k, c.megabits,
                                  unsigned(c.model), fr.rate, R, ratio);
                    out << line;
                }
            }
        }
    }
    int status = 0;
    const std::string out = zavtest::RunShell(std::string(ZAV_PYTHON) + " '" + ZAV_TEST_DIR +
                                                  "/data_rate_model.py' '" + path + "'",
                                              &status);
    EXPECT_EQ(status, 0);
    // 24 resolutions, 14 frame rates and 57 codecs make 19152 rows. A table that gains or loses a
    // row fails here until the product is updated.
    EXPECT_EQ(out, "checked " + std::to_string(24 * 14 * 57) + "\n");
}

TEST(TestTables, RowCountsAndLookups)
{
    EXPECT_EQ(codecCount(), 57);
    EXPECT_EQ(resolutionCount(), 24);
    // ASSERT stops the test on a null result, because the next line dereferences the same lookup.
    ASSERT_NE(findResolution(QStringLiteral("5kredHD")), nullptr);
    EXPECT_EQ(findResolution(QStringLiteral("5kredHD"))->width, 4800u);
    EXPECT_EQ(findResolution(QStringLiteral("5kRedHD")), nullptr); // keys are case-sensitive
    EXPECT_EQ(findResolution(QStringLiteral("hd1080i"))->videoFormat, 2);
    EXPECT_EQ(findCodec(QStringLiteral("yuv10b"))->k, 8.0 / 3.0);
    EXPECT_EQ(findCodec(QStringLiteral("nope")), nullptr);
    EXPECT_EQ(findFrameRate(60)->rate, 60.0);
    EXPECT_EQ(findFrameRate(61), nullptr);
    // 68719476736 is 2 to the power 36, that is 64 GiB.
    EXPECT_EQ(findFileSize(5)->bytes, 68719476736ull);
    EXPECT_FLOAT_EQ(pixelFormatTable[1].bytesPerPixel, 8.0f / 3.0f);
}

// Expected rates are spelled out as products so that each factor stays visible. For prHQ at
// 2k1080, S is 2048 * 1080 / 2073600 * 84 = 89.6, where hd720 uses the fixed 42.
TEST(TestTables, WorkedExamples)
{
    const ResolutionRow &hd1080i = *findResolution(QStringLiteral("hd1080i"));
    const ResolutionRow &hd720 = *findResolution(QStringLiteral("hd720"));
    const ResolutionRow &k2 = *findResolution(QStringLiteral("2k1080"));
    const ResolutionRow &k2tall = *findResolution(QStringLiteral("2k1556"));
    const FrameRateRow &r60 = *findFrameRate(60), &r25 = *findFrameRate(25);
    struct {
        const ResolutionRow &res;
        const FrameRateRow &rate;
        const char *codec;
        double bytesPerSecond;
    } const cases[] = {
        {hd1080i, r60, "yuv10b", 60.0 * 2073600.0 * (8.0 / 3.0)},
        {hd1080i, r60, "avcHD", 3000000.0},
        {hd720, r60, "hdv", 2375000.0},
        {hd1080i, r60, "hdv", 3125000.0},
        {hd720, r60, "prHQ", 42.0 * 3.0 * 4096.0 * 60.0},                         // model 3, S = 42
        {k2, r60, "prHQ", 2048.0 * 1080.0 / 2073600.0 * 84.0 * 3.0 * 4096.0 * 60}, // model 3, S from pixels
        {hd1080i, r60, "avcI100", 60.0 / 23.976 * 12500000.0},                     // model 5 at 60 uses 60
        {hd1080i, r25, "avcI100", 30.0 / 23.976 * 12500000.0},                     // ... at 25 uses 30
        {k2tall, r60, "SR", 60.0 * 2048 * 1556 * 0.88502 * 0.78007},               // model 6
        {hd1080i, r60, "SR", 60.0 * 2073600 * 0.88502},
        {hd720, r60, "SR", 60.0 * 921600 * 0.88502 * 1.125},
        {hd1080i, r60, "red5", 60.0 * 2073600 / 5.0 * 1.375},
    };
    // EXPECT_NEAR takes an absolute tolerance, so it is scaled by the expected rate: 331776000
    // bytes per second allows an error of about 0.0003.
    for (const auto &c : cases)
        EXPECT_NEAR(dataRate(c.res, c.rate, *findCodec(QString::fromLatin1(c.codec))), c.bytesPerSecond,
                    c.bytesPerSecond * 1e-12)
            << c.codec << " " << c.res.key;
    // 2073600 pixels at 8/3 bytes each.
    EXPECT_EQ(modelFrameBytes(hd1080i, *findCodec(QStringLiteral("yuv10b"))), 5529600u);
    // The 3000000 bytes per second expected above, spread over 60 frames.
    EXPECT_EQ(modelFrameBytes(hd1080i, *findCodec(QStringLiteral("avcHD"))), 50000u);
    double ratio = -1;
    EXPECT_EQ(dataRate(hd1080i, r60, *findCodec(QStringLiteral("noVideo")), &ratio), 0.0);
    EXPECT_EQ(ratio, 0.0); // no division by a zero rate
}
