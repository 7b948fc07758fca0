// When a tape frame begins, from position readings of a deck whose frames
// start at known moments: the estimate must land within half a frame of the
// truth whatever part of the frame each reading falls in, where the old
// mean of "reading time + frames to go" was late by where the readings fell.
#include "ingestdesk/engines/TapeCrossing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr double kFrameUs = 1001000.0 / 30.0;

// A deck whose frame p begins at origin + (p - first) frames.
struct Deck {
    double origin;
    uint32_t first;
    double Begin(uint32_t p) const { return origin + (double(p) - double(first)) * kFrameUs; }
    uint32_t At(double t) const { return first + uint32_t(std::floor((t - origin) / kFrameUs)); }
    // A reading whose exchange runs from `start` for `length` microseconds,
    // the deck taking its position `read` into it.
    TapeCrossing::Reading Read(double start, double length, double read) const {
        return {At(start + read), int64_t(start), int64_t(std::ceil(start + length))};
    }
};

}  // namespace

// Readings every 17 ms (the edit engine's step and an exchange) fall at
// every place in the frames: after five positions the bounds are far
// narrower than a frame and the middle is within a quarter of the truth.
TEST(TapeCrossing, ReadingsAtEveryPhaseCloseInOnTheFrameStart)
{
    const Deck deck{1000000.0 + 12345.0, 1000};
    TapeCrossing crossing(kFrameUs);
    const uint32_t in = 1060;
    for (int i = 0; i < 20; ++i)
        crossing.Add(deck.Read(1000000.0 + 13000.0 + i * 17000.0, 2500.0, 1200.0));
    EXPECT_GE(crossing.Positions(), 5u);
    double low = 0, high = 0;
    ASSERT_TRUE(crossing.Bounds(in, &low, &high));
    EXPECT_LT(low, deck.Begin(in));
    EXPECT_GE(high, deck.Begin(in));
    EXPECT_LT(crossing.Spread(in), kFrameUs / 2);
    EXPECT_LT(std::fabs(crossing.Begin(in) - deck.Begin(in)), kFrameUs / 4);
}

// Whatever the phase of the deck against the readings, half a frame before
// the estimate lies in the frame before the in point's: the first picture
// of a frame-locked source at or after it is the in point's own.
TEST(TapeCrossing, HalfAFrameBeforeTheEstimateIsAlwaysTheFrameBefore)
{
    for (int phase = 0; phase < 33; ++phase) {
        SCOPED_TRACE(phase);
        const Deck deck{5000000.0 + phase * 1000.0, 2000};
        TapeCrossing crossing(kFrameUs);
        for (int i = 0; i < 12; ++i)
            crossing.Add(deck.Read(5100000.0 + i * 18500.0, 3000.0, 900.0));
        const uint32_t in = 2100;
        const double start = crossing.Begin(in) - kFrameUs / 2;
        EXPECT_GT(start, deck.Begin(in - 1));
        EXPECT_LE(start, deck.Begin(in));
    }
}

// Readings all at the same place in their frames (right after a vertical
// interval) bound the start from one side only: the spread stays near a
// frame, which tells the caller to keep reading.
TEST(TapeCrossing, ReadingsAtOnePhaseLeaveTheBoundsWide)
{
    const Deck deck{0.0, 0};
    TapeCrossing crossing(kFrameUs);
    for (uint32_t p = 10; p < 20; ++p)
        crossing.Add(deck.Read(deck.Begin(p) + 500.0, 2000.0, 100.0));
    EXPECT_GT(crossing.Spread(40), kFrameUs * 0.9);
}

// A reading whose exchange ran long (a busy machine) widens only its own
// bounds: it never moves the estimate outside the truth's bounds.
TEST(TapeCrossing, ASlowExchangeNeverMisplacesTheFrame)
{
    const Deck deck{250000.0, 500};
    TapeCrossing crossing(kFrameUs);
    for (int i = 0; i < 10; ++i)
        crossing.Add(deck.Read(300000.0 + i * 17000.0, 2000.0, 500.0));
    crossing.Add(deck.Read(480000.0, 45000.0, 44000.0));   // read at the very end of a long exchange
    double low = 0, high = 0;
    ASSERT_TRUE(crossing.Bounds(560, &low, &high));
    EXPECT_LT(low, deck.Begin(560));
    EXPECT_GE(high, deck.Begin(560));
}

TEST(TapeCrossing, NoReadingsNoBounds)
{
    TapeCrossing crossing(kFrameUs);
    double low = 0, high = 0;
    EXPECT_FALSE(crossing.Bounds(10, &low, &high));
    EXPECT_EQ(crossing.Positions(), 0u);
    crossing.Add({5, 100, 50});   // an end before the start counts as the start
    ASSERT_TRUE(crossing.Bounds(5, &low, &high));
    EXPECT_DOUBLE_EQ(high, 100.0);
    EXPECT_DOUBLE_EQ(low, 100.0 - kFrameUs);
}
