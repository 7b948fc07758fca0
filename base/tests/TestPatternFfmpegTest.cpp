// Rendered test patterns checked by tools we did not write: ffmpeg reads the
// raw frame in its own understanding of the pixel format and writes a PNG, and
// a Python oracle decodes the PNG and compares colours at sampled points.
#include "base/common/ZAVTestPatternGen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// One sampled point of one pattern. The expectation stays unparsed text, since only the Python
// script reads it.
struct Row
{
    int pattern, width, height, format;
    std::string matrix, expectation; // expectation: "x y kind a b c tol"
};

// Skips blank lines and # comments; the first five fields are split at white space and the rest of
// the line becomes the expectation.
std::vector<Row> ReadRows()
{
    std::ifstream in(std::string(ZAV_TEST_DIR) + "/data/pattern_png_samples.txt");
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        Row r;
        s >> r.pattern >> r.width >> r.height >> r.format >> r.matrix;
        std::getline(s >> std::ws, r.expectation);
        rows.push_back(r);
    }
    return rows;
}

// How ffmpeg is told to read each pixel format.
const std::map<int, std::string> kInputs = {
    {1, "-f v210"},
    {2, "-f rawvideo -pix_fmt uyvy422"},
    {6, "-f rawvideo -pix_fmt yuyv422"},
    {3, "-f rawvideo -pix_fmt bgra"},
    {4, "-f rawvideo -pix_fmt argb"},
    {7, "-f rawvideo -pix_fmt rgba"},
    {13, "-f rawvideo -pix_fmt rgb24"},
    {14, "-f rawvideo -pix_fmt bgr24"},
    {24, "-f rawvideo -pix_fmt rgb48le"},
    {5, "-f rawvideo -pix_fmt x2bgr10le"},
    {8, "-f rawvideo -pix_fmt bgra -c:v r10k"}, // bgra only sizes the packets
};
// Formats that ffmpeg must convert to RGB through a colour matrix; the rest of kInputs is RGB
// already.
const int kYCbCrFormats[] = {1, 2, 6};

// Returns the exit code of the command, or -1 when it did not exit normally, for example when a
// signal killed it.
int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

class TestPatternPng : public ::testing::TestWithParam<int>
{
};

TEST_P(TestPatternPng, FfmpegSeesTheExpectedColours)
{
    const int pattern = GetParam();
    std::vector<Row> rows;
    for (const Row& r : ReadRows())
        if (r.pattern == pattern)
            rows.push_back(r);
    ASSERT_FALSE(rows.empty()) << "no samples for pattern " << pattern;
    // One frame serves all samples of a pattern, so its rows must share the size, format and
    // matrix of the first.
    const Row& first = rows.front();
    // Stops here for a format without ffmpeg options, as kInputs.at below would throw.
    ASSERT_TRUE(kInputs.count(first.format)) << "format " << first.format;

    ZAVTestPatternGen gen;
    std::vector<uint8_t> frame;
    ASSERT_TRUE(gen.DrawTestPattern(pattern, first.width, first.height, first.format, frame));

    // The process id and pattern number keep the files of parallel runs and cases apart.
    const std::string base = std::string(ZAV_TEST_OUT) + "/pattern-" + std::to_string(::getpid()) +
                             "-" + std::to_string(pattern);
    const std::string raw = base + ".raw", png = base + ".png", want = base + ".txt";
    {
        // The block closes both streams, which flushes them to disk before ffmpeg and the script
        // read the files.
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
        std::ofstream expect(want);
        for (const Row& r : rows)
            expect << r.expectation << " " << r.matrix << "\n";
    }
    bool ycc = false;
    for (int f : kYCbCrFormats)
        ycc |= f == first.format;
    // Raw data does not say which matrix it was made with, so the filter names it.
    const std::string filter = ycc ? " -vf scale=in_color_matrix=" + first.matrix : "";
    const std::string size = std::to_string(first.width) + "x" + std::to_string(first.height);
    // The raw file has no header, so format and size must be given. The output is rgb24 for every
    // input, which leaves the script one layout to decode.
    const std::string ffmpeg = "ffmpeg -nostdin -hide_banner -loglevel error -y " +
                               kInputs.at(first.format) + " -s " + size + " -i '" + raw + "'" +
                               filter + " -frames:v 1 -pix_fmt rgb24 -pred none '" + png + "'";
    ASSERT_EQ(Shell(ffmpeg), 0) << ffmpeg;
    // The script gets the PNG as its argument and the samples on standard input; a nonzero exit
    // code fails the test.
    const std::string check = std::string(ZAV_PYTHON) + " '" + ZAV_TEST_DIR + "/png_samples.py' '" +
                              png + "' < '" + want + "'";
    EXPECT_EQ(Shell(check), 0) << check;
    std::remove(raw.c_str());
    std::remove(png.c_str());
    std::remove(want.c_str());
}

// Range leaves out its end, so this runs patterns 0 to 15, named Pattern0 to Pattern15.
INSTANTIATE_TEST_SUITE_P(EveryPattern, TestPatternPng, ::testing::Range(0, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Pattern" + std::to_string(info.param);
                         });
