// Matte colour conversions.
#include "devicepanel/panes/DsKeyerMatte.h"

#include <algorithm>

// Converts the matte colour both ways between RGB and the packed word. The two functions must
// change together, since each relies on the other's matrix and bit positions.
uint32_t MatteWordFromColor(const QColor& color)
{
    const double r = color.redF() * 1023.0, g = color.greenF() * 1023.0, b = color.blueF() * 1023.0;
    const double y = 0.2567882 * r + 0.5041294 * g + 0.0979059 * b + 0.5;
    // Grey has no chroma, so U and V become 512, the zero point that ColorFromMatteWord() takes
    // off.
    const double u = -0.1482235 * r - 0.2909922 * g + 0.4392157 * b + 512 + 0.5;
    const double v = 0.4392157 * r - 0.3677882 * g - 0.0714275 * b + 512 + 0.5;
    auto ten = [](double x) { return uint32_t(std::clamp(x, 0.0, 1023.0)); };
    return (ten(v) << 20) | (ten(y) << 10) | ten(u);
}

QColor ColorFromMatteWord(uint32_t w)
{
    const double v = double((w >> 20) & 0x3FF) - 512;
    const double y = double((w >> 10) & 0x3FF) * 1.16438355;
    const double u = double(w & 0x3FF) - 512;
    // Clamps because a word can describe a colour outside RGB.
    auto channel = [](double x) { return std::clamp(int(x / 1023.0 * 255.0 + 0.5), 0, 255); };
    return QColor(channel(y + 1.59602715 * v), channel(y - 0.3911598 * u - 0.81296805 * v), channel(y + 2.01723105 * u),
                  255);
}
