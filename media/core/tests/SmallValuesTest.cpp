/*
 * Covers four small value and helper types through their public calls: rectangle ordering and
 * clipping, interlace modes, the unset state of caption bytes, and message boxes. The message box
 * tests replace a handler that is shared by all boxes, so a test that installs one puts null back
 * before it ends; otherwise later tests would call into it.
 */
#include "media/core/CaptionBytePairs.h"
#include "media/core/RynInterlace.h"
#include "media/core/RynMessageBox.h"
#include "media/core/RynRect.h"

#include <gtest/gtest.h>

#include <string>

// Edges given in the wrong order are swapped per axis: (10, 20, 0, 5) becomes left 0, top 5, right
// 10, bottom 20.
TEST(RynRect, SettersKeepThePairsOrdered)
{
    RynRect r(10, 20, 0, 5);
    EXPECT_EQ(r, RynRect(0, 5, 10, 20));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.GetWidth(), 10);
    EXPECT_EQ(r.GetHeight(), 15);
    r.SetLeftRight(30, 20);
    EXPECT_EQ(r, RynRect(20, 5, 30, 20));
    // The 64-bit values are stored in their low 32 bits, so 0x100000009 ends up as 9, and the pair
    // is still put in order.
    r.SetTopBottom(int64_t(0x100000009LL), int64_t(3));
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.bottom, 9);
    r.Offset(-25, 1);
    EXPECT_EQ(r, RynRect(-5, 4, 5, 10));
    r.OffsetVertical(-4);
    EXPECT_EQ(r, RynRect(-5, 0, 5, 6));
    r.Set(5, 5, 1, 1);
    EXPECT_EQ(r, RynRect(1, 1, 5, 5));
}

TEST(RynRect, Intersect)
{
    RynRect a(0, 0, 100, 100);
    EXPECT_TRUE(a.Intersect(RynRect(50, 50, 200, 200)));
    EXPECT_EQ(a, RynRect(50, 50, 100, 100));
    RynRect b(0, 0, 100, 100);
    // Without overlap the rectangle does not keep its old value: it collapses to zero size at the
    // other one's corner.
    EXPECT_FALSE(b.Intersect(RynRect(200, 200, 300, 300)));
    EXPECT_EQ(b, RynRect(200, 200, 200, 200));
}

TEST(RynInterlace, ModesAndSwaps)
{
    RynInterlace i;
    for (int bad : {4, -1, 100}) {
        // Mode 2 is set first so that reading 0 proves a bad value resets the mode rather than
        // being ignored.
        i.Set(2);
        i.Set(bad);
        EXPECT_EQ(i.Get(), 0) << bad;
    }
    i.Set(3);
    EXPECT_EQ(i.Get(), 3);
    // Only modes 1 and 2 are opposites of each other. Equal modes, or a pair with 0 or 3 in it,
    // are not swapped.
    struct Case {
        int a, b;
        bool swapped;
    } cases[] = {{1, 2, true}, {2, 1, true}, {1, 1, false}, {0, 1, false}, {3, 2, false}, {2, 2, false}};
    for (const Case& c : cases) {
        RynInterlace x, y;
        x.Set(c.a);
        y.Set(c.b);
        EXPECT_EQ(x.IsSwapped(y), c.swapped) << c.a << "," << c.b;
        EXPECT_EQ(x.IsSwapped(c.b), c.swapped) << c.a << "," << c.b;
    }
}

TEST(CaptionBytePairs, UnsetOnlyWhenEveryDataByteIsFF)
{
    CaptionBytePairs p;
    EXPECT_TRUE(p.IsUnset());
    // Byte 0 has no say in the unset state, while changing any one of bytes 1, 2, 4 and 5 ends it.
    p.bytes[0] = 0xFC;
    EXPECT_TRUE(p.IsUnset());
    for (int i : {1, 2, 4, 5}) {
        CaptionBytePairs q;
        q.bytes[i] = 0x80;
        EXPECT_FALSE(q.IsUnset()) << i;
    }
}

TEST(RynMessageBox, UnknownKindShowsNothing)
{
    int calls = 0;
    RynMessageBox::SetHandler([&](int, const char*, const char*, uint32_t) {
        ++calls;
        return 1;
    });
    RynMessageBox box;
    EXPECT_EQ(box.Show(3, "c", "t", 0), 0);
    EXPECT_EQ(box.Show(-1, "c", "t", 0), 0);
    EXPECT_EQ(calls, 0);
    // The handler holds a reference to the local counter, so it must be gone before this function
    // returns.
    RynMessageBox::SetHandler(nullptr);
}

TEST(RynMessageBox, InstalledHandlerGetsTheStoredTexts)
{
    int seenKind = -1;
    std::string seenCaption, seenText;
    uint32_t seenOwner = 0;
    // ShowStored must pass on the caption, text and owner set beforehand, while Show passes its
    // own arguments. The reply varies with the kind to prove that the handler's answer reaches the
    // caller.
    RynMessageBox::SetHandler([&](int kind, const char* caption, const char* text, uint32_t owner) {
        seenKind = kind;
        seenCaption = caption;
        seenText = text;
        seenOwner = owner;
        return kind == 2 ? 3 : 2;
    });
    RynMessageBox box;
    box.SetCaption("Device Notification");
    box.SetText("Insert a tape");
    box.SetOwner(17);
    EXPECT_EQ(box.ShowStored(1), 2);
    EXPECT_EQ(seenKind, 1);
    EXPECT_EQ(seenCaption, "Device Notification");
    EXPECT_EQ(seenText, "Insert a tape");
    EXPECT_EQ(seenOwner, 17u);
    EXPECT_EQ(box.Show(2, "a", "b", 0), 3);
    // An answer that names no button counts as none.
    RynMessageBox::SetHandler([](int, const char*, const char*, uint32_t) { return 9; });
    EXPECT_EQ(box.Show(0, "a", "b", 0), 0);
    RynMessageBox::SetHandler(nullptr);
}

TEST(RynMessageBox, DefaultHandlerWritesToStandardErrorAndAnswersNone)
{
    // Null brings back the default handler, which has no one to ask and so answers 0.
    RynMessageBox::SetHandler(nullptr);
    RynMessageBox box;
    testing::internal::CaptureStderr();
    int answer = box.Show(1, "Device Notification", "Deck not ready", 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, 0);
    EXPECT_NE(err.find("Device Notification"), std::string::npos);
    EXPECT_NE(err.find("Deck not ready"), std::string::npos);
}
