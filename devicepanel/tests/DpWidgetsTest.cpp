// The configuration program's own widgets: slider press flags, right click
// and painted tick marks, the jump-to-pointer slider, the progress bar's
// chunk corners, the label-and-control row and the combo's item enabling.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "devicepanel/widgets/ZAVSlider2.h"
#include "devicepanel/widgets/ZavLabelAndControlLayout.h"
#include "devicepanel/widgets/ZavProgressBar.h"
#include "devicepanel/widgets/ZavSlider.h"
#include "widgets/ZavComboBox.h"

namespace {

// Columns of the bottom band where the tick pen (55, 60, 64) was drawn.
QList<int> TickColumns(ZavSlider& slider)
{
    // grab() paints the widget into a pixmap without showing it, so the real paint code runs with
    // no window on screen.
    const QImage image = slider.grab().toImage();
    QList<int> columns;
    // For a height of 30 the bottom is 29, so row 22 is sampled. The colour must match exactly,
    // and a change of pen or of tick position needs a change here too.
    const int y = slider.rect().bottom() - 7;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == QColor(55, 60, 64))
            columns << x;
    return columns;
}

} // namespace

TEST(DpWidgets, SliderPressFlagsAndRightClick)
{
    ZavSlider slider(Qt::Horizontal);
    slider.resize(200, 30);
    QSignalSpy right(&slider, &ZavSlider::rightClick);
    // The signal comes with the press, before any release, and a right press must not set the
    // left-button flag.
    QTest::mousePress(&slider, Qt::RightButton, Qt::NoModifier, QPoint(100, 15));
    EXPECT_EQ(right.count(), 1);
    EXPECT_FALSE(slider.isLeftButtonPressed());
    QTest::mouseRelease(&slider, Qt::RightButton, Qt::NoModifier, QPoint(100, 15));
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 15));
    EXPECT_TRUE(slider.isLeftButtonPressed());
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 15));
    EXPECT_FALSE(slider.isLeftButtonPressed());
    EXPECT_EQ(right.count(), 1);
    // Setting it by name reaches the getter only if it is a declared Qt property; otherwise Qt
    // would store a dynamic property and the getter would stay false.
    slider.setProperty("bigThumbMode", true);
    EXPECT_TRUE(slider.bigThumbMode());
}

TEST(DpWidgets, SliderPaintsItsTickMarks)
{
    ZavSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.setTickInterval(25);
    slider.setTickPosition(QSlider::TicksBelow);
    slider.resize(201, 30);
    // A range of 100 at interval 25 makes four steps, and 201 / 4.0 is 50.25, cut to 50 and raised
    // to 51. The ticks fall at 7, 58 and 109, while the last is placed from the right edge at 193
    // and not at 160.
    const int s = int(201 / 4.0) + 1; // 51
    EXPECT_EQ(TickColumns(slider), (QList<int>{7, 7 + s, 7 + 2 * s, 201 - 8}));
    // An interval of 0 gives no spacing to work with, so nothing may be drawn.
    slider.setTickInterval(0);
    EXPECT_TRUE(TickColumns(slider).isEmpty());
    ZavSlider vertical(Qt::Vertical);
    vertical.setRange(0, 100);
    vertical.setTickInterval(25);
    vertical.setTickPosition(QSlider::TicksBelow);
    vertical.resize(30, 201);
    EXPECT_TRUE(TickColumns(vertical).isEmpty());
}

TEST(DpWidgets, Slider2JumpsToThePointer)
{
    ZAVSlider2 slider;
    slider.setOrientation(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.resize(201, 20);
    EXPECT_EQ(slider.focusPolicy(), Qt::NoFocus);
    // Pixel 100 of 201 is the middle, hence 50. The release is sent from another position on
    // purpose: it must move the value as well, here to 100 at the right edge.
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    EXPECT_EQ(slider.value(), 50);
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
    EXPECT_EQ(slider.value(), 100);
}

// The style sheet must be renewed by setMaximum as well as by setValue, since either can make the
// bar full or stop it being full.
TEST(DpWidgets, ProgressBarRoundsTheChunkOnlyWhenFull)
{
    ZavProgressBar bar;
    bar.setMaximum(100);
    bar.setValue(99);
    EXPECT_TRUE(bar.styleSheet().contains(QStringLiteral("radius: 0px")));
    bar.setValue(100);
    EXPECT_TRUE(bar.styleSheet().contains(QStringLiteral("radius: 5px")));
    bar.setValue(0);
    EXPECT_TRUE(bar.styleSheet().contains(QStringLiteral("radius: 0px")));
    bar.setMaximum(0); // equal to the value: full
    EXPECT_TRUE(bar.styleSheet().contains(QStringLiteral("radius: 5px")));
}

TEST(DpWidgets, LabelAndControlRow)
{
    QWidget host;
    auto* label = new QLabel(QStringLiteral("Input:"));
    auto* control = new ZavComboBox();
    auto* row = new ZavLabelAndControlLayout(label, control, 120);
    // The host takes over the layout, and with it the label and control become its children, so
    // its destruction frees all three.
    host.setLayout(row);
    EXPECT_EQ(row->spacing(), 5);
    EXPECT_EQ(label->objectName(), QStringLiteral("combinedLabel"));
    EXPECT_EQ(control->objectName(), QStringLiteral("combinedControl"));
    // Equal minimum and maximum fix the label at 120, and the stretch factors then give spare
    // width to the control.
    EXPECT_EQ(label->minimumWidth(), 120);
    EXPECT_EQ(label->maximumWidth(), 120);
    EXPECT_EQ(label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(row->stretch(0), 0);
    EXPECT_EQ(row->stretch(1), 1);
}

TEST(DpWidgets, ComboItemsEnabledByData)
{
    ZavComboBox combo;
    combo.addItem(QStringLiteral("a"), 7);
    combo.addItem(QStringLiteral("b"), 3);
    combo.addItem(QStringLiteral("c"), 7);
    EXPECT_EQ(combo.indexesOfData(7), (QList<int>{0, 2}));
    // The cast relies on the combo still having its default model. In the result 33 is selectable
    // (1) plus enabled (32), and 0 means neither.
    auto flags = [&](int row) {
        return int(static_cast<QStandardItemModel*>(combo.model())->flags(combo.model()->index(row, 0)));
    };
    // With false as the last argument only the first match changes: row 0 is disabled and row 2,
    // which also carries 7, stays at 33. With true both are changed.
    combo.setItemEnabledByData(7, false, false);
    EXPECT_EQ(flags(0), 0);
    EXPECT_EQ(flags(2), 33);
    combo.setItemEnabledByData(7, false, true);
    EXPECT_EQ(flags(2), 0);
    combo.setItemEnabledByData(9, false, true); // nobody carries 9
    EXPECT_EQ(flags(1), 33);
    combo.setItemEnabledByData(7, true, true);
    EXPECT_EQ(flags(0), 33);
}
