// Checks of a BGRA preview against the simulated board's generated input
// picture (colour bars, moving stripe, frame count as bar code), shared by
// the capture engine's and the viewer's tests: the bar-code counter read back
// through the board's own reader, and a cell-by-cell comparison with the
// board's picture of that frame for a preview scaled to any size.
#pragma once

#include "sdk/include/VRDEnums.h"
#include "simboard/ZAVSimPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace boardprobe {

// A BGRA picture in memory (not owned).
struct Bgra {
    const uint8_t* bytes = nullptr;
    int64_t width = 0, height = 0, rowBytes = 0;
};

// The board's picture of frame `count` at 1920 x 1080 as 24-bit RGB.
inline std::vector<uint8_t> BoardPicture(uint32_t count)
{
    zavsim::ZAVSimRaster r{};
    r.width = 1920;
    r.height = 1080;
    r.rowBytes = 1920 * 3;
    r.pixelFormat = VRD_FBF_24BIT_RGB;
    r.frameBytes = r.rowBytes * r.height;
    std::vector<uint8_t> rgb(r.frameBytes);
    ZAVSimPicture::Draw(r, count, rgb.data(), rgb.size());
    return rgb;
}

// The frame count of a full-size preview, read from its bar code.
inline bool ReadCounter(const Bgra& s, uint32_t* count)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(s.width * s.height * 3));
    for (int64_t y = 0; y < s.height; ++y)
        for (int64_t x = 0; x < s.width; ++x) {
            const uint8_t* p = s.bytes + y * s.rowBytes + x * 4;
            uint8_t* q = rgb.data() + (y * s.width + x) * 3;
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    zavsim::ZAVSimRaster r{};
    r.width = static_cast<uint32_t>(s.width);
    r.height = static_cast<uint32_t>(s.height);
    r.rowBytes = r.width * 3;
    r.pixelFormat = VRD_FBF_24BIT_RGB;
    r.frameBytes = r.rowBytes * r.height;
    return ZAVSimPicture::ReadCounter(r, rgb.data(), rgb.size(), count);
}

// How a preview compares with the board's picture, cell by cell.
struct Likeness {
    int cells = 0;      // cells compared
    int close = 0;      // cells whose mean colour is within 24 levels (the stripe, digits and
                        // scaling leave a few cells off even for the right picture)
    double spread = 0;  // largest difference of a cell from the first one: 0 for a flat picture
};

// Mean of one channel (0 R, 1 G, 2 B) over cell (col, row) of a grid.
inline double CellMean(const Bgra& s, int col, int row, int cols, int rows, int channel)
{
    const int64_t x0 = s.width * col / cols, x1 = s.width * (col + 1) / cols;
    const int64_t y0 = s.height * row / rows, y1 = s.height * (row + 1) / rows;
    double sum = 0;
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x)
            sum += s.bytes[y * s.rowBytes + x * 4 + (2 - channel)];
    return sum / double((x1 - x0) * (y1 - y0));
}

// Compares a preview of frame `count` (the whole picture, any size) with the
// board's picture. The moving stripe and the digits differ between
// neighbouring frames, so a few cells may be off.
inline Likeness Compare(const Bgra& s, uint32_t count, int cols = 16, int rows = 9)
{
    const std::vector<uint8_t> reference = BoardPicture(count);
    constexpr int64_t W = 1920, H = 1080;
    Likeness l;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            double worst = 0;
            for (int c = 0; c < 3; ++c) {
                const double shown = CellMean(s, col, row, cols, rows, c);
                const int64_t x0 = W * col / cols, x1 = W * (col + 1) / cols;
                const int64_t y0 = H * row / rows, y1 = H * (row + 1) / rows;
                double sum = 0;
                for (int64_t y = y0; y < y1; ++y)
                    for (int64_t x = x0; x < x1; ++x)
                        sum += reference[static_cast<size_t>((y * W + x) * 3 + c)];
                worst = std::max(worst, std::fabs(shown - sum / double((x1 - x0) * (y1 - y0))));
                l.spread = std::max(l.spread, std::fabs(shown - CellMean(s, 0, 0, cols, rows, c)));
            }
            ++l.cells;
            l.close += worst < 24;
        }
    return l;
}

}  // namespace boardprobe
