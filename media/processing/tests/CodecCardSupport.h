// Test cards and ffmpeg round trips for the codec tests: smooth pictures in
// 2vuy, v210 and ARGB, raw files, ffprobe fields and ffmpeg's PSNR.
#pragma once

#include "CodecTestSupport.h"

#include <cmath>
#include "media/core/data/RynDataVideoImage.h"

namespace codectest {

// 10-bit studio-range samples of a smooth card at pixel (x, y).
inline void cardYcc(int x, int y, int w, int h, int& Y, int& Cb, int& Cr)
{
    const double fx = double(x) / w, fy = double(y) / h;
    Y = int(64 + 876 * (0.5 + 0.35 * std::sin(6.2832 * fx) * std::cos(3.1416 * fy) + 0.1 * (fx - 0.5)));
    Cb = int(512 + 300 * (fx - 0.5));
    Cr = int(512 + 300 * (fy - 0.5));
}

// Fills img (already sized by makeImage) with the card.
inline void fillCard(RynDataVideoImage& img)
{
    const int w = int(get(img, RynDataVideoImage::kWidth)), h = int(get(img, RynDataVideoImage::kHeight));
    const uint32_t f = uint32_t(get(img, RynDataVideoImage::kPixelFormat));
    const int64_t pitch = get(img, RynDataVideoImage::kRowBytes);
    uint8_t* base = pixels(img);
    std::vector<uint16_t> line(size_t(2 * w) + 6);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = base + pitch * y;
        if (f == fcc("ARGB")) {
            for (int x = 0; x < w; ++x) {
                const double fx = double(x) / w, fy = double(y) / h;
                row[4 * x] = 255;
                row[4 * x + 1] = uint8_t(30 + 190 * fx);
                row[4 * x + 2] = uint8_t(128 + 100 * std::sin(6.2832 * fx) * std::cos(3.1416 * fy));
                row[4 * x + 3] = uint8_t(30 + 190 * fy);
            }
            continue;
        }
        // The 4:2:2 sample stream Cb Y Cr Y.
        for (int x = 0; x < w; x += 2) {
            int Y0, Y1, Cb, Cr, d1, d2;
            cardYcc(x, y, w, h, Y0, Cb, Cr);
            cardYcc(x + 1, y, w, h, Y1, d1, d2);
            line[size_t(2 * x)] = uint16_t(Cb);
            line[size_t(2 * x + 1)] = uint16_t(Y0);
            line[size_t(2 * x + 2)] = uint16_t(Cr);
            line[size_t(2 * x + 3)] = uint16_t(Y1);
        }
        if (f == fcc("2vuy")) {
            for (int s = 0; s < 2 * w; ++s)
                row[s] = uint8_t((line[size_t(s)] + 2) >> 2);
        } else {   // v210: three samples to each little-endian word
            std::memset(row, 0, size_t(pitch));
            for (int s = 0; s < 2 * w; ++s) {
                const uint32_t bits = uint32_t(line[size_t(s)]) << (10 * (s % 3));
                for (int b = 0; b < 4; ++b)
                    row[4 * (s / 3) + b] |= uint8_t(bits >> (8 * b));
            }
        }
    }
}

// The ffmpeg input options that read a raw image of this fourcc.
inline std::string rawInput(uint32_t fourcc, int w, int h)
{
    const std::string size = " -s " + std::to_string(w) + "x" + std::to_string(h) + " -r 25";
    if (fourcc == fcc("v210"))
        return "-f v210" + size;
    const char* pf = fourcc == fcc("2vuy") ? "uyvy422" : fourcc == fcc("ARGB") ? "argb" : "rgb48be";
    return std::string("-f rawvideo -pix_fmt ") + pf + size;
}

// ffmpeg's average PSNR between two inputs (given as input options); -1
// when ffmpeg gave none, 1000 for identical pictures.
inline double ffmpegPsnr(const std::string& a, const std::string& b)
{
    const std::string out =
        zavtest::RunShell("ffmpeg -hide_banner -nostdin " + a + " " + b + " -lavfi psnr -f null - 2>&1");
    const size_t at = out.rfind("average:");
    if (at == std::string::npos)
        return -1;
    const std::string value = out.substr(at + 8, out.find(' ', at) - at - 8);
    if (value.compare(0, 3, "inf") == 0)
        return 1000.0;
    return std::atof(value.c_str());
}

inline std::string ffprobe(const std::string& options, const std::string& path, const std::string& entries)
{
    return zavtest::RunShell("ffprobe -v error " + options + " -show_entries " + entries + " -of compact=p=0 " + path +
                             " 2>/dev/null");
}

} // namespace codectest
