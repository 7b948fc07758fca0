// Transport time code: stepping at a speed within an optional loop range.
#include "deckcontrol/CHBWTransTC.h"

namespace {

// Keeps a transport position that steps at a set speed and can loop in a range whose end is
// excluded. Each step moves by speed times PlayCount, wraps the result with Modulo when the range
// has a length, and changes mIndex by one. PlayCount caches its result for slow speeds, so
// SetSpeed, SetTC and the steps call MarkStale when position or speed changes.
const int32_t kUnit = CHBWSpeed::kUnit;

int32_t wrap(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

} // namespace

CHBWTransTC::CHBWTransTC()
    : mStart(0), mEnd(0), mLength(0), mPosition(0, 0), mSpeed(0), mStale(1), mIndex(0), mPlayCount(1)
{
}

void CHBWTransTC::MarkStale()
{
    mStale = 1;
}

void CHBWTransTC::SetRange(int32_t a, int32_t b)
{
    // Reversed bounds are swapped: SetRange(100, 40) stores 40 to 100 with length 60. An end of -1
    // is kept as given; the unsigned length is then huge, 4294967285 for a start of 10. Equal
    // bounds give length 0, which turns looping off.
    if (b == -1 || a < b) {
        mStart = a;
        mEnd = b;
        mLength = static_cast<uint32_t>(b) - static_cast<uint32_t>(a);
    } else {
        mStart = b;
        mEnd = a;
        mLength = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
    }
}

void CHBWTransTC::SetSpeed(CHBWSpeed const& speed)
{
    mSpeed = speed;
    MarkStale();
    int32_t v = speed.Get();
    // Normal speed in either direction starts at the beginning of the frame, other speeds at half
    // a frame (32760), which leaves room on both sides before the frame changes.
    mPosition.Set(mPosition.floor(), 0);
    if (v != kUnit && v != -kUnit)
        mPosition.Set(mPosition.floor(), kUnit / 2);
}

void CHBWTransTC::SetTC(CHBWPos const& position)
{
    if (&position != &mPosition)
        mPosition = position;
    // Modulo returns early without a range, so the cache is marked stale here as well.
    MarkStale();
    Modulo();
    mIndex = 0;
}

void CHBWTransTC::SetTC(int32_t frame)
{
    mPosition.Set(frame, 0);
    mIndex = 0;
    Modulo();
    MarkStale();
}

int32_t CHBWTransTC::operator=(int32_t frame)
{
    SetTC(frame);
    return mPosition.floor();
}

CHBWPos& CHBWTransTC::operator=(CHBWPos const& position)
{
    SetTC(position);
    return mPosition;
}

CHBWSpeed& CHBWTransTC::operator=(CHBWSpeed const& speed)
{
    mSpeed = speed;
    return mSpeed;
}

CHBWTransTC& CHBWTransTC::operator=(CHBWTransTC const& other)
{
    if (this == &other)
        return *this;
    mStart = other.mStart;
    mEnd = other.mEnd;
    mLength = static_cast<uint32_t>(mEnd) - static_cast<uint32_t>(mStart);
    mSpeed = other.mSpeed;
    mPosition = other.mPosition;
    mIndex = other.mIndex;
    mPlayCount = other.mPlayCount;
    mStale = other.mStale;
    return *this;
}

int32_t& CHBWTransTC::operator++()
{
    // At slow speeds one step skips the repeats: at 16380, a quarter of normal, from fraction 0
    // the count is 4 and the step 65520, one frame.
    mPosition.Advance(static_cast<int64_t>(mSpeed.Get()) * PlayCount());
    if (mLength)
        Modulo();
    mIndex = wrap(static_cast<int64_t>(mIndex) + 1);
    MarkStale();
    return mPosition.mWhole;
}

int32_t& CHBWTransTC::operator--()
{
    mPosition.Retreat(static_cast<int64_t>(mSpeed.Get()) * PlayCount());
    if (mLength)
        Modulo();
    mIndex = wrap(static_cast<int64_t>(mIndex) - 1);
    MarkStale();
    return mPosition.mWhole;
}

int32_t CHBWTransTC::operator+=(int32_t n)
{
    mPosition.Advance(static_cast<int64_t>(n) * mSpeed.Get() * PlayCount());
    if (mLength)
        Modulo();
    mIndex = wrap(static_cast<int64_t>(mIndex) + 1);
    MarkStale();
    return mPosition.floor();
}

int32_t CHBWTransTC::operator-=(int32_t n)
{
    mPosition.Retreat(static_cast<int64_t>(n) * PlayCount() * mSpeed.Get());
    if (mLength)
        Modulo();
    mIndex = wrap(static_cast<int64_t>(mIndex) - 1);
    MarkStale();
    return mPosition.floor();
}

int32_t CHBWTransTC::GetTC() const
{
    return mPosition.floor();
}

int32_t CHBWTransTC::GetTC(short& playCount)
{
    playCount = static_cast<short>(PlayCount());
    return mPosition.floor();
}

int32_t CHBWTransTC::GetTC(unsigned short& playCount)
{
    playCount = static_cast<unsigned short>(PlayCount());
    return mPosition.floor();
}

int32_t CHBWTransTC::GetTC(int32_t& playCount)
{
    playCount = PlayCount();
    return mPosition.floor();
}

int32_t CHBWTransTC::GetTC(uint32_t& playCount)
{
    playCount = static_cast<uint32_t>(PlayCount());
    return mPosition.floor();
}

void CHBWTransTC::GetCPos(CHBWPos& position)
{
    position = mPosition;
}

void CHBWTransTC::GetCSpeed(CHBWSpeed& speed)
{
    speed = mSpeed;
}

int32_t CHBWTransTC::GetLSpeed()
{
    return mSpeed.Get();
}

int32_t CHBWTransTC::GetIn()
{
    return mStart;
}

int32_t CHBWTransTC::GetOut()
{
    return mEnd;
}

int32_t CHBWTransTC::GetDur()
{
    return wrap(static_cast<int64_t>(mEnd) - mStart);
}

int32_t CHBWTransTC::GetIndex()
{
    return mIndex;
}

int32_t CHBWTransTC::PlayCount()
{
    if (!mStale)
        return mPlayCount;
    int32_t v = mSpeed.Get();
    int64_t magnitude = v < 0 ? -static_cast<int64_t>(v) : v;
    // These cases show a frame once and leave the cache stale; the zero test also keeps the
    // division below valid.
    if (v == 0 || magnitude >= kUnit)
        return 1;
    // Counts the steps until the fraction leaves the frame. Forward at 16380 from 32760, 32759 /
    // 16380 is 1, plus 1 gives 2; in reverse, 32760 / 16380 is 2, plus 1 gives 3.
    int64_t c = v > 0 ? (kUnit - 1 - mPosition.frac()) / magnitude : mPosition.frac() / magnitude;
    mPlayCount = static_cast<int32_t>((c < 0 ? -c : c) + 1);
    mStale = 0;
    return mPlayCount;
}

void CHBWTransTC::Modulo()
{
    if (mLength == 0)
        return;
    int32_t whole = mPosition.floor();
    // The offset below is unsigned, so a frame just before zero is first raised by one length. In
    // range 0 to 100, -1 becomes 99 and stays 99; unraised, 4294967295 % 100 would give 95.
    if (whole >= -99 && whole <= -1)
        whole = wrap(static_cast<int64_t>(whole) + mLength);
    // The fraction is already normalised by CHBWPos; its carry is 0.
    int32_t carry = 0;
    uint32_t offset = static_cast<uint32_t>(whole) - static_cast<uint32_t>(mStart);
    whole = wrap(static_cast<int64_t>(mStart) + offset % mLength + carry);
    mPosition.Set(whole, mPosition.frac());
    MarkStale();
}
