// The batch capture options dialog: its answers, the handle field (the
// shared time-code field) with Add Handles, and the two buttons.
#include "CaptureQtSupport.h"

#include "ingestdesk/bin/capture/UvoBatchCaptureOptions.h"
#include "widgets/UvoTimeCodeEdit.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavPushButton.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace capturetest;

namespace {

// Drives the options dialog through its own widgets and checks the answers it reports: the capture
// choice, the handle length in frames and the accept or reject result. The handle field counts
// only while Add Handles is ticked, so the tests read it on both sides of that switch. The helper
// here finds a button by its exact label and gives null when none matches.
ZavPushButton *button(QDialog &d, const char *text)
{
    for (ZavPushButton *b : d.findChildren<ZavPushButton *>())
        if (b->text() == QLatin1String(text))
            return b;
    return nullptr;
}

TEST(BatchCaptureOptions, AnswersAndHandles)
{
    app();
    UvoBatchCaptureOptions dialog(nullptr, ZAVTimeBase(25000, 1000));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Batch Capture Options"));
    EXPECT_TRUE(dialog.captureAll());
    EXPECT_TRUE(dialog.useLoggedClipSettings());
    EXPECT_EQ(dialog.captureChoice()->count(), 2);
    EXPECT_EQ(dialog.captureChoice()->width(), 150);
    EXPECT_TRUE(dialog.handleField()->isReadOnly());
    EXPECT_EQ(dialog.handleField()->text(), QStringLiteral("00:00:00:00"));

    dialog.handleField()->setText(QStringLiteral("00:00:02:00"));
    EXPECT_EQ(dialog.handleFrames(), 0);   // unchecked: whatever the field shows
    dialog.addHandlesBox()->setChecked(true);
    EXPECT_FALSE(dialog.handleField()->isReadOnly());
    EXPECT_EQ(dialog.handleField()->styleSheet(), QStringLiteral("margin-bottom:4px"));
    // Two seconds at 25 frames per second is 50 frames; ticking the box brings the text set
    // earlier into effect.
    EXPECT_EQ(dialog.handleFrames(), 50);
    // Text that is no time code counts as zero handles, even with the box ticked.
    dialog.handleField()->setText(QStringLiteral("garbage"));
    EXPECT_EQ(dialog.handleFrames(), 0);
    dialog.addHandlesBox()->setChecked(false);
    EXPECT_TRUE(dialog.handleField()->isReadOnly());
    EXPECT_EQ(dialog.handleField()->styleSheet(), QStringLiteral("color:rgb(68,68,68);margin-bottom:4px"));

    dialog.captureChoice()->setCurrentIndex(1);
    EXPECT_FALSE(dialog.captureAll());
}

// Typed handles are read as the time-code field reads any entry: loose
// forms at the dialog's time base; nothing can be typed while Add Handles
// is off.
TEST(BatchCaptureOptions, TypedHandlesAtTheDialogsTimeBase)
{
    app();
    const struct {
        int rate;
        const char *typed;
        int64_t frames;
    } cases[] = {
        {25, "00000200", 50}, {25, "0:0:2:0", 50}, {25, "1.2.3.4", (62 * 60 + 3) * 25 + 4}, {30, "00:01:00:00", 1800},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Rate 30 becomes 30000/1001, yet one minute still counts 60 x 30 = 1800 frames, with no
        // labels dropped.
        UvoBatchCaptureOptions dialog(nullptr, ZAVTimeBase(c.rate * 1000, c.rate == 30 ? 1001 : 1000));
        EXPECT_EQ(dialog.handleField()->timeBase().GetFrameRateId(),
                  ZAVTimeBase(c.rate * 1000, c.rate == 30 ? 1001 : 1000).GetFrameRateId());
        dialog.handleField()->selectAll();
        // Key clicks are used because setText would change the field even while it is read-only.
        QTest::keyClicks(dialog.handleField(), QString::fromLatin1(c.typed));
        EXPECT_EQ(dialog.handleField()->text(), QStringLiteral("00:00:00:00"));   // read-only
        dialog.addHandlesBox()->setChecked(true);
        dialog.handleField()->selectAll();
        QTest::keyClicks(dialog.handleField(), QString::fromLatin1(c.typed));
        // The field keeps the loose form as typed; only handleFrames interprets it.
        EXPECT_EQ(dialog.handleField()->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(dialog.handleFrames(), c.frames);
    }
}

TEST(BatchCaptureOptions, ButtonsAcceptOrReject)
{
    app();
    for (const char *which : {"Cancel", "Continue"}) {
        // Each pass needs its own dialog, so one button's result cannot carry over to the next.
        UvoBatchCaptureOptions dialog(nullptr, ZAVTimeBase(25000, 1000));
        dialog.show();
        ZavPushButton *b = button(dialog, which);
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QLatin1String(which) == QLatin1String("Cancel") ? QDialog::Rejected
                                                                                    : QDialog::Accepted);
    }
}

}  // namespace
