// The batch capture options dialog: its answers, the handle field's state
// with Add Handles, and the two buttons.
#include "CaptureQtSupport.h"

#include "ingestdesk/bin/capture/CaptureTimeCodeField.h"
#include "ingestdesk/bin/capture/UvoBatchCaptureOptions.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavPushButton.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace capturetest;

namespace {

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
    EXPECT_EQ(dialog.handleFrames(), 50);
    dialog.handleField()->setText(QStringLiteral("garbage"));
    EXPECT_EQ(dialog.handleFrames(), 0);
    dialog.addHandlesBox()->setChecked(false);
    EXPECT_TRUE(dialog.handleField()->isReadOnly());
    EXPECT_EQ(dialog.handleField()->styleSheet(), QStringLiteral("color:rgb(68,68,68);margin-bottom:4px"));

    dialog.captureChoice()->setCurrentIndex(1);
    EXPECT_FALSE(dialog.captureAll());
}

TEST(BatchCaptureOptions, DropFrameHandles)
{
    app();
    UvoBatchCaptureOptions dialog(nullptr, ZAVTimeBase(30000, 1001));
    dialog.addHandlesBox()->setChecked(true);
    dialog.handleField()->setText(QStringLiteral("00:01:00;02"));
    EXPECT_EQ(dialog.handleFrames(), 1800);
}

TEST(BatchCaptureOptions, ButtonsAcceptOrReject)
{
    app();
    for (const char *which : {"Cancel", "Continue"}) {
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
