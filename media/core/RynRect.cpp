/*
 * Keeps a rectangle of 32-bit edges whose setters swap a reversed pair, so left does not exceed
 * right and top does not exceed bottom. Shifts and sizes are computed in 64 bits and cut back to
 * 32 by Wrap.
 */
#include "media/core/RynRect.h"

#include <utility>

namespace {

// Coordinates wrap like the 32-bit fields they are, without signed overflow.
int32_t Wrap(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

RynRect::RynRect() : left(0), top(0), right(0), bottom(0) {}

RynRect::RynRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b)
{
    Order();
}

RynRect::~RynRect() = default;

void RynRect::Order()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

void RynRect::Set(int32_t l, int32_t t, int32_t r, int32_t b)
{
    left = l;
    top = t;
    right = r;
    bottom = b;
    Order();
}

void RynRect::SetLeftRight(int32_t l, int32_t r)
{
    left = l;
    right = r;
    Order();
}

void RynRect::SetLeftRight(int64_t l, int64_t r)
{
    // Both values are cut to 32 bits first, so the ordering compares the edges as they are stored.
    SetLeftRight(Wrap(l), Wrap(r));
}

void RynRect::SetTopBottom(int32_t t, int32_t b)
{
    top = t;
    bottom = b;
    Order();
}

void RynRect::SetTopBottom(int64_t t, int64_t b)
{
    SetTopBottom(Wrap(t), Wrap(b));
}

void RynRect::Offset(int64_t dx, int64_t dy)
{
    int32_t x = Wrap(dx);
    int32_t y = Wrap(dy);
    left = Wrap(int64_t(left) + x);
    right = Wrap(int64_t(right) + x);
    top = Wrap(int64_t(top) + y);
    bottom = Wrap(int64_t(bottom) + y);
    // A shift can wrap one edge only: right at 2147483647 moved by 1 becomes -2147483648 and must
    // be swapped with left.
    Order();
}

void RynRect::OffsetVertical(int64_t dy)
{
    int32_t y = Wrap(dy);
    top = Wrap(int64_t(top) + y);
    bottom = Wrap(int64_t(bottom) + y);
}

int32_t RynRect::GetWidth() const
{
    // Widened before subtracting, as the distance can exceed 32 bits. Edges 0 and 1280 give 1280,
    // so right lies just past the area.
    int64_t w = int64_t(right) - left;
    return Wrap(w < 0 ? -w : w);
}

int32_t RynRect::GetHeight() const
{
    int64_t h = int64_t(bottom) - top;
    return Wrap(h < 0 ? -h : h);
}

// Shrinks this rectangle in place, even when the result is false. Edges 0 to 10 against 20 to 30
// both clamp to 20, leaving no width, so the answer is false; rectangles that only touch give
// false too.
bool RynRect::Intersect(const RynRect& o)
{
    left = Clamp(left, o.left, o.right);
    right = Clamp(right, o.left, o.right);
    top = Clamp(top, o.top, o.bottom);
    bottom = Clamp(bottom, o.top, o.bottom);
    return left != right && top != bottom;
}
