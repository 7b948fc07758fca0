// What the writer fault tests (a growing index, a killed writer, a full
// disk) share: the writers they take, and the board's bars with their
// frame counter as the pictures, so that the written file can be counted.
#pragma once

#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/file/RynIoFile.h"
#include "media/core/file/RynIoFileUnbuffered.h"
#include "sdk/include/VRDEnums.h"
#include "simboard/ZAVSimPicture.h"

#include <cstdint>
#include <memory>

namespace fmttest {

enum class WriterKind { kMovie, kMovieDirect, kMovieGrowing, kAvi, kWav };

// A v210 raster of the board's picture drawer.
inline zavsim::ZAVSimRaster V210Raster(int width, int height)
{
    zavsim::ZAVSimRaster r{};
    r.width = uint32_t(width);
    r.height = uint32_t(height);
    r.rowBytes = RynFourcc(RynFourcc::Code("v210")).GetLineBytes(uint32_t(width));
    r.pixelFormat = VRD_FBF_10BIT_YCBCR;
    r.frameBytes = r.rowBytes * r.height;
    return r;
}

// The I/O module a writer of `kind` goes through: unbuffered for the
// direct movie, as a capture writes it.
inline std::unique_ptr<RynIoFile> MakeWriterIo(WriterKind kind)
{
    if (kind == WriterKind::kMovieDirect)
        return std::make_unique<RynIoFileUnbuffered>();
    return std::make_unique<RynIoFile>();
}

// Frame `n` of a take at `rate`: the bars with their counter drawn into the
// picture's own memory, time code from 01:00:00:00.
inline void SetBarsPicture(RynDataVideoImage& image, const zavsim::ZAVSimRaster& r, int64_t n, ZAVTimeBase rate)
{
    image.SetType64(RynDataVideoImage::kWidth, r.width);
    image.SetType64(RynDataVideoImage::kHeight, r.height);
    image.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("v210"));
    image.SetType64(RynDataVideoImage::kFrameNumber, n);
    image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, rate);
    image.SetType64(RynDataVideoImage::kPixelBytes, r.frameBytes);
    image.SetType64(RynDataVideoImage::kTimeCode, 108000 + n);
    int64_t address = 0;
    image.QueryType64(RynDataVideoImage::kPixelAddress, &address);
    ZAVSimPicture::Draw(r, static_cast<uint64_t>(n), reinterpret_cast<uint8_t*>(address), r.frameBytes);
}

} // namespace fmttest
