// Time-code entry: normalisation of typed entries (checked against the base
// library's own parser), frame-count entries and limits, silent refresh,
// mouse jogging at the 25-hour and zero edges, and random entries.
#include "base/common/ZAVTimeCode.h"
#include "widgets/UvoTimeCodeEdit.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>

namespace {

// The test program's environment makes the application before any fixture.
class UvoTimeCodeEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 30000 over 1000 is 30 frames per second, so one second counts as 30 frames in the tests
        // below.
        edit.setTimeBase(ZAVTimeBase(30000, 1000));
    }
    void enter(const QString &text)
    {
        // setText() does not emit editingFinished, so the helper emits it to stand for the user
        // finishing the entry.
        edit.setText(text);
        emit edit.editingFinished();
    }
    int reference(const char *text, bool drop = false)
    {
        // The expected frame comes straight from the time-code class, without passing through the
        // widget.
        return static_cast<int>(ZAVTimeCode(text, ZAVTimeBase(30000, 1000), drop, true).GetFrame());
    }
    void mouse(QEvent::Type type, int globalX, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // The position inside the widget stays at (5, 5) and just the global x varies, so the jog
        // tests depend on global movement. sendEvent() delivers before it returns, so callers can
        // check the result on their next line.
        const QPoint global(globalX, 300);
        QMouseEvent e(type, QPointF(5, 5), QPointF(5, 5), QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&edit, &e);
    }
    UvoTimeCodeEdit edit;
};

}  // namespace

TEST_F(UvoTimeCodeEditTest, TypedTimeCodesAreNormalised)
{
    struct Case {
        const char *typed;
        bool drop;
        const char *normalised;
    } cases[] = {
        {"01020304", false, "01:02:03:04"}, {"1.2.3.4", false, "01:02:03:04"}, {"1;2", false, "01:02"},
        {"1:2", false, "01:02"},            {"1:2:3:4", true, "01:02:03;04"},  {"1 2 3", false, "01:02:03"},
        {"1:2:3:4:5", false, ""},           {"::", false, "00:00:00"},         {"5", false, "05"},
        {"12:34", true, "12;34"},
    };
    // Each entry is checked twice: its normalised text, then the frame that entering it gives,
    // which must match the parser's reading of that text. With drop frame on, the last separator
    // becomes a semicolon, as in 12;34, so the flag is set before either check. Five fields are
    // too many and normalise to an empty text.
    for (const Case &c : cases) {
        edit.setDropFrame(c.drop);
        EXPECT_EQ(edit.normalisedTimeCode(QString::fromLatin1(c.typed)).toStdString(), c.normalised) << c.typed;
        enter(QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.frameValue(), reference(c.normalised, c.drop)) << c.typed;
    }
    edit.setDropFrame(false);
    enter(QStringLiteral("01020304"));
    // 1 h 2 min 3 s is 3723 seconds; times 30 plus 4 gives frame 111694.
    EXPECT_EQ(edit.frameValue(), ((1 * 60 + 2) * 60 + 3) * 30 + 4);
    EXPECT_EQ(edit.text(), QStringLiteral("01:02:03:04"));
}

TEST_F(UvoTimeCodeEditTest, LimitsApply)
{
    edit.setMaximumFrame(100);
    // Ten seconds are 300 frames, which the maximum cuts to 100.
    enter(QStringLiteral("00:00:10:00"));
    EXPECT_EQ(edit.frameValue(), 100);
    // -1 switches a limit off, so the next entry meets the minimum alone.
    edit.setMaximumFrame(-1);
    edit.setMinimumFrame(10);
    enter(QStringLiteral("3"));
    EXPECT_EQ(edit.frameValue(), 10);

    UvoTimeCodeEdit e;
    e.setMinimumFrame(10);
    e.setFrameValue(5);
    EXPECT_EQ(e.frameValue(), 10);
    e.setMinimumFrame(20);
    // A new minimum does not touch the value already held: it stays 10, while clampFrame() already
    // works with 20.
    EXPECT_EQ(e.frameValue(), 10);
    EXPECT_EQ(e.clampFrame(3), 20);
    e.setMaximumFrame(50);
    EXPECT_EQ(e.clampFrame(70), 50);
}

