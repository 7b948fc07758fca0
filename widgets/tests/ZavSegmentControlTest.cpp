// The segmented control: fixed-width named segments, one always current, and
// its two change signals only on a real change.
#include "WidgetsTestApp.h"

#include "widgets/ZavSegmentControl.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the control by calls and by mouse clicks, and checks that the current segment, the
// buttons' checked states and the change signals stay in step. The control announces a change
// through two overloads of one signal, by index and by text, so this struct selects each with
// qOverload and records both. When it is created matters: made before the first addSegment it also
// catches that segment becoming current, made afterwards it counts later changes only.
struct Spies {
    explicit Spies(ZavSegmentControl *c)
        : index(c, qOverload<int>(&ZavSegmentControl::currentSegmentChanged))
        , text(c, qOverload<const QString &>(&ZavSegmentControl::currentSegmentChanged))
    {
    }
    QSignalSpy index;
    QSignalSpy text;
};

}  // namespace

TEST(ZavSegmentControl, ThreeSegmentsNamedSizedAndFirstCurrent)
{
    ZavSegmentControl c(nullptr, 95);
    Spies spies(&c);
    EXPECT_EQ(c.count(), 0);
    // Without segments there is no current one, which reads as -1. The first segment added ends
    // this state.
    EXPECT_EQ(c.currentSegment(), -1);
    c.addSegment(QStringLiteral("Capture"), 95);
    c.addSegment(QStringLiteral("Playback"), 97);
    c.addSegment(QStringLiteral("Edit to tape"), 122);
    ASSERT_EQ(c.count(), 3);
    struct Case { int index; const char *name; int width; bool checked; };
    // The object name tells a segment's place: the first is Start, the last is End and those
    // between are Within.
    const Case cases[] = {{0, "segmentedControlStart", 95, true}, {1, "segmentedControlWithin", 97, false},
                          {2, "segmentedControlEnd", 122, false}};
    for (const Case &k : cases) {
        QPushButton *b = c.segmentButton(k.index);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->objectName(), QLatin1String(k.name));
        // The smallest and the largest width are equal, so a layout can neither stretch nor
        // squeeze the button.
        EXPECT_EQ(b->minimumWidth(), k.width);
        EXPECT_EQ(b->maximumWidth(), k.width);
        EXPECT_TRUE(b->isCheckable());
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(b->isChecked(), k.checked) << k.index;
    }
    EXPECT_EQ(c.currentSegment(), 0);
    // Three segments were added but only the first became current, so there is one announcement
    // and not three.
    ASSERT_EQ(spies.index.count(), 1);
    EXPECT_EQ(spies.index.at(0).at(0).toInt(), 0);
    ASSERT_EQ(spies.text.count(), 1);
    EXPECT_EQ(spies.text.at(0).at(0).toString(), QStringLiteral("Capture"));
    EXPECT_EQ(c.segmentButton(3), nullptr);
    EXPECT_EQ(c.segmentButton(-1), nullptr);
}

TEST(ZavSegmentControl, NamesFollowPositionsAndDefaultWidth)
{
    ZavSegmentControl c(nullptr, 80);
    c.addSegment(QStringLiteral("one"));
    EXPECT_EQ(c.segmentButton(0)->objectName(), QStringLiteral("segmentedControlStart"));
    // A segment added without a width takes the 80 given to the constructor.
    EXPECT_EQ(c.segmentButton(0)->maximumWidth(), 80);
    c.addSegment(QStringLiteral("two"), -1);
    EXPECT_EQ(c.segmentButton(1)->objectName(), QStringLiteral("segmentedControlEnd"));
    c.addSegment(QStringLiteral("three"));
    // Adding a third segment has to rename the second, which was End until now. Names are
    // therefore not final when a button is created.
    EXPECT_EQ(c.segmentButton(1)->objectName(), QStringLiteral("segmentedControlWithin"));
    EXPECT_EQ(c.segmentButton(2)->objectName(), QStringLiteral("segmentedControlEnd"));
    // The layout: stretch, segments, stretch.
    auto *layout = qobject_cast<QHBoxLayout *>(c.layout());
    ASSERT_NE(layout, nullptr);
    // Two stretches around three segments make five items, so segment i is layout item i + 1 and a
    // new segment goes in before the last stretch.
    EXPECT_EQ(layout->count(), 5);
    EXPECT_EQ(layout->spacing(), 0);
    EXPECT_NE(layout->itemAt(0)->spacerItem(), nullptr);
    EXPECT_NE(layout->itemAt(4)->spacerItem(), nullptr);
}

