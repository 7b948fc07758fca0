// The still export tests' fixture: a test host on a simulated board of its
// own, images in host layout, and the board's output read back as B,G,R,A
// (decoded by ffmpeg for v210 and 2vuy, by Python for R10k).
#pragma once

#include "media/devices/tests/DeviceTestSupport.h"
#include "plugins/adobe/tests/PSTestHost.h"

#include "media/core/RynFourcc.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDCard.h"
#include "simboard/ZAVSimBoard.h"

#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <sstream>

namespace stilltest {

using Image = PSTestHost::Image;

// A smooth picture (4:2:2 chroma keeps it), in host layout.
inline Image MakeImage(int16_t mode, int16_t planes, int16_t depth, int32_t columns, int32_t rows)
{
    Image im;
    im.mode = mode, im.planes = planes, im.depth = depth, im.columns = columns, im.rows = rows;
    im.samples.resize(size_t(rows) * size_t(columns) * size_t(planes) * size_t(depth / 8));
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x)
            for (int p = 0; p < planes; ++p) {
                const double v = p == 0 ? 0.1 + 0.8 * x / columns
                               : p == 1 ? 0.1 + 0.8 * y / rows
                               : p == 2 ? 0.5 + 0.3 * std::sin((x + y) / 90.0)
                                        : 1.0;
                const size_t i = ((size_t(y) * size_t(columns) + size_t(x)) * size_t(planes) + size_t(p));
                if (depth == 8)
                    im.samples[i] = uint8_t(std::lround(v * 255));
                else if (depth == 16)
                    reinterpret_cast<uint16_t*>(im.samples.data())[i] = uint16_t(std::lround(v * 32768));
                else
                    reinterpret_cast<float*>(im.samples.data())[i] = float(v);
            }
    return im;
}

// The 8-bit R, G, B the export should show for pixel (x, y).
inline void Expected(const Image& im, int32_t x, int32_t y, int rgb[3])
{
    const size_t i = (size_t(y) * size_t(im.columns) + size_t(x)) * size_t(im.planes);
    for (int c = 0; c < 3; ++c) {
        if (im.depth == 8)
            rgb[c] = im.samples[i + size_t(c)];
        else if (im.depth == 16)
            rgb[c] = int((reinterpret_cast<const uint16_t*>(im.samples.data())[i + size_t(c)] * 255 + 16384) / 32768);
        else
            rgb[c] = int(std::lround(reinterpret_cast<const float*>(im.samples.data())[i + size_t(c)] * 255.0f));
    }
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class StillExport : public devtest::Boards {
protected:
    void SetUp() override
    {
        devtest::Boards::SetUp();
        log_ = dir_ + "/dialog.log";
        setenv("ZAV_DIALOG_LOG", log_.c_str(), 1);
        unsetenv("ZAV_DIALOG_SCRIPT");
        // No display for the tests that run no script: their dialogs cannot be shown.
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        host_.reset(new PSTestHost(STILL_EXPORT_PLUGIN));
        ASSERT_TRUE(host_->Loaded()) << dlerror();
    }
    void TearDown() override
    {
        host_.reset();
        unsetenv("ZAV_DIALOG_LOG");
        unsetenv("ZAV_DIALOG_SCRIPT");
        devtest::Boards::TearDown();
    }
    std::string Log() const
    {
        std::ifstream f(log_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The picture of the board's last played frame, decoded to B,G,R,A.
    std::vector<uint8_t> OutputAsBgra(int width, int height, const char* code)
    {
        auto board = Board(0);
        EXPECT_TRUE(board);
        if (!board)
            return {};
        const uint64_t n = board->PlayedCount(0);
        EXPECT_GT(n, 0u);
        std::vector<uint8_t> picture(size_t(width) * size_t(height) * 4 + (1 << 20));
        zavsim::ZAVSimPlayedFrame info;
        uint32_t copied = 0;
        EXPECT_TRUE(board->ReadPlayedFrame(0, n - 1, &info, picture.data(), picture.size(), nullptr, 0, &copied));
        if (std::string(code) == "BGRA") {
            picture.resize(size_t(width) * size_t(height) * 4);
            return picture;
        }
        if (std::string(code) == "R10k") {
            // Big-endian words, R in bits 31-22, G 21-12, B 11-2, unpacked by numpy.
            const std::string in = dir_ + "/out.r10k", out = dir_ + "/out.bgra";
            std::ofstream(in, std::ios::binary)
                .write(reinterpret_cast<const char*>(picture.data()), std::streamsize(size_t(width) * size_t(height) * 4));
            const std::string cmd = std::string(ZAV_PYTHON) +
                                    " -c \"import numpy as n,sys; w=n.fromfile(sys.argv[1],dtype='>u4'); "
                                    "o=n.stack([(w>>4)&255,(w>>14)&255,(w>>24)&255,n.full(w.shape,255)],1); "
                                    "o.astype(n.uint8).tofile(sys.argv[2])\" '" +
                                    in + "' '" + out + "'";
            EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
            return ReadFile(out);
        }
        const std::string in = dir_ + "/out.raw", out = dir_ + "/out.bgra";
        const size_t bytes = std::string(code) == "v210" ? size_t((width + 47) / 48 * 128) * size_t(height)
                                                         : size_t(width) * 2 * size_t(height);
        std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(picture.data()), std::streamsize(bytes));
        const std::string input = std::string(code) == "v210" ? "-f v210" : "-f rawvideo -pix_fmt uyvy422";
        const std::string cmd = "ffmpeg -v error -y " + input + " -s " + std::to_string(width) + "x" +
                                std::to_string(height) + " -i '" + in +
                                "' -vf scale=in_color_matrix=bt709:in_range=tv:flags=accurate_rnd+full_chroma_int "
                                "-pix_fmt bgra -f rawvideo '" + out + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return ReadFile(out);
    }
    // Largest and mean difference of output pixel (x + dx, y + dy) against source pixel (x, y).
    void Compare(const Image& im, const std::vector<uint8_t>& bgra, int width, int dx, int dy, int* worst,
                 double* mean)
    {
        *worst = 0;
        double sum = 0;
        long n = 0;
        for (int32_t y = 0; y < im.rows; y += 7)
            for (int32_t x = 0; x < im.columns; x += 5) {
                int rgb[3];
                Expected(im, x, y, rgb);
                if (x + dx < 0 || y + dy < 0 || x + dx >= width)
                    continue;
                const size_t at = (size_t(y + dy) * size_t(width) + size_t(x + dx)) * 4;
                if (at + 3 >= bgra.size())
                    continue;
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(int(bgra[at + 2 - size_t(c)]) - rgb[c]);
                    *worst = std::max(*worst, d);
                    sum += d, ++n;
                }
            }
        *mean = n ? sum / n : 999;
    }
    void SetStillFormat(uint32_t registerValue)
    {
        CVRDCard card(0, false, 256);
        ASSERT_TRUE(card.WriteRegister(kVRegTestPatternFormat, registerValue));
    }

    std::unique_ptr<PSTestHost> host_;
    std::string log_;
};

class NoBoard : public StillExport {
    std::string Config() const override { return "none"; }
};

}  // namespace stilltest
