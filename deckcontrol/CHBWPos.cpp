// Frame positions with a sub-frame fraction.
#include "deckcontrol/CHBWPos.h"

namespace {

const int64_t kUnit = CHBWSpeed::kUnit;

// Rounds down where C++ division truncates toward zero: -1 over 65520 gives -1, not 0. Normalize
// needs this to keep the fraction non-negative.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

CHBWPos::CHBWPos() : mWhole(0), mFrac(0) {}

CHBWPos::CHBWPos(int32_t whole, int32_t frac) : mWhole(0), mFrac(0)
{
    Set(whole, frac);
}

CHBWPos::CHBWPos(CHBWSpeed const& amount) : mWhole(0), mFrac(0)
{
    Set(amount);
}

// Accepts a fraction of either sign and any size; Normalize carries the excess, so 2 and -1 become
// 1 and 65519.
CHBWPos& CHBWPos::Set(int32_t whole, int32_t frac)
{
    mWhole = whole;
    mFrac.Set(frac);
    Normalize();
    return *this;
}

CHBWPos& CHBWPos::Set(CHBWSpeed const& amount)
{
    mWhole = 0;
    mFrac.Set(amount.Get());
    Normalize();
    return *this;
}

CHBWPos& CHBWPos::SetAsFrac(int32_t numerator, int32_t denominator)
{
    if (denominator == 0) {
        // A zero denominator gives position 0 instead of a division fault.
        mWhole = 0;
        mFrac.Set(0);
        return *this;
    }
    int64_t n = numerator, d = denominator;
    mWhole = static_cast<int32_t>(n / d);
    // The remainder has the numerator's sign and is scaled in 64 bits to avoid overflow. For -1/2
    // this gives 0 and -32760, which Normalize turns into -1 and 32760.
    mFrac.Set(static_cast<int32_t>((n % d) * kUnit / d));
    Normalize();
    return *this;
}

CHBWPos& CHBWPos::operator=(CHBWPos const& other)
{
    if (this != &other)
        Set(other.mWhole, other.mFrac.Get());
    return *this;
}

CHBWPos& CHBWPos::operator=(CHBWSpeed const& amount)
{
    return Set(amount);
}

int32_t CHBWPos::floor() const
{
    return mWhole;
}

int32_t CHBWPos::frac() const
{
    return mFrac.Get();
}

int32_t CHBWPos::fracbar() const
{
    // Distance to the largest fraction, not to the next frame: a fraction of 0 gives 65519.
    return static_cast<int32_t>(kUnit - 1) - mFrac.Get();
}

int32_t CHBWPos::ceil() const
{
    if (mFrac.Get() == 0)
        return mWhole;
    return mFrac.Get() < 0 ? mWhole - 1 : mWhole + 1;
}

bool CHBWPos::IsNeg() const
{
    return mWhole < 0 || mFrac.Get() < 0;
}

bool CHBWPos::IsPlus() const
{
    return mWhole > 0 || mFrac.Get() > 0;
}

bool CHBWPos::IsZero() const
{
    return mWhole == 0 && mFrac.Get() == 0;
}

void CHBWPos::Normalize()
{
    int64_t f = mFrac.Get();
    int64_t carry = floorDiv(f, kUnit);
    mWhole = static_cast<int32_t>(static_cast<int64_t>(mWhole) + carry);
    mFrac.Set(static_cast<int32_t>(f - carry * kUnit));
}

// Splits the amount first, so the fraction sum stays small. From 3 and 60000, an advance of 10000
// sums to 70000 and ends at 4 and 4480.
void CHBWPos::Advance(int64_t amount)
{
    int64_t whole = floorDiv(amount, kUnit);
    int64_t frac = amount - whole * kUnit;
    int64_t f = mFrac.Get() + frac;
    int64_t carry = floorDiv(f, kUnit);
    mWhole = static_cast<int32_t>(static_cast<int64_t>(mWhole) + whole + carry);
    mFrac.Set(static_cast<int32_t>(f - carry * kUnit));
    Normalize();
}

void CHBWPos::Retreat(int64_t amount)
{
    Advance(-amount);
}
