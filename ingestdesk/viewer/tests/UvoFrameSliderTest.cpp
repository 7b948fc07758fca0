// Timeline slider and deck shuttle: marks and range setting, mark dragging
// with its preview and return to the playhead, playhead drags against the
// viewer's tick, the empty range, keys handed to the viewer, and the
// shuttle's speed signal and spring-back.
#include "ViewerWidgetsTestApp.h"

#include "ingestdesk/viewer/UvoFrameSlider.h"
#include "ingestdesk/viewer/UvoShuttleControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Base classes are built before data members, so listing this as a base of the fixture makes the
// application exist before the parent member, a QWidget, is constructed. As an ordinary member
// declared after the widgets it would come too late.
struct AppFirst {
    AppFirst() { ViewerWidgetsTest::ensureApp(); }
};

// A parent that records the keys the slider hands on.
class KeyParent : public QWidget
{
public:
    QList<int> pressed, released;

protected:
    void keyPressEvent(QKeyEvent *e) override { pressed << e->key(); }
    void keyReleaseEvent(QKeyEvent *e) override { released << e->key(); }
};

class UvoFrameSliderTest : public ::testing::Test, private AppFirst
{
protected:
    void SetUp() override
    {
        // The parent owns the slider through Qt and deletes it, so the raw pointer needs no
        // cleanup. The parent is also where unhandled keys arrive.
        slider = new UvoFrameSlider(&parent);
        slider->setGeometry(0, 0, 560, 28);
        slider->setRange(0, 1000);
    }
    // Delivers one mouse event synchronously, so any signals it causes are already in the spies on
    // return. The two button arguments differ on purpose: a move has no changed button but the
    // left one held, and a release names the left button with none held any more.
    void mouse(QWidget *w, QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons, int y = 12)
    {
        QMouseEvent e(type, QPointF(x, y), QPointF(x, y), QPointF(w->mapToGlobal(QPoint(x, y))), button, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // The first pointer position at which the slider reads the frame or a
    // later one (a pixel spans about two frames here).
    int xFor(int frame)
    {
        // The scan stops at the first reading not below the frame, so the position may read
        // slightly later than asked. Tests that compare a playhead with the asked frame therefore
        // allow a difference of 2.
        for (int x = 0; x < slider->width(); ++x)
            if (slider->valueAtPosition(x) >= frame)
                return x;
        // This failure is not fatal: the test is marked failed but goes on with position 0.
        ADD_FAILURE() << "no position for frame " << frame;
        return 0;
    }
    KeyParent parent;
    UvoFrameSlider *slider = nullptr;
};

}  // namespace

TEST_F(UvoFrameSliderTest, MarksAndRange)
{
    // Row by row: an in mark of 500 above an out mark of 200 is pulled down to 200, -1 puts a mark
    // at its end of the range, an out mark of 5000 is cut to the maximum of 1000, and an in mark
    // of 0 is raised to the minimum of 10.
    struct Case {
        int lo, hi, in, out;
        int expIn, expOut;
    } cases[] = {
        {0, 1000, 500, 200, 200, 200}, {0, 1000, -1, -1, 0, 1000}, {0, 1000, 100, 5000, 100, 1000},
        {10, 20, 0, 15, 10, 15},
    };
    for (const Case &c : cases) {
        // The range has to be set first, because the marks are limited against it.
        slider->setRange(c.lo, c.hi);
        slider->setMarks(c.in, c.out);
        EXPECT_EQ(slider->inPoint(), c.expIn);
        EXPECT_EQ(slider->outPoint(), c.expOut);
    }
    // A negative minimum becomes 0, and the unset marks then take the corrected ends, 0 and 1000.
    slider->setRangeAndMarks(-5, 1000, -1, -1);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 1000);
    EXPECT_EQ(slider->inPoint(), 0);
    EXPECT_EQ(slider->outPoint(), 1000);
    // A maximum below the minimum collapses onto it, giving the range 50 to 50, and the in mark of
    // 30 is raised to 50 with it.
    slider->setRangeAndMarks(50, 20, 30, -1);
    EXPECT_EQ(slider->minimum(), 50);
    EXPECT_EQ(slider->maximum(), 50);
    EXPECT_EQ(slider->inPoint(), 50);
}

TEST_F(UvoFrameSliderTest, PointerLeftOfTheSpanIsTheFirstFrame)
{
    EXPECT_EQ(slider->valueAtPosition(0), 0);
    // The sum is x = 28, of which 18 pixels are the offset in front of the span, leaving p = 10.
    EXPECT_EQ(slider->valueAtPosition(11 + 8 - 1 + 10), 0);  // p = 10 < mark width
    EXPECT_EQ(slider->valueAtPosition(slider->width() * 4), 1000);
    EXPECT_GT(slider->valueAtPosition(300), 0);
}

