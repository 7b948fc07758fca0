// The audio setup page on the simulated board: the check box, level popup and
// delay controls write to the device and the store (read back through
// sqlite3), slider and spin box follow each other, the refresh leaves a
// widget the user is working alone, and the level row and delay group follow
// the model.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "devicepanel/panes/AudioSetupPane.h"
#include "devicepanel/tests/ControlSidePaneTestSupport.h"
#include "devicepanel/widgets/ZAVSlider2.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"

namespace {

class AudioSetupPaneTest : public dptest::ControlSidePaneTest
{
protected:
    void SetUp() override
    {
        ControlSidePaneTest::SetUp();
        mPane = Make(VRDDeviceID(kModel));  // a model with delay control
    }
    // A pane on a record naming only the model, as the level and delay rules read it.
    std::unique_ptr<AudioSetupPane> Make(VRDDeviceID id)
    {
        mInfo = VRDDeviceInfo();
        mInfo.deviceID = id;
        return MakePane<AudioSetupPane>("Audio Setup", 7, &mInfo);
    }
    std::unique_ptr<AudioSetupPane> mPane;
};

}  // namespace

TEST_F(AudioSetupPaneTest, ControlsWriteDeviceAndStore)
{
    ASSERT_TRUE(mSettings->SetAudioGainDisable(false));
    mPane->update(0);
    ASSERT_FALSE(mPane->gainLockCheck()->isChecked());
    QSignalSpy refresh(mPane.get(), &BasePane::Refresh);
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* key;
        std::function<int()> device;
        int value;
    } cases[] = {
        {"gain lock", [&] { mPane->gainLockCheck()->setChecked(true); }, "Audio Gain Disable",
         [&] { return int(mSettings->GetAudioGainDisable(true)); }, 1},
        {"level", [&] { mPane->AudioAnalogLevel(mPane->levelPopup()->findData(3)); }, "Analog Audio Level",
         [&] { return mSettings->GetAnalogAudioLevel(true); }, 3},
        {"input spin", [&] { mPane->inputSpin()->setValue(2.4); }, "Audio Input Delay",
         [&] { return mSettings->GetAudioInputDelay(true); }, 24},
        {"output slider", [&] { mPane->outputSlider()->setValue(37); }, "Audio Output Delay",
         [&] { return mSettings->GetAudioOutputDelay(true); }, 37},
    };
    for (const Case& c : cases) {
        const int before = refresh.count();
        c.act();
        EXPECT_EQ(c.device(), c.value) << c.name;
        EXPECT_EQ(Stored(c.key), std::to_string(c.value) + "\n") << c.name;
        EXPECT_GT(refresh.count(), before) << c.name;
    }
    // Each delay control moved its partner.
    EXPECT_EQ(mPane->inputSlider()->value(), 24);
    EXPECT_EQ(mPane->outputSpin()->text(), QStringLiteral("3.7  frames"));
    // Half a tenth rounds away from zero.
    mPane->AudioInputDelaySpin(0.25);
    EXPECT_EQ(mSettings->GetAudioInputDelay(true), 3);
}

TEST_F(AudioSetupPaneTest, UpdateShowsTheDeviceAndWritesNothingBack)
{
    ASSERT_TRUE(OtherProcess([](DeviceSettings& other) {
        return other.SetAudioGainDisable(true) && other.SetAudioInputDelay(15) && other.SetAudioOutputDelay(60);
    }));
    mState.analogAudioLevel = 2;
    QSignalSpy refresh(mPane.get(), &BasePane::Refresh);
    mPane->update(0);
    EXPECT_TRUE(mPane->gainLockCheck()->isChecked());
    EXPECT_EQ(mPane->levelPopup()->currentText(), QStringLiteral("+12 dBu FSD"));
    EXPECT_EQ(mPane->inputSlider()->value(), 15);
    EXPECT_DOUBLE_EQ(mPane->inputSpin()->value(), 1.5);
    EXPECT_EQ(mPane->outputSlider()->value(), 60);
    EXPECT_EQ(refresh.count(), 0);  // nothing was written back
    EXPECT_EQ(mSettings->GetAudioInputDelay(true), 15);
}

