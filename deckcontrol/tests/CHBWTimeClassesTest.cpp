// Deck time classes: speeds, positions and transport stepping.
#include "deckcontrol/CHBWPos.h"
#include "deckcontrol/CHBWSpeed.h"
#include "deckcontrol/CHBWTransTC.h"
#include "deckcontrol/CHBWTransTC2.h"
#include "deckcontrol/CKQProjectToXML.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

// Checks the fixed-point arithmetic of the deck time classes, in which 65520 units stand for play
// speed and also for one whole frame. Speeds are built from ratios, positions split into a frame
// and a fraction, and the transport classes step a time code by adding a speed to that fraction
// within an optional range. The last test compares the symbols of a built library with a list of
// expected members.
TEST(CHBWSpeed, Values)
{
    EXPECT_EQ(CHBWSpeed().Get(), 65520);
    EXPECT_EQ(CHBWSpeed(1, 2).Get(), 32760);
    // A zero denominator gives the largest 32-bit value instead of dividing.
    EXPECT_EQ(CHBWSpeed(1, 0).Get(), 0x7FFFFFFF);
    EXPECT_EQ(CHBWSpeed(1, 3).Get(), 21840);
    EXPECT_EQ(CHBWSpeed(2, 3).Get(), 43680);
    EXPECT_EQ(CHBWSpeed(1, 7).Get(), 9360);
    EXPECT_EQ(CHBWSpeed(-1, 7).Get(), -9360);
    EXPECT_EQ(CHBWSpeed(1, 65519).Get(), 1);      // 1.0000153 rounds to 1
    EXPECT_EQ(CHBWSpeed(100000, 1).Get(), -1);    // overflow
    // Whole and Frac truncate toward zero, so -1 is 0 and -1. Fractionalize takes out the floor
    // instead: it returns -1 and leaves 65519, since -65520 + 65519 = -1.
    CHBWSpeed s(-1);
    EXPECT_EQ(s.Whole(), 0);
    EXPECT_EQ(s.Frac(), -1);
    EXPECT_EQ(s.Fractionalize(), -1);
    EXPECT_EQ(s.Get(), 65519);
    s = 1.5;
    EXPECT_EQ(s.Get(), 98280);
    s = -0.25;
    EXPECT_EQ(s.Get(), -16380);
    EXPECT_EQ(s.Abs(), 16380);
    CHBWSpeed t(200000);
    EXPECT_EQ(t.Whole(), 3);
    EXPECT_EQ(t.Frac(), 200000 - 3 * 65520);
}

// The fraction is brought into 0 to 65519 by borrowing from or carrying into the frame: (5, -1)
// becomes 4 and 65519, and (0, 131040) becomes 2 and 0.
TEST(CHBWPos, Normalisation)
{
    CHBWPos a(5, -1);
    EXPECT_EQ(a.floor(), 4);
    EXPECT_EQ(a.frac(), 65519);
    EXPECT_FALSE(a.IsNeg());
    EXPECT_TRUE(a.IsPlus());
    EXPECT_EQ(a.fracbar(), 0);
    EXPECT_EQ(a.ceil(), 5);
    CHBWPos b(0, 131040);
    EXPECT_EQ(b.floor(), 2);
    EXPECT_EQ(b.frac(), 0);
    EXPECT_EQ(b.ceil(), 2);
    // Negative values round down as well: -65521 = -2 * 65520 + 65519.
    CHBWPos c(CHBWSpeed(-65521));
    EXPECT_EQ(c.floor(), -2);
    EXPECT_EQ(c.frac(), 65519);
    EXPECT_TRUE(c.IsNeg());
    CHBWPos d;
    d.SetAsFrac(7, 2);
    EXPECT_EQ(d.floor(), 3);
    EXPECT_EQ(d.frac(), 32760);
    EXPECT_TRUE(CHBWPos().IsZero());
    d = CHBWPos(1, 2);
    EXPECT_EQ(d.floor(), 1);
    EXPECT_EQ(d.frac(), 2);
    d.SetAsFrac(1, 0); // refused quietly
    EXPECT_TRUE(d.IsZero());
}

// The out point is exclusive, so a step from 109 in the range 100 to 110 lands on 100. Setting a
// time wraps too: -5 in a range of 50 becomes 45.
TEST(CHBWTransTC, LoopsWithinRange)
{
    CHBWTransTC t;
    t.SetRange(100, 110);
    t.SetSpeed(CHBWSpeed(65520));
    t.SetTC(109);
    EXPECT_EQ(++t, 100);
    EXPECT_EQ(t.GetIndex(), 1);
    CHBWTransTC u;
    u.SetRange(0, 50);
    u.SetTC(-5);
    EXPECT_EQ(u.GetTC(), 45);
    EXPECT_EQ(u.GetDur(), 50);
    u.SetRange(50, 0); // reversed
    EXPECT_EQ(u.GetIn(), 0);
    EXPECT_EQ(u.GetOut(), 50);
}