TEST(ZavSegmentControl, SetCurrentSegmentCases)
{
    struct Case { const char *name; int index; int current; int emits; };
    const Case cases[] = {
        {"another segment", 2, 2, 1},
        {"the current one", 0, 0, 0},
        {"past the end", 3, 0, 0},
        {"negative", -1, 0, 0},
    };
    for (const Case &k : cases) {
        // Each case gets a new control, because the expected values assume that segment 0 is
        // current at the start.
        ZavSegmentControl c(nullptr, 60);
        for (const char *t : {"a", "b", "c"})
            c.addSegment(QLatin1String(t));
        // Created after the segments, so the announcement of the first one is not in the counts.
        Spies spies(&c);
        // Watches the button that the first case makes current; its checked state must change
        // without a toggled signal.
        QSignalSpy toggled(c.segmentButton(2), &QAbstractButton::toggled);
        c.setCurrentSegment(k.index);
        EXPECT_EQ(c.currentSegment(), k.current) << k.name;
        EXPECT_EQ(spies.index.count(), k.emits) << k.name;
        EXPECT_EQ(spies.text.count(), k.emits) << k.name;
        EXPECT_EQ(toggled.count(), 0) << k.name << ": buttons change with their signals blocked";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.segmentButton(i)->isChecked(), i == k.current) << k.name << " " << i;
    }
}

TEST(ZavSegmentControl, ClicksKeepOneSegmentChecked)
{
    ZavSegmentControl c(nullptr, 60);
    for (const char *t : {"a", "b", "c"})
        c.addSegment(QLatin1String(t));
    c.show();
    Spies spies(&c);
    struct Case { const char *name; int click; int current; int emits; };
    // The spies are not cleared between the clicks, so the last number is a running total: 0, 1,
    // 1, 2. Clicking the current segment adds nothing.
    const Case cases[] = {{"click the checked one", 0, 0, 0}, {"click another", 1, 1, 1},
                          {"click it again", 1, 1, 1}, {"click the last", 2, 2, 2}};
    for (const Case &k : cases) {
        // A plain checkable button would become unchecked when clicked again; here the clicked
        // segment has to stay checked.
        QTest::mouseClick(c.segmentButton(k.click), Qt::LeftButton);
        EXPECT_EQ(c.currentSegment(), k.current) << k.name;
        EXPECT_EQ(spies.index.count(), k.emits) << k.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.segmentButton(i)->isChecked(), i == k.current) << k.name << " " << i;
    }
    EXPECT_EQ(spies.text.last().at(0).toString(), QStringLiteral("c"));
}

TEST(ZavSegmentControl, EnableOneSegment)
{
    ZavSegmentControl c(nullptr, 60);
    c.addSegment(QStringLiteral("a"));
    c.addSegment(QStringLiteral("b"));
    // The state comes first and the index second.
    c.setSegmentEnabled(false, 1);
    EXPECT_TRUE(c.segmentButton(0)->isEnabled());
    EXPECT_FALSE(c.segmentButton(1)->isEnabled());
    c.setSegmentEnabled(false, 5);  // a bad index does nothing
    c.setSegmentEnabled(true, 1);
    EXPECT_TRUE(c.segmentButton(1)->isEnabled());
}

TEST(ZavSegmentControl, CheckedSegmentIsPaintedBrighterUnderSlate)
{
    ZavSegmentControl c(nullptr, 60);
    c.addSegment(QStringLiteral("a"));
    c.addSegment(QStringLiteral("b"));
    // Two segments of 60 px fill the 120 px exactly, so the stretches get no room and the second
    // segment starts at half the width.
    c.resize(120, 20);
    c.show();
    const QImage img = c.grab().toImage();
    // Probe each segment near its left end, clear of the centred text.
    const int checked = qGray(img.pixel(8, img.height() / 2));
    // Taken from the image's own width, so the probe falls into the second segment. The first is
    // the checked one, as it was added first.
    const int unchecked = qGray(img.pixel(img.width() / 2 + 8, img.height() / 2));
    // A clear gap of more than 15 grey levels is required, so a slight difference in shade is not
    // enough.
    EXPECT_GT(checked, unchecked + 15);
}
