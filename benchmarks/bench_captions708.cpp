/*
 * Times 608 captions on their way into and out of ancillary data. One benchmark feeds the
 * translator a byte pair per iteration and has it build a SMPTE 334 packet; the other builds a
 * single packet before timing, then repeatedly inserts it into a VANC buffer and has a 708 decoder
 * search for it.
 */
#include "captions/CVRDCaptionDecoder708.h"
#include "captions/CVRDCaptionTranslator608to708.h"
#include "captions/CVRDSMPTEAncData.h"
#include "captions/Line21Types.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
void BM_TranslateFrame(benchmark::State& state)
{
    VRDSharedRef<CVRDCaptionTranslator608to708> t;
    CVRDCaptionTranslator608to708::Create(t);
    const char text[] = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG ";
    size_t i = 0;
    for (auto _ : state)
    {
        // The text has 44 characters and i stays even, so the last pair is 42 and 43 and the
        // terminating null is never sent.
        CaptionData data(AddOddParity608(uint8_t(text[i % 44])), AddOddParity608(uint8_t(text[(i + 1) % 44])));
        i += 2;
        t->ProcessNew608FrameData(data);
        const uint16_t* words = nullptr;
        int count = 0;
        t->MakeSMPTE334AncPacket(VRD_FRAMERATE_2997, 1, words, count);
        benchmark::DoNotOptimize(words);
    }
}
BENCHMARK(BM_TranslateFrame);

void BM_InsertAndFindInVanc(benchmark::State& state)
{
    const VRDFrameBufferFormat fb = VRDFrameBufferFormat(state.range(0));
    const VRDFormatDescriptor d = CVRDSMPTEAncData::VancDescriptor(VRD_FORMAT_1080i_5994, fb);
    // linePitch counts 32-bit words, hence the factor 4 for bytes.
    std::vector<uint8_t> frame(size_t(d.numLines) * size_t(d.linePitch) * 4, 0x40);
    VRDSharedRef<CVRDCaptionTranslator608to708> t;
    CVRDCaptionTranslator608to708::Create(t);
    VRDSharedRef<CVRDCaptionDecoder708> decoder;
    CVRDCaptionDecoder708::Create(decoder);
    const uint16_t* words = nullptr;
    int count = 0;
    // InsertAncPacketIntoLine is given no packet, so the translator has to make one first.
    t->MakeSMPTE334AncPacket(VRD_FRAMERATE_2997, 1, words, count);
    for (auto _ : state)
    {
        t->InsertAncPacketIntoLine(frame.data(), VRD_FORMAT_1080i_5994, fb, 20);
        benchmark::DoNotOptimize(decoder->FindSMPTE334AncPacketInVideoFrame(frame.data(), VRD_FORMAT_1080i_5994, fb));
    }
}
BENCHMARK(BM_InsertAndFindInVanc)->Arg(VRD_FBF_10BIT_YCBCR)->Arg(VRD_FBF_8BIT_YCBCR);
}  // namespace

BENCHMARK_MAIN();
