// Window placement on a rectangle and the desktop, the separator line, and
// the counter applied to a field.
#include "CaptureQtSupport.h"

#include "ingestdesk/bin/capture/WidgetPlacement.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using namespace capturetest;

namespace {

TEST(CaptureWidgetPlacement, CentresAndKeepsInside)
{
    // Qt needs an application object before the first QWidget is made.
    app();
    QWidget w;
    w.resize(101, 51);
    centerWidgetInRect(QRect(0, 0, 400, 300), &w);   // centre (199, 149)
    // Half the window is rounded down: 101 / 2 = 50 and 51 / 2 = 25, which gives (149, 124).
    EXPECT_EQ(w.pos(), QPoint(199 - 50, 149 - 25));
    w.move(1000, 1000);
    keepWidgetInsideRect(QRect(0, 0, 400, 300), &w);
    // A window outside the rectangle is centred in it, not moved to the nearest edge.
    EXPECT_EQ(w.pos(), QPoint(149, 124));
    w.move(10, 10);
    keepWidgetInsideRect(QRect(0, 0, 400, 300), &w);
    EXPECT_EQ(w.pos(), QPoint(10, 10));
    // Both functions accept a null widget and do nothing.
    centerWidgetInRect(QRect(0, 0, 10, 10), nullptr);
    keepWidgetOnDesktop(nullptr);
    const QRect desk = QGuiApplication::primaryScreen()->geometry();
    w.move(desk.right() + 500, 0);
    keepWidgetOnDesktop(&w);
    EXPECT_TRUE(desk.contains(w.geometry().center()));
    centerWidgetOnDesktop(&w);
    // Same integer rounding as above, now on the primary screen's geometry.
    EXPECT_EQ(w.pos(), QPoint((desk.left() + desk.right()) / 2 - 50, (desk.top() + desk.bottom()) / 2 - 25));
}

TEST(CaptureWidgetPlacement, SeparatorLineAndCounterField)
{
    app();
    QFrame f;
    // Direction 1 gives a horizontal line and 2 a vertical one; the colour's alpha goes into the
    // style sheet as 0 to 255.
    applyColorStyleSheet(&f, QColor(10, 20, 30, 40), 1);
    EXPECT_EQ(f.frameShape(), QFrame::HLine);
    EXPECT_EQ(f.styleSheet(), QStringLiteral("color: rgba(10,20,30,40);"));
    EXPECT_EQ(f.lineWidth(), 1);
    applyColorStyleSheet(&f, QColor(1, 2, 3), 2);
    EXPECT_EQ(f.frameShape(), QFrame::VLine);
    QLineEdit e;
    e.setText(QStringLiteral("take07"));
    bumpCounterText(&e);
    // Only the number at the end counts up, and its leading zero stays.
    EXPECT_EQ(e.text(), QStringLiteral("take08"));
    bumpCounterText(static_cast<QLineEdit *>(nullptr));
}

}  // namespace