TEST(CHBWTransTC, SlowSpeedRepeatsFrames)
{
    CHBWTransTC t;
    t.SetTC(10);
    // A slow speed starts the fraction at half a frame, 32760. At 16380 per step, two steps reach
    // the next frame, hence the count of 2; whole frames after that take four.
    t.SetSpeed(CHBWSpeed(16380));
    CHBWPos p;
    t.GetCPos(p);
    EXPECT_EQ(p.frac(), 32760);
    int32_t count = 0;
    EXPECT_EQ(t.GetTC(count), 10);
    EXPECT_EQ(count, 2);
    // At a quarter of play speed every frame is shown four times.
    ++t;
    EXPECT_EQ(t.GetTC(count), 11);
    EXPECT_EQ(count, 4);
    ++t;
    EXPECT_EQ(t.GetTC(), 12);
    // Half speed from the half-frame fraction: one step, then two per frame.
    CHBWTransTC h;
    h.SetSpeed(CHBWSpeed(32760));
    EXPECT_EQ(h.GetTC(count), 0);
    EXPECT_EQ(count, 1);
    ++h;
    EXPECT_EQ(h.GetTC(count), 1);
    EXPECT_EQ(count, 2);
    // Reverse uses the fraction itself.
    CHBWTransTC r;
    r.SetTC(100);
    r.SetSpeed(CHBWSpeed(-16380));
    EXPECT_EQ(r.GetTC(count), 100);
    EXPECT_EQ(count, 3); // 32760 / 16380 + 1
    ++r;
    EXPECT_EQ(r.GetTC(), 99);
    t += 3;
    EXPECT_EQ(t.GetIndex(), 3);
    t -= 1;
    EXPECT_EQ(t.GetIndex(), 2);
}

// Clip times count from the in point, so 5 in a clip starting at 100 is 105. The limiting setters
// clamp instead of wrapping, and their upper bound is 199, the last frame before the exclusive out
// point.
TEST(CHBWTransTC2, ClipOperations)
{
    CHBWTransTC2 t;
    t.SetRange(10, -1);
    EXPECT_EQ(t.In(), 10);
    EXPECT_EQ(t.Out(), -1);
    CHBWTransTC2 c;
    c.SetRange(100, 200);
    c.SetClipTC(5);
    EXPECT_EQ(c.GetClipTC(), 5);
    EXPECT_EQ(c.GetTC(), 105);
    c.SetClipTCLimit(500);
    EXPECT_EQ(c.GetTC(), 199);
    c.SetTCLimit(50);
    EXPECT_EQ(c.GetTC(), 100);
    c.SetTCLimit(300);
    EXPECT_EQ(c.GetTC(), 199);
    c.SetSpeed(CHBWSpeed(16380));
    CHBWPos p;
    c.GetCPos(p);
    EXPECT_EQ(p.frac(), 32760);
    EXPECT_EQ(c.GetRepeat(), 2);
    c.SetSpeedZero(CHBWSpeed(16380));
    c.GetCPos(p);
    EXPECT_EQ(p.frac(), 32760); // left as it was
    c.SetSpeedZero(CHBWSpeed(65520));
    c.GetCPos(p);
    EXPECT_EQ(p.frac(), 0);
    CHBWTransTC2 copy;
    copy = c;
    EXPECT_EQ(copy.GetTC(), c.GetTC());
    EXPECT_EQ(copy.GetDur(), 100);
    CKQProjectToXML x, y;
    y = x;
}

// Every member of the time classes is exported by a shared object that
// hides everything else; nm (binutils) lists what it exports.
TEST(CHBWTimeClasses, EveryMemberIsExported)
{
    std::string out = std::string(ZAV_TEST_OUT) + "/probe-exports.txt";
    // Without the listing there is nothing to compare, so a failed command ends the test here.
    ASSERT_EQ(std::system(("nm -DC --defined-only '" + std::string(ZAV_DECK_PROBE) + "' > " + out).c_str()), 0);
    std::ifstream nm(out);
    std::set<std::string> exported;
    for (std::string line; std::getline(nm, line);) {
        // A line reads address, type letter, name. Only the first two spaces separate fields,
        // because demangled names contain spaces of their own.
        size_t space = line.find(' ', line.find(' ') + 1);
        if (space != std::string::npos)
            exported.insert(line.substr(space + 1));
    }
    std::ifstream want(std::string(ZAV_TEST_DIR) + "/data/exported_members.txt");
    int checked = 0;
    for (std::string line; std::getline(want, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        EXPECT_TRUE(exported.count(line)) << line;
        ++checked;
    }
    // If the list could not be opened the loop would check nothing and pass; the count catches
    // that and a shortened list.
    EXPECT_EQ(checked, 71);
}
