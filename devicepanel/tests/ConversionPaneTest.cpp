// The conversion page on the simulated board: each control writes its
// setting to the device and the store (card registers and sqlite3), changes
// made by another process show at the next update, and the custom-LUT state
// locks the colour popups.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

#include "devicepanel/panes/ConversionPane.h"
#include "devicepanel/tests/ControlSidePaneTestSupport.h"
#include "widgets/ZavComboBox.h"

namespace {

// Drives the conversion pane's controls and compares the result with the settings object, the
// sqlite3 store and the pane's own widgets. The pane gets pointers to the base fixture's snapshot,
// device record and settings, so a test changes the snapshot by hand and calls update to make the
// pane take it in. Base set-up has to run first, since it creates the settings the pane is built
// on.
class ConversionPaneTest : public dptest::ControlSidePaneTest
{
protected:
    void SetUp() override
    {
        ControlSidePaneTest::SetUp();
        mPane = MakePane<ConversionPane>("Conversion", 8, &mInfo);
        mState.gammaMode = 1;
    }
    // Declared in the derived class, so it is destroyed before the settings and snapshot it points
    // to.
    std::unique_ptr<ConversionPane> mPane;
};

}  // namespace

TEST_F(ConversionPaneTest, ControlsWriteDeviceAndStore)
{
    // isHidden is used because the pane is never shown, so isVisible would be false either way.
    EXPECT_FALSE(mPane->yuvRgbGroup()->isHidden());
    QSignalSpy refresh(mPane.get(), &BasePane::Refresh);
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* key;
        std::function<int()> device;
        int value;
        bool refreshes;
    } cases[] = {
        {"pattern", [&] { mPane->FrameratePulldownModePopup(2); }, "Pulldown Pattern",
         [&] { return mSettings->GetPulldownPattern(true); }, 2, true},
        {"offset", [&] { mPane->offsetSpin()->setValue(3); }, "Reverse Pulldown Offset",
         [&] { return mSettings->GetReversePulldownOffset(true); }, 3, true},
        {"single field", [&] { mPane->singleField()->setChecked(true); }, "VideoOut Pause Mode",
         [&] { return mSettings->GetVideoOutPauseMode(true); }, 1, true},
        {"colour space", [&] { mPane->ColorSpacePopup(2); }, "Color Space Mode",
         [&] { return mSettings->GetColorSpaceMode(true); }, 2, false},
        {"gamma", [&] { mPane->GammaPopup(mPane->gammaPopup()->findData(3)); }, "Gamma Mode",
         [&] { return mSettings->GetGammaMode(true); }, 3, false},
    };
    // Counting from a fresh baseline keeps one row's Refresh signals from satisfying the next.
    for (const Case& c : cases) {
        const int before = refresh.count();
        c.act();
        EXPECT_EQ(c.device(), c.value) << c.name;
        // sqlite3 ends its output with a newline, so 2 is stored as "2\n" here.
        EXPECT_EQ(Stored(c.key), std::to_string(c.value) + "\n") << c.name;
        EXPECT_EQ(refresh.count() > before, c.refreshes) << c.name;
    }
    // The gamma popup also records its choice separately, which lets it be shown again while a
    // custom LUT is active.
    EXPECT_EQ(mSettings->GetGammaModeUi(true), 3);
}

TEST_F(ConversionPaneTest, OtherProcessAndCustomLut)
{
    ASSERT_TRUE(OtherProcess([](DeviceSettings& other) {
        return other.SetPulldownPattern(1) && other.SetReversePulldownOffset(4) && other.SetVideoOutPauseMode(1) &&
               other.SetGammaModeUi(4) && other.SetGammaMode(0);
    }));
    mState.gammaMode = 0;  // a custom LUT is in use
    // Neither the child's writes nor the new snapshot value is expected in the widgets before this
    // call.
    mPane->update(0);
    EXPECT_EQ(mPane->patternPopup()->currentData().toInt(), 1);
    EXPECT_EQ(mPane->offsetSpin()->value(), 4);
    EXPECT_TRUE(mPane->singleField()->isChecked());
    EXPECT_EQ(mPane->gammaPopup()->currentData().toInt(), 4);  // the remembered gamma
    EXPECT_FALSE(mPane->customLutLabel()->isHidden());
    EXPECT_FALSE(mPane->gammaPopup()->isEnabled());
    EXPECT_FALSE(mPane->colorSpacePopup()->isEnabled());
}

TEST_F(ConversionPaneTest, NoColourCorrectionHidesTheGroup)
{
    VRDDeviceInfo info;
    info.deviceID = VRDDeviceID(0x10280300);  // no colour correction
    ConversionPane pane(nullptr, QStringLiteral("Conversion"), 8, &mState, &info, mSettings.get());
    pane.InitUi();
    EXPECT_TRUE(pane.yuvRgbGroup()->isHidden());
    // Hiding the colour group leaves the pulldown controls filled.
    EXPECT_EQ(pane.patternPopup()->count(), 3);
}
