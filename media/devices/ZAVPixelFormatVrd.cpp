// One table of (pixel format, card frame-buffer format) pairs: card formats
// 0-20 are the pixel formats one above them; the ARGB and unused card formats
// have no framework counterpart.
#include "media/devices/ZAVPixelFormatVrd.h"

namespace {

struct Pair {
    int pixel;
    int card;
};

constexpr Pair kPairs[26] = {
    {1, 0},   {2, 1},   {3, 2},   {4, 3},   {5, 4},   {6, 5},   {7, 6},   {8, 7},   {9, 8},
    {10, 9},  {11, 10}, {12, 11}, {13, 12}, {14, 13}, {15, 14}, {16, 15}, {17, 16}, {18, 17},
    {19, 18}, {20, 19}, {21, 20}, {0, 21},  {24, 22}, {0, 23},  {31, 24}, {32, 25},
};

}  // namespace

ZAVPixelFormatVrd::ZAVPixelFormatVrd(int cardFormat) : ZAVPixelFormat(PixelFormatId(cardFormat)) {}

ZAVPixelFormatVrd::~ZAVPixelFormatVrd() = default;

int ZAVPixelFormatVrd::PixelFormatId(int cardFormat)
{
    for (const Pair& p : kPairs)
        if (p.card == cardFormat)
            return p.pixel;
    return 0;
}

int ZAVPixelFormatVrd::CardFormat(int pixelFormatId)
{
    for (const Pair& p : kPairs)
        if (p.pixel == pixelFormatId)
            return p.card;
    return 26;
}
