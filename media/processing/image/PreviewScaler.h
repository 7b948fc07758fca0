// The viewer's preview picture in one pass: a 'BGRA' picture of the
// canvas's size made straight from a captured or played frame, reading only
// the source rows the canvas needs and converting each preview pixel once,
// instead of converting the whole frame and then scaling it. The picture is
// the one the frame-buffer converter (RynImageConv, BT.601) followed by the
// image scaler (RynImageScale, linear, keeping the target's field mode and
// row order, from a single field) makes: the same sampling positions, field
// choice, row order and black rows, the resampling done on the source's own
// samples before the colour matrix.
//
// It works on one thread: a preview costs less than one conversion of the
// frame, and the engines' preview threads then leave the processors to the
// capture and playout stages.
#pragma once

#include "media/processing/image/PreviewKernels.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class RynData;

class PreviewScaler {
public:
    // True for the pixel formats Scale reads: 'v210', the 8-bit 4:2:2
    // orders ('2vuy', 'YUY2' and their other names) and 8-bit RGB of 3 or
    // 4 bytes a pixel.
    static bool Handles(uint32_t fourcc);

    // Fills `target` (a RynDataVideoImage whose width and height give the size)
    // with the preview of `source`: 'BGRA', rows of width x 4 bytes. The
    // target keeps its own field mode and row order; when either picture is
    // interlaced only the source's first field is read; frame number, time
    // code, rate, capture time, drop-frame flag and pixel aspect come from
    // the source. Answers 0; 3 for a format it does not read, a data type
    // that is no picture, or an empty size; 4 when the source's memory
    // cannot hold its rows or the target's memory could not be had.
    int Scale(RynData* source, RynData* target);

    // The kernels to use (the best the processor has by default); the tests
    // compare the sets.
    void UseKernels(const previewkernels::PreviewKernels& kernels) { m_kernels = &kernels; }

private:
    enum class Layout { None, V210, Pairs422, Rgb };

    // Horizontal taps of one plane: the left sample and the weight pair of
    // every output pixel.
    struct Taps {
        std::vector<int32_t> index;
        std::vector<int16_t> weights;
    };
    // Vertical taps of one output row: the source row, the weight of the row
    // below it (15 fraction bits), and whether the row is written at all.
    struct RowTap {
        int32_t row;
        int16_t weight;
        bool written;
    };

    struct Geometry {
        Layout layout = Layout::None;
        int32_t sourceWidth = 0, sourceHeight = 0, width = 0, height = 0, shift = 0;
        bool operator==(const Geometry& o) const
        {
            return layout == o.layout && sourceWidth == o.sourceWidth && sourceHeight == o.sourceHeight &&
                   width == o.width && height == o.height && shift == o.shift;
        }
    };

    void Build(const Geometry& g);
    // Decodes source row `row` (blended with the row below by `weight`,
    // when not 0) into the planes, asking for the rows `ahead` bytes further
    // on as it reads.
    void Decode(int32_t row, int16_t weight, ptrdiff_t ahead);

    const previewkernels::PreviewKernels* m_kernels = &previewkernels::PreviewKernelsBest();
    Geometry m_geometry;
    Taps m_luma, m_chroma;
    // The taps of the common sizes, done without tables: halving (luma taps
    // (2x, 2x + 1), the pairs' own chroma) and quartering (luma taps
    // (4x + 1, 4x + 2), chroma (2x, 2x + 1)), all at equal weights.
    bool m_halvesLuma = false, m_quartersLuma = false;
    std::vector<RowTap> m_rows;

    // The source of the current call.
    const uint8_t* m_source = nullptr;
    int64_t m_sourceLine = 0;
    int m_bytesPerPixel = 0, m_positions[3] = {0, 0, 0};
    bool m_lumaFirst = false;

    // The decoded row (three planes, padded so that the taps can read
    // index + 1 and the kernels write whole blocks), which row it holds
    // (-1: a blend, or none), and the planes resampled to the target width.
    std::vector<int16_t> m_planes[3];
    int32_t m_decodedRow = -1;
    std::vector<int16_t> m_out[3];
};
