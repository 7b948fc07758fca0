// Diagram items: icon per state with the state-0 fallback, the shrunken hit
// area, press/drag/release, the context request, label ownership, converter
// states by mode and overlay names, and the SMPTE range mark.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "devicepanel/diagram/ConverterItem.h"
#include "devicepanel/diagram/DiagramItem.h"

namespace {

// The pixmap is 40 x 30, the size the tests give their items, so the icon covers the whole widget
// and a pixel read anywhere on it tells which state's icon was painted.
QPixmap Filled(const QColor& colour)
{
    QPixmap p(40, 30);
    p.fill(colour);
    return p;
}

// grab() renders the widget into a pixmap even while it is hidden, so the colour checks need no
// shown window.
QColor PaintedAt(QWidget& w, int x, int y)
{
    return w.grab().toImage().pixelColor(x, y);
}

} // namespace

TEST(DiagramItem, IconsPerStateAndFallback)
{
    QWidget host;
    // The host owns the item as its Qt parent and deletes it at the end of the test.
    auto* item = new DiagramItem(&host);
    item->resize(40, 30);
    EXPECT_FALSE(item->HitTest(QPoint(20, 15))); // no icon: never clickable
    item->SetPixmap(Filled(Qt::red), 0);
    item->SetPixmap(Filled(Qt::green), 2);
    item->SetPixmap(Filled(Qt::blue), 4);
    item->SetPixmap(Filled(Qt::yellow), 5); // refused
    item->SetPixmap(Filled(Qt::yellow), -1);
    EXPECT_EQ(item->iconSize, QSize(40, 30));
    item->state = 2;
    EXPECT_EQ(item->GetState(), 2);
    EXPECT_EQ(PaintedAt(*item, 20, 15), QColor(Qt::green));
    // Slot 1 was never filled, so GetState() answers 0 and the painted colour turns from green
    // back to red.
    item->state = 1; // no icon: state 0's
    EXPECT_EQ(item->GetState(), 0);
    EXPECT_EQ(PaintedAt(*item, 20, 15), QColor(Qt::red));
    item->state = 4; // limited to 3, which has none
    EXPECT_EQ(item->GetState(), 0);
    // A negative state also ends at 0 instead of indexing in front of the icons.
    item->state = -3;
    EXPECT_EQ(item->GetState(), 0);
}

