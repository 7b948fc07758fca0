// Clip-relative operations of the transport time code.
#include "deckcontrol/CHBWTransTC2.h"

// Reads and sets the transport position counted from the start of its range, with setters that
// limit a frame to the range. State and stepping stay in CHBWTransTC, and SetSpeed and the
// assignments pass straight on to it.
CHBWTransTC2::CHBWTransTC2() : CHBWTransTC() {}

int32_t CHBWTransTC2::In()
{
    return mStart;
}

int32_t CHBWTransTC2::Out()
{
    return mEnd;
}

int32_t CHBWTransTC2::GetIndex()
{
    return mIndex;
}

int32_t CHBWTransTC2::GetRepeat()
{
    return PlayCount();
}

int32_t CHBWTransTC2::GetLastPlayCount()
{
    return mPlayCount;
}

int32_t CHBWTransTC2::GetClipTC()
{
    return static_cast<int32_t>(static_cast<uint32_t>(mPosition.floor()) - static_cast<uint32_t>(mStart));
}

void CHBWTransTC2::SetClipTC(int32_t n)
{
    SetTC(static_cast<int32_t>(static_cast<uint32_t>(mStart) + static_cast<uint32_t>(n)));
}

void CHBWTransTC2::SetClipTCLimit(int32_t n)
{
    int64_t f = static_cast<int64_t>(mStart) + n;
    // Only the upper side is limited. With range 100 to 200, n = 30 gives 130 and n = 150 gives
    // 199, the last frame before the excluded end.
    if (f < mEnd)
        SetTC(static_cast<int32_t>(f));
    else
        SetTC(static_cast<int32_t>(static_cast<int64_t>(mEnd) - 1));
}

void CHBWTransTC2::SetTCLimit(int32_t frame)
{
    int64_t f = frame < mStart ? mStart : (frame < mEnd ? frame : static_cast<int64_t>(mEnd) - 1);
    mPosition.Set(static_cast<int32_t>(f), 0);
}

void CHBWTransTC2::SetSpeed(CHBWSpeed const& speed)
{
    CHBWTransTC::SetSpeed(speed);
}

void CHBWTransTC2::SetSpeedZero(CHBWSpeed const& speed)
{
    mSpeed = speed;
    MarkStale();
    // At other speeds the fraction is kept, where SetSpeed would move it to half a frame.
    if (speed.Get() == CHBWSpeed::kUnit || speed.Get() == -CHBWSpeed::kUnit)
        mPosition.Set(mPosition.floor(), 0);
}

CHBWTransTC2& CHBWTransTC2::operator=(CHBWTransTC2 const& other)
{
    CHBWTransTC::operator=(static_cast<CHBWTransTC const&>(other));
    return *this;
}

CHBWPos& CHBWTransTC2::operator=(CHBWPos const& position)
{
    return CHBWTransTC::operator=(position);
}

CHBWSpeed& CHBWTransTC2::operator=(CHBWSpeed const& speed)
{
    return CHBWTransTC::operator=(speed);
}