TEST_F(UvoTimeCodeEditTest, FrameCountMode)
{
    EXPECT_EQ(edit.placeholderText(), QStringLiteral("00:00:00:00"));
    edit.setDropFrame(true);
    edit.updatePlaceholder();
    EXPECT_EQ(edit.placeholderText(), QStringLiteral("00:00:00;00"));
    edit.setDisplayMode(1, false);
    EXPECT_EQ(edit.placeholderText(), QStringLiteral("0 F"));
    // Seven places for the number plus " F" make 9 characters, the width of the "%7d F" format
    // checked below.
    EXPECT_EQ(edit.maxLength(), 9);

    struct Case {
        const char *typed;
        int minimum, maximum, value;
    } cases[] = {
        {"120 F", -1, -1, 120}, {"3", 10, -1, 10}, {"250", -1, 100, 100}, {"  7f", -1, -1, 7}, {"F", -1, -1, 0},
    };
    // Both limits are set anew for each case, so none carries over. "3" is raised to 10, "250" is
    // cut to 100, and "F", without a digit, counts as 0.
    for (const Case &c : cases) {
        edit.setMinimumFrame(c.minimum);
        edit.setMaximumFrame(c.maximum);
        enter(QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.frameValue(), c.value) << c.typed;
        EXPECT_EQ(edit.text(), QString::asprintf("%7d F", c.value));
    }
    edit.setMinimumFrame(-1);
    edit.setMaximumFrame(-1);
    enter(QStringLiteral("120 F"));
    EXPECT_EQ(edit.text(), QStringLiteral("    120 F"));
    EXPECT_EQ(edit.framesFromText(QStringLiteral(" 42 F")), 42);

    edit.setDisplayMode(0, false);
    EXPECT_EQ(edit.maxLength(), 11);
    // The value outlives the change of mode: 120 frames at 30 per second are 4 seconds. The
    // semicolon comes from the drop-frame flag set at the start of this test.
    EXPECT_EQ(edit.text(), QStringLiteral("00:00:04;00"));
}

TEST_F(UvoTimeCodeEditTest, SilentRefreshEmitsNothing)
{
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    edit.setFrameValue(31);
    // With true the text changes from one value to another without textChanged; frame 31 is one
    // second and one frame. The false calls below do emit it, but just when the text differs.
    edit.refreshText(true);
    EXPECT_EQ(edit.text(), QStringLiteral("00:00:01:01"));
    EXPECT_EQ(changed.count(), 0);
    edit.setFrameValue(32);
    edit.refreshText(false);
    EXPECT_EQ(changed.count(), 1);
    edit.refreshText(false);  // same text: not set again
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(edit.property("cloaked").toBool());
}