TEST(DiagramItem, ClicksInsideTheShrunkenIconOnly)
{
    QWidget host;
    auto* item = new DiagramItem(&host);
    item->resize(40, 30);
    item->SetPixmap(Filled(Qt::red), 0);
    QSignalSpy clicked(item, &DiagramItem::Clicked);
    // The hit area is the icon less 7 pixels on each side: 40 - 14 = 26 columns, x 7 to 32, and 30
    // - 14 = 16 rows, y 7 to 22. The four points probe both sides of these limits.
    EXPECT_TRUE(item->HitTest(QPoint(7, 7)));
    EXPECT_TRUE(item->HitTest(QPoint(32, 22)));
    EXPECT_FALSE(item->HitTest(QPoint(6, 15)));
    EXPECT_FALSE(item->HitTest(QPoint(33, 15)));
    QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3)); // border: nothing
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(item->iconMode, int(QIcon::Normal));
    QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
    EXPECT_EQ(clicked.count(), 1);
    // Press inside, drag out, release: nothing; drag back in: a click.
    QTest::mousePress(item, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
    EXPECT_EQ(item->iconMode, int(QIcon::Selected));
    // A move event names no changed button but reports the left one as held, which is what a drag
    // looks like. sendEvent delivers it at once, so the checks can follow directly.
    QMouseEvent out(QEvent::MouseMove, QPointF(2, 2), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(item, &out);
    EXPECT_FALSE(item->inside);
    EXPECT_EQ(item->iconMode, int(QIcon::Normal));
    QTest::mouseRelease(item, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(clicked.count(), 1);
    // In the second drag the pointer returns before the release, so the count goes from 1 to 2.
    QTest::mousePress(item, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
    QApplication::sendEvent(item, &out);
    QMouseEvent back(QEvent::MouseMove, QPointF(20, 15), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(item, &back);
    QTest::mouseRelease(item, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_FALSE(item->pressed);
}

TEST(DiagramItem, ContextRequestAndLabels)
{
    QWidget host;
    auto* item = new DiagramItem(&host);
    item->SetPixmap(Filled(Qt::red), 0);
    QSignalSpy menu(item, &DiagramItem::ContextMenuClicked);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5));
    // Sets up a press in progress; the context request has to cancel it and put the normal icon
    // back.
    item->pressed = true;
    QApplication::sendEvent(item, &event);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(1).value<DiagramItem*>(), item);
    EXPECT_FALSE(item->pressed);
    EXPECT_EQ(item->iconMode, int(QIcon::Normal));

    // QPointer turns null when its label is destroyed. No event loop runs in between, so a
    // deletion merely scheduled for later would fail the check.
    QPointer<QLabel> first = new QLabel(&host);
    item->SetLabel(0, first);
    item->SetLabel(0, new QLabel(&host)); // replaces and deletes the first
    EXPECT_TRUE(first.isNull());
    QPointer<QLabel> name = new QLabel(&host);
    item->SetLabel(1, name);
    host.show();
    item->ShowWithLabels(false);
    EXPECT_FALSE(item->isVisible());
    EXPECT_FALSE(name->isVisible());
    // The label is also a child of the host, which is still alive here, so only the item's
    // destructor can have deleted it.
    delete item; // the item deletes its labels
    EXPECT_TRUE(name.isNull());
}

TEST(ConverterItem, StateFollowsModeAndOverlayNames)
{
    QWidget host;
    // Declared after the host and so destroyed first, which takes it off the host's child list
    // before the host deletes its children.
    ConverterItem item(&host);
    item.SetPixmap(Filled(Qt::gray), 0);
    item.SetPixmap(Filled(Qt::blue), 1);
    item.SetPixmap(Filled(Qt::green), 2);
    item.resize(40, 30);
    const struct
    {
        int mode, state;
    } cases[] = {{Down, 1}, {Up, 2}, {CrossUp, 0}, {Letterbox, 0}, {FourKHalfRate, 0}};
    for (const auto& c : cases) {
        item.mode = c.mode;
        // Slot 3 has no icon, so a converter that used this field would answer 0 for Down and Up
        // as well.
        item.state = 3; // the diagram's state does not matter
        EXPECT_EQ(item.GetState(), c.state) << c.mode;
    }
    item.mode = Up;
    EXPECT_EQ(PaintedAt(item, 2, 2), QColor(Qt::green));
    // The samples include the first index, 0, and the last, 31; index 32 is past the end and gives
    // an empty name.
    EXPECT_EQ(ConverterItem::OverlayName(0), QStringLiteral(":/media/crossup_in.png"));
    EXPECT_EQ(ConverterItem::OverlayName(3), QStringLiteral(":/media/down_out.png"));
    EXPECT_EQ(ConverterItem::OverlayName(16), QStringLiteral(":/media/deinterlace.png"));
    EXPECT_EQ(ConverterItem::OverlayName(29), QStringLiteral(":/media/pulldown_out.png"));
    EXPECT_EQ(ConverterItem::OverlayName(31), QStringLiteral(":/media/4k_half_rate.png"));
    EXPECT_TRUE(ConverterItem::OverlayName(32).isEmpty());
}

TEST(DiagramItem, SmpteRangeMark)
{
    // The mark goes in front of the first hyphen only, so a name with two hyphens still gets a
    // single "s".
    EXPECT_EQ(AddSmpteRangeMark(QStringLiteral("RGB-10")), QStringLiteral("RGBs-10"));
    EXPECT_EQ(AddSmpteRangeMark(QStringLiteral("RGB-10-A")), QStringLiteral("RGBs-10-A"));
}
