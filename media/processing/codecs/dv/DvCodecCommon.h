// Shared by the stand-in DV encoder and decoder libraries: the handle they
// hand out and the pixel-format code both accept.
#pragma once

#include "../standin/StandinFrames.h"

#define DV_EXPORT extern "C" __attribute__((visibility("default")))

namespace dvstandin {

// "UYVY" in memory order: the packed 4:2:2 layout of 2vuy.
constexpr uint32_t kPixelUyvy = 0x59565955;

struct Coder {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    int width = 0, height = 0, format = 0;
    standin::Conversions conversions;
    ~Coder()
    {
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }
};

} // namespace dvstandin
