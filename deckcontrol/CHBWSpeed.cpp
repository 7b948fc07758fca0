// Speeds in 1/65520 frame units.
#include "deckcontrol/CHBWSpeed.h"

#include <cmath>
#include <cstdlib>

// The default is one whole unit, not zero, which is why CHBWPos starts its fraction with an
// explicit 0.
CHBWSpeed::CHBWSpeed() : mValue(kUnit) {}

CHBWSpeed::CHBWSpeed(int32_t value) : mValue(value) {}

CHBWSpeed::CHBWSpeed(int32_t numerator, int32_t denominator) : mValue(0)
{
    Set(numerator, denominator);
}

void CHBWSpeed::Set(int32_t value)
{
    mValue = value;
}

void CHBWSpeed::Set(int32_t numerator, int32_t denominator)
{
    if (denominator == 0) {
        // A zero denominator gives the largest speed.
        mValue = 0x7FFFFFFF;
        return;
    }
    // Multiply, then divide rounding halves away from zero.
    int64_t product = static_cast<int64_t>(kUnit) * numerator;
    int64_t d = denominator;
    bool negative = (product < 0) != (d < 0);
    uint64_t ap = static_cast<uint64_t>(product < 0 ? -product : product);
    uint64_t ad = static_cast<uint64_t>(d < 0 ? -d : d);
    // Adding half the divisor rounds the magnitude: 1/32 is 2047.5 and becomes 2048, and -1/32
    // becomes -2048.
    uint64_t q = (ap + ad / 2) / ad;
    // Negative results may reach one further, to -2147483648; beyond the range the value is -1.
    if (q > 0x7FFFFFFFull + (negative ? 1 : 0)) {
        mValue = -1;
        return;
    }
    mValue = negative ? static_cast<int32_t>(-static_cast<int64_t>(q)) : static_cast<int32_t>(q);
}

CHBWSpeed& CHBWSpeed::operator=(double speed)
{
    double v = std::trunc(speed * kUnit);
    // The negated comparison also catches NaN, which ends up at the minimum.
    if (!(v >= -2147483648.0))
        v = -2147483648.0;
    if (!(v <= 2147483647.0))
        v = 2147483647.0;
    mValue = static_cast<int32_t>(v);
    return *this;
}

CHBWSpeed& CHBWSpeed::operator=(CHBWSpeed const& other)
{
    mValue = other.mValue;
    return *this;
}

int32_t CHBWSpeed::Get() const
{
    return mValue;
}

int32_t CHBWSpeed::Abs() const
{
    // Negating as unsigned avoids signed overflow; -2147483648 comes back unchanged.
    return mValue < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(mValue)) : mValue;
}

int32_t CHBWSpeed::Whole() const
{
    return mValue / kUnit;
}

int32_t CHBWSpeed::Frac() const
{
    return mValue % kUnit;
}

// Keeps the non-negative fraction and returns the whole part rounded down: -98280 returns -2 and
// leaves 32760, whereas Whole and Frac give -1 and -32760.
int32_t CHBWSpeed::Fractionalize()
{
    int32_t q = mValue / kUnit;
    int32_t r = mValue % kUnit;
    if (r < 0) {
        r += kUnit;
        --q;
    }
    mValue = r;
    return q;
}
