// Edit-info value: reset values, by-kind constructors, durations, copies.
#include "ingestdesk/engines/UvoEditInfo.h"

#include <gtest/gtest.h>

// Checks the edit-info value through its getters: what a default object holds, which of the given
// positions each change kind keeps, and how durations follow from in and out points. Each test
// builds its own objects, so the tests do not depend on each other. The last one changes and
// resets a single object step by step, so its checks do depend on the lines above them.
TEST(UvoEditInfo, DefaultValues)
{
    UvoEditInfo e;
    EXPECT_EQ(e.source(), 0);
    EXPECT_EQ(e.changeKind(), 0);
    EXPECT_EQ(e.genre(), UVO::Unknown);
    EXPECT_EQ(e.mode(), 3);
    EXPECT_TRUE(e.isDropFrame());
    EXPECT_FALSE(e.isTransient());
    EXPECT_TRUE(e.path().empty());
    for (int64_t f : {e.mediaIn(), e.mediaOut(), e.markIn(), e.markOut(), e.currentFrame()})
        EXPECT_EQ(f, -1);
    // Both ends count, so unset points give -1 - (-1) + 1 = 1 and not 0.
    EXPECT_EQ(e.mediaDuration(), 1);
    EXPECT_EQ(e.markDuration(), 1);
    EXPECT_TRUE(e.timeBase() == ZAVTimeBase());
    EXPECT_STREQ(UVO::BrowserFileGenreText(UVO::AudioVideo), "Audio-Video");
    EXPECT_STREQ(UVO::BrowserFileGenreText(UVO::StillImage), "Still Image");
}

TEST(UvoEditInfo, FourValueConstructorByKind)
{
    // What the getters must return when 10 and 20 are passed; -1 means the kind leaves that
    // position unset.
    struct Case { int kind; int64_t in, out, cur; };
    const Case cases[] = {
        {2, -1, -1, -1}, {3, 10, -1, -1}, {4, -1, 10, -1}, {5, 10, -1, -1},
        {6, 10, 20, -1}, {7, -1, -1, 10}, {8, -1, -1, -1},
    };
    for (const Case& c : cases) {
        UvoEditInfo e(5, c.kind, 10, 20);
        EXPECT_EQ(e.source(), 5);
        EXPECT_EQ(e.changeKind(), c.kind);
        EXPECT_EQ(e.markIn(), c.in) << c.kind;
        EXPECT_EQ(e.markOut(), c.out) << c.kind;
        EXPECT_EQ(e.currentFrame(), c.cur) << c.kind;
        EXPECT_EQ(e.mode(), 3);
    }
}

TEST(UvoEditInfo, FullConstructorAndSetters)
{
    ZAVTimeBase tb(30000, 1001);
    UvoEditInfo e(3, 1, UVO::Video, 1, "/clips/a.mov", 100, 199, 120, 150, false, tb);
    EXPECT_EQ(e.videoFourcc(), 0u);
    // No current frame is passed; it starts at the mark in.
    EXPECT_EQ(e.currentFrame(), 120);
    EXPECT_FALSE(e.isTransient());
    EXPECT_FALSE(e.isDropFrame());
    EXPECT_EQ(e.mediaDuration(), 100);
    // 150 - 120 + 1 = 31, with both marks included.
    EXPECT_EQ(e.markDuration(), 31);
    EXPECT_TRUE(e.timeBase() == tb);
    e.setMarkDuration(1);
    EXPECT_EQ(e.markOut(), e.markIn());

    UvoEditInfo copy(e);
    copy.setPath("/other.mov");
    EXPECT_EQ(e.path(), "/clips/a.mov");   // a copy's change never reaches the original
    EXPECT_EQ(copy.path(), "/other.mov");
    UvoEditInfo m(4, 2, 1);
    EXPECT_EQ(m.source(), 4);
    EXPECT_EQ(m.changeKind(), 2);
    EXPECT_EQ(m.mode(), 1);
    e.reset();
    EXPECT_EQ(e.genre(), UVO::Unknown);
    EXPECT_TRUE(e.path().empty());
    EXPECT_EQ(e.markIn(), -1);
}
