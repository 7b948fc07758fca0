// What the card device module measures of its input: the video format of the
// signal at the selected input (as devicepanel and the streaming plug-in
// read it), whether a captured frame's input still is the one the channel
// was set up with, the board's clock and whether the board still answers.
//
// The same signal reaches a card in more than one form: an interlaced
// picture as segmented frames, 1080p 50/59.94/60 at level A or B, a level-B
// picture or a 2160-line picture over two or four links whose every link
// carries a smaller format. Each is counted as the card's own format, so
// only a signal that really differs is a change.
#include "media/devices/RynDevice2Vrd.h"

#include "media/devices/ZAVVideoFormatVrd.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDVidProc.h"
#include "sdk/src/VRDVideoFormats.h"

#include <cstring>

namespace {

// "Video Input" values that name more than one input: both links of a dual
// link, and the two groups of four links of a quad picture.
constexpr uint32_t kDualLinkInput = 5;
constexpr uint32_t kQuadFirstGroup = 6;
constexpr uint32_t kQuadSecondGroup = 7;

struct FormatPair {
    int a, b;
};

// One picture, two card formats: interlaced and segmented-frame twins, and
// the level-A and level-B forms of 1080p 50, 59.94 and 60.
constexpr FormatPair kSameSignal[] = {
    {1, 28}, {2, 29}, {3, 30}, {32, 36}, {33, 37}, {18, 23}, {19, 24}, {20, 25},
};

// The format one link of a dual-link level-B 1080p picture carries.
constexpr FormatPair kDualLinkOf[] = {
    {18, 1}, {18, 28}, {19, 2}, {19, 29}, {20, 3}, {20, 30},
};

// A four-link picture (second) and the format each of its links carries (first).
constexpr FormatPair kQuadOf[] = {
    {1, 82},    {6, 80},    {7, 81},    {8, 92},    {9, 93},    {10, 85},   {11, 83},   {12, 84},   {13, 89},
    {14, 90},   {15, 86},   {16, 87},   {18, 100},  {23, 100},  {19, 101},  {24, 101},  {20, 102},  {25, 102},
    {26, 91},   {27, 88},   {110, 105}, {111, 104}, {112, 96},  {113, 97},  {114, 103}, {115, 106}, {116, 107},
};

bool SameSignal(int measured, int card)
{
    if (measured == card)
        return true;
    for (const FormatPair& p : kSameSignal)
        if ((p.a == measured && p.b == card) || (p.b == measured && p.a == card))
            return true;
    for (const FormatPair& p : kDualLinkOf)
        if (p.a == card && p.b == measured)
            return true;
    for (const FormatPair& p : kQuadOf)
        if (p.a == measured && p.b == card)
            return true;
    return false;
}

// The segmented-frame halves of the interlaced twins above: the card
// reports that form of such a signal when asked for the progressive reading.
constexpr int kSegmentedTwins[] = {28, 29, 30, 36, 37};

bool IsSegmentedTwin(int card)
{
    for (int f : kSegmentedTwins)
        if (f == card)
            return true;
    return false;
}

uint32_t InputOfSelection(uint32_t selection)
{
    if (selection == kDualLinkInput || selection == kQuadFirstGroup)
        return 0;
    if (selection == kQuadSecondGroup)
        return 4;
    return selection < kDualLinkInput ? selection : 0;
}

}  // namespace

int RynDevice2Vrd::MeasureInput(int card)
{
    if (!m_card)
        return -1;
    uint32_t selection = 0;
    m_card->ReadRegister(kVRegVideoInput, selection);
    const int measured =
        int(m_card->GetInputVideoFormat(InputOfSelection(selection), IsSegmentedTwin(card)));
    if (measured == 0)
        return 0;
    return SameSignal(measured, card) ? card : measured;
}

int RynDevice2Vrd::GetInputVideoFormat()
{
    if (!m_card)
        return -1;
    VRDVideoFormat card = VRDVideoFormat(0);
    m_card->GetVideoFormat(card, 0);
    const int measured = MeasureInput(int(card));
    if (measured <= 0)
        return measured;
    const int index = ZAVVideoFormatVrd::FrameworkIndex(measured);
    return index > 0 ? index : -1;
}

void RynDevice2Vrd::NoteConfiguredInput(bool capture)
{
    if (!capture || !m_card) {
        m_configuredInput = 0;
        return;
    }
    VRDVideoFormat card = VRDVideoFormat(0);
    m_card->GetVideoFormat(card, 0);
    const int measured = MeasureInput(int(card));
    m_configuredInput = measured > 0 ? measured : 0;
}

bool RynDevice2Vrd::InputChanged(int card)
{
    const int measured = MeasureInput(card);
    if (measured < 0)
        return false;
    const int configured = m_configuredInput.load();
    // A signal that arrives where there was none, in the format the card
    // runs in, is the input the capture was set up for.
    if (configured == 0 && measured == card) {
        m_configuredInput = measured;
        return false;
    }
    return measured != configured;
}

int64_t RynDevice2Vrd::GetClockMicroseconds()
{
    if (!m_card)
        return -1;
    uint8_t status[80] = {};
    if (!m_card->RingflowGetStatusCode(uint32_t(m_ringCode), status))
        return -1;
    // The status record's third time: the board's clock now, in the
    // driver's ticks, as a frame stamp counts them.
    uint64_t now = 0;
    std::memcpy(&now, status + 40, sizeof now);
    return now ? FrameTimeMicroseconds(now) : -1;
}

bool RynDevice2Vrd::IsResponding()
{
    uint32_t id = 0;
    return m_card && m_card->ReadRegister(kRegDeviceID, id);
}