TEST_F(UvoTimeCodeEditTest, JogStepsOneFramePerMove)
{
    QSignalSpy adjusted(&edit, &UvoTimeCodeEdit::adjustedFramesBy);
    struct Case {
        int mode;
        const char *start;
        int dx;
        const char *after;
        int delta;  // 0: no signal
    } cases[] = {
        {0, "23:59:59:29", 50, "24:00:00:00", 1},
        {0, "24:59:59:29", 50, "24:59:59:29", 0},
        {0, "00:00:00:00", -50, "00:00:00:00", 0},
        {0, "00:00:01:00", -50, "00:00:00:29", -1},
        {0, "00:00:01:00", 1, "00:00:01:00", 0},  // one pixel: nothing
        {1, "      0 F", -50, "      0 F", 0},
        {1, "      9 F", 200, "     10 F", 1},
    };
    // The distance does not scale the step: a move of 50 or 200 pixels gives one frame, and a
    // single pixel gives none. At 24:59:59:29 and at zero the text stays put and no signal is
    // sent.
    for (const Case &c : cases) {
        edit.setDisplayMode(c.mode, true);
        edit.setText(QString::fromLatin1(c.start));
        // Drops whatever the setup or the previous case emitted, so the count covers this drag
        // alone.
        adjusted.clear();
        mouse(QEvent::MouseButtonPress, 500, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, 500 + c.dx, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(edit.text().toStdString(), c.after) << c.start << " " << c.dx;
        if (c.delta == 0) {
            EXPECT_EQ(adjusted.count(), 0) << c.start;
        } else {
            // ASSERT leaves the test here when nothing was recorded, since the next line would
            // index an empty list.
            ASSERT_EQ(adjusted.count(), 1) << c.start;
            EXPECT_EQ(adjusted.at(0).at(0).toInt(), c.delta);
        }
        // Ends the drag, so that the next case's press starts a new one.
        mouse(QEvent::MouseButtonRelease, 500 + c.dx, Qt::LeftButton, Qt::NoButton);
    }
}

TEST_F(UvoTimeCodeEditTest, JogOutsideTheAreaWithoutPointerWarpKeepsDragging)
{
    // The offscreen platform cannot move the pointer: the drag continues
    // from the pointer's own position.
    if (UvoTimeCodeEdit::canWarpPointer())
        GTEST_SKIP() << "this display moves the pointer";
    edit.setText(QStringLiteral("00:00:00:00"));
    const int right = edit.jogArea().right();
    // The press is 5 pixels inside the right edge and the first move already lands 5 pixels beyond
    // it. Five moves of 10 pixels each must still count five frames.
    mouse(QEvent::MouseButtonPress, right - 5, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 5; ++i)
        mouse(QEvent::MouseMove, right - 5 + 10 * i, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(edit.text(), QStringLiteral("00:00:00:05"));
    // The spy is made after the moves, so the one signal it counts belongs to the release.
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    mouse(QEvent::MouseButtonRelease, right + 45, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(changed.count(), 1);  // the release announces the text
}

TEST_F(UvoTimeCodeEditTest, JogOffDoesNotSelectOrChange)
{
    edit.setJogEnabled(false);
    edit.resize(120, 24);
    edit.setText(QStringLiteral("00:00:01:00"));
    mouse(QEvent::MouseButtonPress, 500, Qt::LeftButton, Qt::LeftButton);
    // Built by hand because mouse() keeps the local position fixed. Here it travels from x 5 to
    // 110 inside the 120-pixel widget, a drag that would select text in a plain line edit.
    QMouseEvent move(QEvent::MouseMove, QPointF(110, 5), QPointF(110, 5), QPointF(600, 300), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &move);
    EXPECT_EQ(edit.text(), QStringLiteral("00:00:01:00"));
    EXPECT_TRUE(edit.selectedText().isEmpty());
    mouse(QEvent::MouseButtonRelease, 600, Qt::LeftButton, Qt::NoButton);
}

TEST_F(UvoTimeCodeEditTest, RandomEntriesNeverCrash)
{
    // The fixed seed gives the same entries in every run, so a failure can be repeated.
    std::mt19937 rng(36);
    // The last two bytes together form one UTF-8 letter but are drawn singly, so some entries hold
    // broken sequences, which fromUtf8() turns into replacement characters. The sizeof below, less
    // 1, leaves out the closing zero.
    const char alphabet[] = "0123456789:;. Ff-x\xc3\xa9";
    for (int i = 0; i < 3000; ++i) {
        QByteArray raw;
        const int n = static_cast<int>(rng() % 24);
        for (int j = 0; j < n; ++j)
            raw.append(alphabet[rng() % (sizeof alphabet - 1)]);
        edit.setDisplayMode(static_cast<int>(rng() % 2), true);
        edit.setDropFrame(rng() % 2);
        // Each limit is on in about one round of three and off, as -1, in the others.
        edit.setMinimumFrame(rng() % 3 ? -1 : 5);
        edit.setMaximumFrame(rng() % 3 ? -1 : 5000);
        enter(QString::fromUtf8(raw));
        if (edit.minimumFrame() != -1) {
            ASSERT_GE(edit.frameValue(), edit.minimumFrame()) << raw.constData();
        }
        if (edit.maximumFrame() != -1 && edit.minimumFrame() == -1) {
            ASSERT_LE(edit.frameValue(), edit.maximumFrame()) << raw.constData();
        }
        // The result does not matter; the call just has to return for whatever text was drawn.
        edit.framesFromText(QString::fromUtf8(raw));
    }
}

TEST_F(UvoTimeCodeEditTest, Screenshot)
{
    edit.resize(120, 24);
    // The frame of 01:02:03:04 without drop frame, as worked out in TypedTimeCodesAreNormalised.
    edit.setFrameValue(111694);
    edit.refreshText(true);
    edit.show();
    const QImage shot = edit.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.width(), 120);
    const QByteArray out = qgetenv("ZAV_TEST_OUT");
    // The picture is written just when the environment variable names a directory; otherwise the
    // test checks the width alone.
    if (!out.isEmpty())
        shot.save(QString::fromLocal8Bit(out) + QStringLiteral("/time-code-edit.png"));
}

TEST_F(UvoTimeCodeEditTest, JogOnX11SendsThePointerBack)
{
    // Only where the display lets a program move the pointer (run the test
    // program under xvfb-run with QT_QPA_PLATFORM=xcb).
    if (!UvoTimeCodeEdit::canWarpPointer())
        GTEST_SKIP() << "the display cannot move the pointer";
    edit.setText(QStringLiteral("00:00:00:00"));
    const int right = edit.jogArea().right();
    mouse(QEvent::MouseButtonPress, right - 100, Qt::LeftButton, Qt::LeftButton);
    // The move ends 10 pixels beyond the right edge, 110 from the press, and still counts one
    // frame.
    mouse(QEvent::MouseMove, right + 10, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(edit.text(), QStringLiteral("00:00:00:01"));
    // Lets the window system's events for the moved pointer arrive before its position is read.
    QApplication::processEvents();
    EXPECT_EQ(QCursor::pos(), QPoint(right - 100, 300));
    // The next step is measured from the press point again.
    mouse(QEvent::MouseMove, right - 90, Qt::NoButton, Qt::LeftButton);
    // right - 90 lies 10 pixels to the right of the press point, so the count goes up. Measured
    // from the last move, at right + 10, it would have been a step back.
    EXPECT_EQ(edit.text(), QStringLiteral("00:00:00:02"));
    // Puts the pointer somewhere else first, so the last check can pass just if the release itself
    // brings it back to the press point.
    QCursor::setPos(QPoint(5, 5));
    mouse(QEvent::MouseButtonRelease, right - 90, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(QCursor::pos(), QPoint(right - 100, 300));
}