TEST_F(UvoFrameSliderTest, DraggingTheInMarkPreviewsAndReturns)
{
    slider->setMarks(100, 600);
    // This is the playhead frame that the preview leaves and that the release must bring back.
    slider->setValue(400);
    QSignalSpy in(slider, &UvoFrameSlider::inPointChanged);
    QSignalSpy jumped(slider, &UvoFrameSlider::jumpedToFrame);
    QSignalSpy pressed(slider, &QSlider::sliderPressed);
    QSignalSpy released(slider, &QSlider::sliderReleased);

    // The press uses the centre of the mark's own rectangle, height included, so that it grabs the
    // mark and not the playhead.
    const QRect r = slider->inMarkRect();
    mouse(slider, QEvent::MouseButtonPress, r.center().x(), Qt::LeftButton, Qt::LeftButton, r.center().y());
    EXPECT_EQ(pressed.count(), 0);  // a mark drag, not a jump
    EXPECT_EQ(jumped.count(), 0);
    EXPECT_EQ(slider->valueBeforeDrag(), 400);

    // Each move is one step of the preview: it reports the new in point and also asks the viewer
    // to jump there, hence three of each signal.
    for (int f : {120, 135, 150})
        mouse(slider, QEvent::MouseMove, xFor(f), Qt::NoButton, Qt::LeftButton);
    // A pixel covers about two frames, so this first makes sure that the position for 150 reads
    // exactly 150. The exact comparisons below depend on it.
    ASSERT_EQ(slider->valueAtPosition(xFor(150)), 150);
    ASSERT_EQ(in.count(), 3);
    EXPECT_EQ(in.at(2).at(0).toInt(), 150);
    // The second argument is true while the drag is under way and false in the final report on
    // release.
    EXPECT_TRUE(in.at(2).at(1).toBool());
    ASSERT_EQ(jumped.count(), 3);
    EXPECT_EQ(jumped.at(2).at(0).toInt(), 150);

    mouse(slider, QEvent::MouseButtonRelease, xFor(150), Qt::LeftButton, Qt::NoButton);
    // The release reports the in point a fourth time, now as final, then sends the viewer back to
    // frame 400. The remembered value returns to -1, meaning no drag, and sliderReleased is sent
    // although sliderPressed never was.
    ASSERT_EQ(in.count(), 4);
    EXPECT_EQ(in.at(3).at(0).toInt(), 150);
    EXPECT_FALSE(in.at(3).at(1).toBool());
    EXPECT_EQ(jumped.last().at(0).toInt(), 400);
    EXPECT_EQ(slider->value(), 400);
    EXPECT_EQ(slider->valueBeforeDrag(), -1);
    EXPECT_EQ(released.count(), 1);
}

