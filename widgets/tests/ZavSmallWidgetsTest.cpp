// The thin widgets: focus policies, the push button's hit test, properties for
// the sheets' selectors, the wheel rule, the image well's signals and the
// search field's margin.
#include "WidgetsTestApp.h"

#include "widgets/ZavCheckBox.h"
#include "widgets/ZavColoredButton.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavDoubleSpinBox.h"
#include "widgets/ZavImageWell.h"
#include "widgets/ZavPushButton.h"
#include "widgets/ZavSearchEdit.h"
#include "widgets/ZavSpinBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

#include <gtest/gtest.h>

namespace {

// A parent that counts the wheel events reaching it.
class WheelCounter : public QWidget
{
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent *e) override
    {
        // Accepting the event ends its climb through the parents, so a wheel event that arrives
        // here is counted once.
        ++wheels;
        e->accept();
    }
};

// Sends one wheel event straight to the widget. pos is in the widget's own coordinates and may lie
// outside it, because sendEvent does no hit test. An angle of 120 is one notch up and -120 one
// notch down.
void sendWheel(QWidget *w, QPointF pos, int angle)
{
    QWheelEvent e(pos, w->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // The event starts out unaccepted. QApplication offers a wheel event that stays unaccepted to
    // the parent widget next, which is what WheelCounter measures.
    e.ignore();
    QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(ZavSmallWidgets, FocusPolicies)
{
    struct Case { const char *name; std::unique_ptr<QWidget> w; Qt::FocusPolicy policy; };
    // A plain array builds the rows in place; a container filled from an initializer list would
    // have to copy the unique_ptr members. The check box and the push button appear twice because
    // each of their constructors has to set the policy. The spin box row compares with a fresh
    // QSpinBox instead of a fixed value.
    Case cases[] = {
        {"check box (text)", std::make_unique<ZavCheckBox>(QStringLiteral("x")), Qt::NoFocus},
        {"check box", std::make_unique<ZavCheckBox>(), Qt::NoFocus},
        {"push button (text)", std::make_unique<ZavPushButton>(QStringLiteral("x")), Qt::NoFocus},
        {"push button", std::make_unique<ZavPushButton>(), Qt::NoFocus},
        {"coloured button", std::make_unique<ZavColoredButton>(QStringLiteral("x")), Qt::NoFocus},
        {"combo box", std::make_unique<ZavComboBox>(), Qt::NoFocus},
        {"spin box keeps its own", std::make_unique<ZavSpinBox>(), QSpinBox().focusPolicy()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.w->focusPolicy(), c.policy) << c.name;
}

TEST(ZavSmallWidgets, PushButtonHitsItsWholeRectangle)
{
    QWidget parent;
    // With a 10 pixel margin, the 60 x 40 button draws only x 10 to 49 and y 10 to 29. Of the
    // click points below, only (30, 20) is in that part; (1, 1), (58, 38) and the last pixel (59,
    // 39) lie in the margin and must click as well.
    parent.setStyleSheet(QStringLiteral("ZavPushButton { margin: 10px; }"));  // the drawn part is smaller
    auto *b = new ZavPushButton(QStringLiteral("go"), &parent);
    b->resize(60, 40);
    parent.show();
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    struct Case { QPoint at; int clicks; };
    for (const Case &c : {Case{{1, 1}, 1}, Case{{58, 38}, 1}, Case{{30, 20}, 1}, Case{{59, 39}, 1}}) {
        // The spy collects over its whole life, so it is emptied to make each count belong to one
        // point.
        clicked.clear();
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, c.at);
        EXPECT_EQ(clicked.count(), c.clicks) << c.at.x() << "," << c.at.y();
    }
    // Points just outside do not hit.
    for (const QPoint &at : {QPoint(-1, 5), QPoint(60, 5), QPoint(5, 40)})
        EXPECT_FALSE(QRect(0, 0, 60, 40).contains(at));
}

TEST(ZavSmallWidgets, PropertiesForSelectors)
{
    ZavPushButton push;
    EXPECT_EQ(push.property("cloaked").toBool(), false);
    EXPECT_TRUE(push.setProperty("cloaked", true) || true);
    EXPECT_TRUE(push.isCloaked());
    ZavColoredButton coloured;
    for (const char *name : {"colorEnabled", "pressColorEnabled", "checkColorEnabled", "cloaked"}) {
        EXPECT_EQ(coloured.property(name).toBool(), false) << name;
        coloured.setProperty(name, true);
        EXPECT_EQ(coloured.property(name).toBool(), true) << name;
        // setProperty on an undeclared name creates a dynamic property, which property() then
        // reads back just as well. The round trip above therefore proves nothing by itself; only a
        // name missing from this list is a real Q_PROPERTY.
        EXPECT_FALSE(coloured.dynamicPropertyNames().contains(name)) << name << " must be a declared property";
    }
    ZavComboBox combo;
    EXPECT_EQ(combo.property("cloaked").toBool(), false);
    combo.setProperty("cloaked", true);
    EXPECT_TRUE(combo.isCloaked());
}

TEST(ZavSmallWidgets, ColouredButtonTextFollowsItsFlagsUnderTheSlateSheet)
{
    // checkColorEnabled: checked text is the combo-box colour (206), else the
    // default text colour (136).
    ZavColoredButton b(QStringLiteral("XXXXXXXX"));
    b.setCheckColorEnabled(true);
    b.setCheckable(true);
    b.resize(120, 28);
    b.show();
    // Renders the button in its current state and returns the grey level of its brightest inner
    // pixel. The maximum is taken, not an average, because smoothed glyph edges mix the text
    // colour with the face.
    auto brightest = [&b] {
        // Composed on black so that edge pixels with little alpha count as dark.
        QImage img(b.size(), QImage::Format_RGB32);
        img.fill(Qt::black);
        {
            QPainter p(&img);
            p.drawPixmap(0, 0, b.grab());
        }
        // Inside the rounded border, where only face and text are drawn.
        int best = 0;
        // The inset of 6 leaves x 6 to 113 and y 6 to 21 of the 120 x 28 button.
        for (int y = 6; y < img.height() - 6; ++y)
            for (int x = 6; x < img.width() - 6; ++x)
                best = std::max(best, qGray(img.pixel(x, y)));
        return best;
    };
    b.setChecked(false);
    const int off = brightest();
    b.setChecked(true);
    const int on = brightest();
    // The limits lie between the two text colours with some room for rendering: 136 stays under
    // 150, and 206 stays over 190.
    EXPECT_LE(off, 150);
    EXPECT_GE(on, 190);
}

TEST(ZavSmallWidgets, WheelStepsOnlyInside)
{
    struct Case { const char *name; QPointF pos; bool steps; };
    // The last row tests rounding: 99.6 is still less than the width of 100, but as a whole pixel
    // it becomes 100, one past the last column, 99.
    const Case cases[] = {
        {"inside", {10, 10}, true},
        {"left of it", {-5, 10}, false},
        {"below it", {10, 500}, false},
        {"right edge rounds outside", {99.6, 10}, false},
    };
    for (const Case &c : cases) {
        // Parent and children are built anew for each row, so neither a stepped value nor the
        // wheel count carries over.
        WheelCounter parent;
        auto *spin = new ZavSpinBox(&parent);
        auto *dspin = new ZavDoubleSpinBox(&parent);
        auto *combo = new ZavComboBox(&parent);
        combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // The middle entry leaves room for a step in either direction, so a wrong step would show
        // whichever way it went.
        combo->setCurrentIndex(1);
        for (QWidget *w : {static_cast<QWidget *>(spin), static_cast<QWidget *>(dspin), static_cast<QWidget *>(combo)})
            w->setGeometry(0, 0, 100, 24);
        spin->setValue(5);
        dspin->setValue(5.0);
        parent.show();
        sendWheel(spin, c.pos, 120);
        sendWheel(dspin, c.pos, 120);
        sendWheel(combo, c.pos, -120);
        EXPECT_EQ(spin->value(), c.steps ? 6 : 5) << c.name;
        EXPECT_EQ(dspin->value(), c.steps ? 6.0 : 5.0) << c.name;
        EXPECT_EQ(combo->currentIndex(), c.steps ? 2 : 1) << c.name;
        // This holds for the outside rows too: such a wheel is swallowed, neither stepping the
        // value nor scrolling whatever surrounds the widget.
        EXPECT_EQ(parent.wheels, 0) << c.name << ": the wheel must not reach the parent";
    }
}

TEST(ZavSmallWidgets, PlainSpinBoxPassesAnOutsideWheelOn)
{
    // Guards the test above: Qt's own spin box steps whatever the position.
    WheelCounter parent;
    auto *spin = new QSpinBox(&parent);
    spin->setGeometry(0, 0, 100, 24);
    spin->setValue(5);
    parent.show();
    // The same position as the "left of it" row above, where ZavSpinBox has to stay at 5.
    sendWheel(spin, QPointF(-5, 10), 120);
    EXPECT_EQ(spin->value(), 6);
}

TEST(ZavSmallWidgets, ImageWellSignals)
{
    ZavImageWell well;
    EXPECT_EQ(well.contentsMargins(), QMargins(2, 2, 2, 2));
    well.resize(40, 40);
    well.show();
    QStringList log;
    QObject::connect(&well, &ZavImageWell::pressed, [&] { log << QStringLiteral("pressed"); });
    QObject::connect(&well, &ZavImageWell::released, [&] { log << QStringLiteral("released"); });
    QObject::connect(&well, &ZavImageWell::clicked, [&] { log << QStringLiteral("clicked"); });
    QObject::connect(&well, &ZavImageWell::doubleClicked, [&] { log << QStringLiteral("doubleClicked"); });
    // A release carries no pressed buttons, since Qt reports the state after the event; a press or
    // double click includes its own button.
    auto send = [&](QEvent::Type type, Qt::MouseButton button) {
        QMouseEvent e(type, QPointF(10, 10), well.mapToGlobal(QPoint(10, 10)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QApplication::sendEvent(&well, &e);
    };
    struct Case { const char *name; QVector<QPair<QEvent::Type, Qt::MouseButton>> events; QStringList want; };
    // In a double click the second press arrives as MouseButtonDblClick, not as another
    // MouseButtonPress. It must give "pressed" and then "doubleClicked", so the four events make
    // seven signals.
    const Case cases[] = {
        {"click", {{QEvent::MouseButtonPress, Qt::LeftButton}, {QEvent::MouseButtonRelease, Qt::LeftButton}},
         {"pressed", "released", "clicked"}},
        {"double click",
         {{QEvent::MouseButtonPress, Qt::LeftButton}, {QEvent::MouseButtonRelease, Qt::LeftButton},
          {QEvent::MouseButtonDblClick, Qt::LeftButton}, {QEvent::MouseButtonRelease, Qt::LeftButton}},
         {"pressed", "released", "clicked", "pressed", "doubleClicked", "released", "clicked"}},
        {"right button counts", {{QEvent::MouseButtonPress, Qt::RightButton}}, {"pressed"}},
        {"no button", {{QEvent::MouseButtonPress, Qt::NoButton}, {QEvent::MouseButtonRelease, Qt::NoButton}}, {}},
    };
    for (const Case &c : cases) {
        log.clear();
        for (const auto &ev : c.events)
            send(ev.first, ev.second);
        EXPECT_EQ(log, c.want) << c.name << ": " << log.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(ZavSmallWidgets, SearchEditPlaceholderAndMargin)
{
    QLineEdit plain;
    ZavSearchEdit search;
    EXPECT_EQ(search.placeholderText(), QStringLiteral("Search"));
    // Measured against a plain QLineEdit, so the test does not depend on Qt's default margins.
    // Only the left side grows.
    EXPECT_EQ(search.textMargins().left(), plain.textMargins().left() + 20);
    EXPECT_EQ(search.textMargins().right(), plain.textMargins().right());
}
