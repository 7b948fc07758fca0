// Caption costs per video frame: decoding a frame's 608 pairs, drawing and
// reading a line-21 waveform, and burning a full caption screen.
#include "captions/CVRDCaptionDecoder608.h"
#include "captions/CVRDCaptionRenderer.h"
#include "captions/CVRDLine21Captioner.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Fills all 15 rows with text by feeding the decoder byte pairs, the same path BM_DecodeFramePairs
// times.
VRDSharedRef<CVRDCaptionDecoder608> FullScreenDecoder()
{
    VRDSharedRef<CVRDCaptionDecoder608> decoder;
    CVRDCaptionDecoder608::Create(decoder);
    decoder->SetDisplayChannel(0);
    // Resume direct captioning puts characters straight on the displayed screen, so no
    // end-of-caption code is needed before burning.
    decoder->ProcessNew608FrameData(CaptionData(AddOddParity608(0x14), AddOddParity608(0x29)));
    for (uint8_t row = 0; row < 15; ++row)
    {
        static const uint8_t kPacRows[15][2] = {{0x11, 0x40}, {0x11, 0x60}, {0x12, 0x40}, {0x12, 0x60}, {0x15, 0x40},
                                                {0x15, 0x60}, {0x16, 0x40}, {0x16, 0x60}, {0x17, 0x40}, {0x17, 0x60},
                                                {0x10, 0x40}, {0x13, 0x40}, {0x13, 0x60}, {0x14, 0x40}, {0x14, 0x60}};
        // The offset runs through 0, 2 up to 12 and wraps, which changes the colour by row and
        // leaves the underline bit clear; row 8 sends 0x60 + 2 = 0x62.
        decoder->ProcessNew608FrameData(
            CaptionData(AddOddParity608(kPacRows[row][0]), AddOddParity608(uint8_t(kPacRows[row][1] + 2 * (row % 7)))));
        // 16 pairs of two characters fill the 32 columns of a row.
        for (int i = 0; i < 16; ++i)
            decoder->ProcessNew608FrameData(CaptionData(AddOddParity608(uint8_t('A' + i)), AddOddParity608('b')));
    }
    return decoder;
}
}  // namespace

static void BM_DecodeFramePairs(benchmark::State& state)
{
    VRDSharedRef<CVRDCaptionDecoder608> decoder;
    CVRDCaptionDecoder608::Create(decoder);
    decoder->ProcessNew608FrameData(CaptionData(AddOddParity608(0x14), AddOddParity608(0x25)));
    uint8_t c = 0;
    for (auto _ : state)
    {
        decoder->ProcessNew608FrameData(CaptionData(AddOddParity608(uint8_t('A' + c % 26)), AddOddParity608('x')));
        // A carriage return after every 16 pairs (32 characters) starts a new row once one is
        // full. c wraps at 256, a multiple of 16, so the spacing holds.
        if (++c % 16 == 0)
            decoder->ProcessNew608FrameData(CaptionData(AddOddParity608(0x14), AddOddParity608(0x2D)));
    }
}
BENCHMARK(BM_DecodeFramePairs);

static void BM_Line21EncodeDecode(benchmark::State& state)
{
    CVRDLine21Captioner captioner;
    uint8_t b1 = 0, b2 = 0;
    for (auto _ : state)
    {
        // Both bytes already carry odd parity (0x14 becomes 0x94), so they skip AddOddParity608.
        const uint8_t* line = captioner.EncodeLine(0x94, 0x2C);
        benchmark::DoNotOptimize(CVRDLine21Captioner::DecodeCCBytes_NTSC(line, b1, b2));
    }
}
BENCHMARK(BM_Line21EncodeDecode);

static void BM_BurnFullScreen(benchmark::State& state)
{
    const uint32_t format = uint32_t(state.range(0)), width = uint32_t(state.range(1)), height = uint32_t(state.range(2));
    VRDSharedRef<CVRDCaptionDecoder608> decoder = FullScreenDecoder();
    // Format 0 packs 48 pixels into 128 bytes and rounds up to whole groups: 1920 pixels give 40 *
    // 128 = 5120 bytes.
    const uint32_t rowBytes = format == 1 ? width * 2 : format == 0 ? (width + 47) / 48 * 128 : width * 4;
    std::vector<uint8_t> frame(size_t(rowBytes) * height);
    for (auto _ : state)
        decoder->BurnCaptions(frame.data(), width, height, format, rowBytes);
}
BENCHMARK(BM_BurnFullScreen)->Args({1, 720, 486})->Args({2, 1920, 1080})->Args({0, 1920, 1080});
