/*
 * Decodes a channel's rate, geometry, standard and pixel format from register bits, then lets
 * VideoFormatFromState name the video format whose size fills the raster. The raster is written
 * after the register reads, so a false return leaves it unchanged.
 */
#include "sdk/src/VRDSimRaster.h"

#include "sdk/include/VRDEnums.h"
#include "sdk/src/VRDVideoFormats.h"

namespace {

constexpr uint32_t kGlobalControl[8] = {0, 377, 378, 379, 380, 381, 382, 383};
constexpr uint32_t kChannelControl[8] = {1, 5, 257, 260, 384, 388, 392, 396};
constexpr uint32_t kGlobalControl2 = 267;

}  // namespace

bool VRDSimChannelRaster(ZAVSimBoard& board, uint32_t channel, zavsim::ZAVSimRaster* raster) {
    if (channel > 7 || !raster) return false;
    uint32_t multi = 0, global = 0, control = 0;
    const bool canMulti = (board.Model().flags & ZAVSimBoardModel::kMultiFormat) != 0;
    // Unless the board supports multi-format mode and has it switched on, all channels take their
    // format from the first global register.
    if (canMulti && !board.ReadRegister(kGlobalControl2, 1u << 16, 16, &multi)) return false;
    if (!board.ReadRegister(multi ? kGlobalControl[channel] : kGlobalControl[0], 0xFFFFFFFFu, 0, &global) ||
        !board.ReadRegister(kChannelControl[channel], 0xFFFFFFFFu, 0, &control))
        return false;
    // Bit 22 holds the fourth rate bit, so code 8 (50.00) has the low three bits clear.
    const auto rate = static_cast<VRDFrameRate>((global & 7u) | (((global >> 22) & 1u) << 3));
    auto geometry = static_cast<VRDFrameGeometry>((global >> 3) & 15u);
    uint32_t quad = 0;
    // A failed read here counts as not quad.
    if (board.ReadRegister(kGlobalControl2, 1u << (channel < 4 ? 3 : 12), channel < 4 ? 3 : 12, &quad) && quad)
        geometry = GetQuadFrameGeometry(geometry);
    const auto standard = static_cast<VRDStandard>((global >> 7) & 7u);
    const auto format = static_cast<VRDFrameBufferFormat>(((control >> 1) & 15u) | (((control >> 6) & 1u) << 4));
    VRDVideoFormat videoFormat = VRD_FORMAT_UNKNOWN;
    VideoFormatFromState(&videoFormat, rate, geometry, standard, false, false);
    uint32_t width = GetVideoFormatWidth(videoFormat), height = GetVideoFormatHeight(videoFormat);
    // A state that names no format falls back to 1920x1080.
    if (width == 0 || height == 0) {
        width = 1920;
        height = 1080;
    }
    *raster = zavsim::ZAVSimRaster{};
    raster->width = width;
    raster->height = height;
    raster->pixelFormat = static_cast<uint32_t>(format);
    raster->rowBytes = CalcRowBytesForFormat(format, width);
    if (raster->rowBytes == 0) raster->rowBytes = width * 2;
    return true;
}
