// One table of (framework index, card format) pairs serves both directions;
// the first match wins, so card format 32 (525 59.94) reads as 525i29.97 and
// the three 1080p rows own two card formats each.  525i23.98 and 525i29.97
// pair with the card formats of their own rates (34 and 32): paired the other
// way round, a capture set to 525i29.97 ran the card at 23.98 frames a second.
#include "media/devices/ZAVVideoFormatVrd.h"

#include <cstddef>

namespace {

struct Pair {
    int framework;
    int card;
};

constexpr Pair kPairs[] = {
    {0, 0},   {1, 34},  {2, 32},  {3, 32},  {4, 35},  {5, 36},  {6, 37},  {7, 33},  {8, 21},  {9, 0},
    {10, 22}, {11, 0},  {12, 0},  {13, 17}, {14, 4},  {15, 5},  {16, 1},  {17, 2},  {18, 3},  {19, 6},
    {20, 7},  {21, 28}, {22, 29}, {23, 30}, {24, 11}, {25, 12}, {26, 10}, {27, 8},  {28, 9},  {29, 23},
    {29, 18}, {29, 18}, {30, 24}, {30, 19}, {30, 19}, {31, 25}, {31, 20}, {31, 20}, {32, 15}, {33, 16},
    {34, 27}, {35, 0},  {36, 0},  {37, 13}, {38, 14}, {39, 26}, {40, 112}, {41, 113}, {42, 114}, {43, 111},
    {44, 110}, {45, 64}, {46, 65}, {47, 66}, {48, 67}, {49, 68}, {50, 0},  {51, 0},  {52, 80}, {53, 81},
    {54, 82}, {55, 94}, {56, 95}, {57, 83}, {58, 84}, {59, 85}, {60, 92}, {61, 93}, {62, 100}, {63, 101},
    {64, 102}, {65, 86}, {66, 87}, {67, 88}, {70, 89}, {71, 90}, {72, 91}, {73, 96}, {74, 97}, {75, 103},
    {76, 104}, {77, 105},
};
static_assert(sizeof(kPairs) / sizeof(kPairs[0]) == 82, "82 pairs");

}  // namespace

ZAVVideoFormatVrd::ZAVVideoFormatVrd(int cardFormat) : ZAVVideoFormat(FrameworkIndex(cardFormat)) {}

ZAVVideoFormatVrd::~ZAVVideoFormatVrd() = default;

void ZAVVideoFormatVrd::SetFromCardFormat(int cardFormat)
{
    static_cast<ZAVVideoFormat&>(*this) = ZAVVideoFormat(FrameworkIndex(cardFormat));
}

int ZAVVideoFormatVrd::FrameworkIndex(int cardFormat)
{
    for (const Pair& p : kPairs)
        if (p.card == cardFormat)
            return (p.framework < 0 || p.framework > 77) ? 0 : p.framework;
    return 0;
}

int ZAVVideoFormatVrd::CardFormat(int frameworkIndex)
{
    for (const Pair& p : kPairs)
        if (p.framework == frameworkIndex)
            return p.card;
    return 0;
}

int RynRateToVRDFrameRate(int rateCode)
{
    static const int kRates[17] = {0, 14, 13, 18, 17, 16, 15, 7, 6, 5, 4, 3, 10, 9, 8, 2, 1};
    return (rateCode >= 1 && rateCode <= 16) ? kRates[rateCode] : 0;
}
