// A picture area. Every setter keeps left <= right and top <= bottom, so
// widths and heights are never negative.
#pragma once

#include <cstdint>

// Holds four 32-bit edges with setters, offsets, an intersection and an exact equality test on
// them. The edges are public, so code that assigns them directly must keep the order that the
// setters keep. The 64-bit overloads take the same pairs of edges in a wider type.
class RynRect {
public:
    RynRect();
    RynRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    RynRect(const RynRect&) = default;
    RynRect& operator=(const RynRect&) = default;
    virtual ~RynRect();

    void Set(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetLeftRight(int32_t left, int32_t right);
    void SetLeftRight(int64_t left, int64_t right);
    void SetTopBottom(int32_t top, int32_t bottom);
    void SetTopBottom(int64_t top, int64_t bottom);
    void Offset(int64_t dx, int64_t dy);
    void OffsetVertical(int64_t dy);
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    bool Intersect(const RynRect& other);

    bool operator==(const RynRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    // Defined through operator==, so the two cannot disagree when an edge is added.
    bool operator!=(const RynRect& o) const { return !(*this == o); }

    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

private:
    void Order();
};