TEST_F(AudioSetupPaneTest, RefreshLeavesAWidgetInUseAlone)
{
    mPane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mPane.get()));
    ASSERT_TRUE(mSettings->SetAudioInputDelay(10));
    ASSERT_TRUE(mSettings->SetAudioOutputDelay(20));
    mPane->update(0);
    ASSERT_EQ(mPane->inputSlider()->value(), 10);
    // The user holds the input slider and types in the output spin box.
    QTest::mousePress(mPane->inputSlider(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(mPane->inputSlider()->isLeftButtonPressed());
    mPane->outputSpin()->setFocus();
    QApplication::setActiveWindow(mPane.get());
    QTest::qWait(20);
    const int held = mPane->inputSlider()->value();
    const double typed = mPane->outputSpin()->value();
    ASSERT_TRUE(mSettings->SetAudioInputDelay(50));
    ASSERT_TRUE(mSettings->SetAudioOutputDelay(40));
    mPane->update(0);
    EXPECT_EQ(mPane->inputSlider()->value(), held);
    EXPECT_DOUBLE_EQ(mPane->inputSpin()->value(), 5.0);
    if (mPane->outputSpin()->hasFocus()) {
        EXPECT_DOUBLE_EQ(mPane->outputSpin()->value(), typed);
    }
    EXPECT_EQ(mPane->outputSlider()->value(), 40);
    QTest::mouseRelease(mPane->inputSlider(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

TEST_F(AudioSetupPaneTest, ModelsDecideLevelsAndDelays)
{
    struct Case {
        VRDDeviceID id;
        bool level;
        QStringList levels;
        bool delays;
    } cases[] = {
        {DEVICE_ID_ONDRAXT, true, {"+18 dBu FSD", "+15 dBu FSD", "+12 dBu FSD"}, false},
        {DEVICE_ID_VELMAR22, false, {}, false},
        {DEVICE_ID_TOLVAN3G, false, {}, false},
        {DEVICE_ID_TOLVAN3GQUAD, false, {}, false},
        {DEVICE_ID_ONDRAEXPRESS, true, {"+24 dBu FSD", "+18 dBu FSD", "+15 dBu FSD", "+12 dBu FSD"}, false},
        {DEVICE_ID_VELMAR44, true, {"+24 dBu FSD", "+18 dBu FSD", "+15 dBu FSD", "+12 dBu FSD"}, true},
    };
    for (const Case& c : cases) {
        auto pane = Make(c.id);
        QStringList texts;
        for (int i = 0; i < pane->levelPopup()->count(); ++i)
            texts << pane->levelPopup()->itemText(i);
        EXPECT_EQ(texts, c.levels) << std::hex << c.id;
        EXPECT_EQ(pane->levelPopup()->isHidden(), !c.level) << std::hex << c.id;
        EXPECT_EQ(pane->levelLabel()->isHidden(), !c.level) << std::hex << c.id;
        EXPECT_EQ(pane->delayGroup()->isHidden(), !c.delays) << std::hex << c.id;
        EXPECT_TRUE(pane->dblCheck()->isHidden());
        // Without delay control the refresh reads no delays.
        ASSERT_TRUE(mSettings->SetAudioInputDelay(33));
        pane->update(0);
        EXPECT_EQ(pane->inputSlider()->value(), c.delays ? 33 : 0) << std::hex << c.id;
    }
    // A level the list lacks leaves no current item.
    auto xt = Make(DEVICE_ID_ONDRAXT);
    mState.analogAudioLevel = 0;
    xt->update(0);
    EXPECT_EQ(xt->levelPopup()->currentIndex(), -1);
}
