// Table builders; every one but the full-to-SMPTE curve clamps to 0..1023.
#include "devicepanel/settings/UserLutTables.h"

#include <algorithm>
#include <cmath>

namespace {
// Fills caller-owned arrays of kUserLutEntries doubles, one table per call, with no state kept
// between calls.
double Clamp(double v)
{
    return std::min(1023.0, std::max(0.0, v));
}
} // namespace

void FillLutGainOffset(double* table, double gain, int offset)
{
    for (int i = 0; i < kUserLutEntries; ++i)
        table[i] = Clamp((i + offset) * gain);
}

void FillLutLogCurve(double* table, double gain, int offset)
{
    const double g = (gain - 1.0) * 8.0 + 1.0;
    // With gain 1 and offset 0, input 0 gives about 9.2 and input 1000 about 921.
    for (int i = 0; i < kUserLutEntries; ++i)
        table[i] = Clamp((std::pow(10.0, i / 500.0) / 0.02714 + offset) * g * 0.25);
}

void FillLutIdentity(double* table)
{
    // Input 1024 has no 10-bit code of its own and repeats 1023.
    for (int i = 0; i < kUserLutEntries; ++i)
        table[i] = std::min(i, 1023);
}

void FillLutSmpteToFull(double* table)
{
    for (int i = 0; i < kUserLutEntries; ++i)
        table[i] = i <= 64 ? 0.0 : i >= 940 ? 1023.0 : (i - 64) * 1.167808219178082;
}

void FillLutFullToSmpte(double* table)
{
    // Input 1023 lands on 940, input 0 on 64.
    for (int i = 0; i < kUserLutEntries; ++i)
        table[i] = i * 0.8563049853372434 + 64.0;
}