TEST_F(UvoFrameSliderTest, MarksStopAtEachOther)
{
    slider->setMarks(100, 300);
    QRect r = slider->inMarkRect();
    mouse(slider, QEvent::MouseButtonPress, r.center().x(), Qt::LeftButton, Qt::LeftButton, r.center().y());
    // The pointer goes to 700, far past the out mark, but the in mark stops at 300. The two may
    // meet but not cross.
    mouse(slider, QEvent::MouseMove, xFor(700), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(slider->inPoint(), 300);
    mouse(slider, QEvent::MouseButtonRelease, xFor(700), Qt::LeftButton, Qt::NoButton);

    slider->setMarks(400, 600);
    QSignalSpy out(slider, &UvoFrameSlider::outPointChanged);
    // The rectangle is read again because setMarks has just moved the marks.
    r = slider->outMarkRect();
    mouse(slider, QEvent::MouseButtonPress, r.center().x(), Qt::LeftButton, Qt::LeftButton, r.center().y());
    mouse(slider, QEvent::MouseMove, xFor(10), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(slider->outPoint(), 400);
    mouse(slider, QEvent::MouseButtonRelease, xFor(10), Qt::LeftButton, Qt::NoButton);
    // At least one report comes from the move and one from the release, and the last must carry
    // the final flag, false.
    ASSERT_GE(out.count(), 2);
    EXPECT_FALSE(out.last().at(1).toBool());
}

TEST_F(UvoFrameSliderTest, PlayheadDragHoldsAgainstTheTick)
{
    // With -1 the marks sit at 0 and 1000, out of the way of a press near frame 500.
    slider->setMarks(-1, -1);
    QSignalSpy jumped(slider, &UvoFrameSlider::jumpedToFrame);
    QSignalSpy pressed(slider, &QSlider::sliderPressed);
    mouse(slider, QEvent::MouseButtonPress, xFor(500), Qt::LeftButton, Qt::LeftButton, 3);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(slider->value(), slider->valueAtPosition(xFor(500)));
    EXPECT_NEAR(slider->value(), 500, 2);
    ASSERT_EQ(jumped.count(), 1);
    const int grabbed = slider->value();
    // While the playhead is held, setValueSparingly is ignored, so the viewer's tick cannot pull
    // it from under the pointer. A plain setValue still gets through, as the step to 30 shows, and
    // after the release the sparing call works again.
    slider->setValueSparingly(20);
    EXPECT_EQ(slider->value(), grabbed);
    slider->setValue(30);
    EXPECT_EQ(slider->value(), 30);
    mouse(slider, QEvent::MouseMove, xFor(700), Qt::NoButton, Qt::LeftButton, 3);
    EXPECT_NEAR(slider->value(), 700, 2);
    mouse(slider, QEvent::MouseButtonRelease, xFor(700), Qt::LeftButton, Qt::NoButton, 3);
    slider->setValueSparingly(20);
    EXPECT_EQ(slider->value(), 20);
}

TEST_F(UvoFrameSliderTest, EmptyRangeDrawsNothingOfItsOwn)
{
    parent.resize(600, 40);
    slider->setRange(0, 0);
    slider->setMarks(0, 0);
    const QImage shown = ViewerWidgetsTest::grab(slider);
    slider->setMarksVisible(false);
    slider->setHandleVisible(false);
    // With the range 0 to 0, the picture taken with marks and handle switched on must equal this
    // one with both switched off.
    const QImage bare = ViewerWidgetsTest::grab(slider);
    EXPECT_EQ(shown, bare);
    slider->setHandleVisible(true);
    EXPECT_NE(ViewerWidgetsTest::grab(slider), bare);  // marks hidden: the handle still shows
}

TEST_F(UvoFrameSliderTest, TransportKeysGoToTheParent)
{
    // Starting mid-range leaves room to move either way, so a key that the slider handled itself
    // would show in the value.
    slider->setValue(500);
    for (int key : {int(Qt::Key_Space), int(Qt::Key_Right), int(Qt::Key_PageUp), int(Qt::Key_J), int(Qt::Key_End)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(slider, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(slider, &release);
        EXPECT_EQ(parent.pressed.last(), key);
        EXPECT_EQ(parent.released.last(), key);
    }
    EXPECT_EQ(slider->value(), 500);  // the arrows and Page Up did not move the slider
}

TEST_F(UvoFrameSliderTest, ShuttleSpeedAndSpringBack)
{
    UvoShuttleControl shuttle;
    EXPECT_EQ(shuttle.minimum(), -128);
    EXPECT_EQ(shuttle.maximum(), 128);
    EXPECT_EQ(shuttle.minimumWidth(), 256);
    EXPECT_EQ(shuttle.maximumWidth(), 256);
    QSignalSpy speed(&shuttle, &UvoShuttleControl::speedChanged);
    // The speed is the position divided by 8: 40 gives 5, the ends give -16 and 16, and a single
    // step gives 0.125.
    shuttle.setValue(40);
    ASSERT_EQ(speed.count(), 1);
    EXPECT_FLOAT_EQ(speed.last().at(0).toFloat(), 5.0f);
    // Only the left button's release springs the shuttle back. The right button's leaves it at 40.
    mouse(&shuttle, QEvent::MouseButtonRelease, 10, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(shuttle.value(), 40);
    mouse(&shuttle, QEvent::MouseButtonRelease, 10, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(shuttle.value(), 0);
    EXPECT_FLOAT_EQ(speed.last().at(0).toFloat(), 0.0f);
    shuttle.setValue(-128);
    EXPECT_FLOAT_EQ(speed.last().at(0).toFloat(), -16.0f);
    shuttle.setValue(128);
    EXPECT_FLOAT_EQ(speed.last().at(0).toFloat(), 16.0f);
    shuttle.setValue(1);
    EXPECT_FLOAT_EQ(speed.last().at(0).toFloat(), 0.125f);

    // The mapping is not one straight line. Position plus 128 would give 0, 128, 256 and 64, but
    // the expected ticks are 6, 128, 249 and 70: the two on the left are moved 6 pixels inwards,
    // the right end 7, and the centre stays.
    EXPECT_DOUBLE_EQ(UvoShuttleControl::tickPosition(-128, 256), 6.0);
    EXPECT_DOUBLE_EQ(UvoShuttleControl::tickPosition(0, 256), 128.0);
    EXPECT_DOUBLE_EQ(UvoShuttleControl::tickPosition(128, 256), 249.0);
    EXPECT_DOUBLE_EQ(UvoShuttleControl::tickPosition(-64, 256), 70.0);
}

TEST_F(UvoFrameSliderTest, Screenshots)
{
    QWidget box;
    box.setStyleSheet(QStringLiteral("background-color: rgb(30,30,30);"));
    box.resize(600, 80);
    auto *timeline = new UvoFrameSlider(&box);
    timeline->setGeometry(10, 5, 560, 28);
    timeline->setRangeAndMarks(0, 1000, 200, 700);
    timeline->setValue(450);
    auto *shuttle = new UvoShuttleControl(&box);
    shuttle->setGeometry(10, 40, 256, 30);
    shuttle->setValue(40);
    box.show();
    QApplication::processEvents();
    const QImage shot = ViewerWidgetsTest::grab(&box);
    const QByteArray out = qgetenv("ZAV_TEST_OUT");
    // The picture is written only when the variable names a folder. Otherwise the test just checks
    // that rendering gives an image.
    if (!out.isEmpty())
        shot.save(QString::fromLocal8Bit(out) + QStringLiteral("/viewer-timeline-shuttle.png"));
    EXPECT_FALSE(shot.isNull());
}
