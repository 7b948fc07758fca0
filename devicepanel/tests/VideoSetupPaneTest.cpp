// The video setup pane on simulated boards: the black-level buttons store
// both black levels, p/psf and VANC reach their registers, an update never
// writes back, another process's changes show, and the controls follow the
// owner and the device model.
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "devicepanel/panes/VideoSetupPane.h"
#include "devicepanel/tests/SetupPaneTestSupport.h"
#include "sdk/include/VRDRegisterNames.h"
#include "widgets/ZavCheckBox.h"

namespace {

// These tests click the pane's own controls and compare the result in three places: the widget,
// the simulated register and the stored text. Each test opens its own host window and must find
// the pane before it goes on. The update tests work in the other direction: they change the
// settings from outside or edit the shared state by hand, call the pane's update and look at what
// its controls show.
constexpr uint32_t kTolvan4 = 0x10518400;

class VideoSetupPaneTest : public dptest::SetupPaneTest
{
};

class VideoSetupPaneNoAnalogTest : public dptest::SetupPaneTest
{
protected:
    // The board text and the device ID 0x10538200 that the test with this fixture gives to its
    // window belong together, so change them as a pair.
    std::string Boards() const override { return "velmar88 serial=VS2"; }
};

} // namespace

TEST_F(VideoSetupPaneTest, ControlsWriteRegistersAndStore)
{
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<VideoSetupPane>(window, MainWindow::kTabVideoSetup);
    ASSERT_NE(pane, nullptr);
    // Row order matters: each control pair goes to 1 and then to 0, so the second click has to
    // change what the first one stored. The VANC box is a toggle, so its two rows also rely on it
    // starting unchecked.
    struct Case
    {
        QAbstractButton* button;
        uint32_t reg;
        uint32_t value;
        const char* key;
        const char* stored;
    } cases[] = {
        {pane->ire0Button(), kVRegAnalogOutBlackLevel, 1, "Analog Out Black Level", "1"},
        {pane->ire75Button(), kVRegAnalogOutBlackLevel, 0, "Analog Out Black Level", "0"},
        {pane->pButton(), kVRegUseProgressive, 1, "Use Progressive", "1"},
        {pane->psfButton(), kVRegUseProgressive, 0, "Use Progressive", "0"},
        {pane->vancBox(), kVRegVANCMode, 1, "VANC Mode", "1"},
        {pane->vancBox(), kVRegVANCMode, 0, "VANC Mode", "0"},
    };
    for (const Case& c : cases) {
        c.button->click();
        EXPECT_EQ(Reg(window, c.reg), c.value) << c.key;
        EXPECT_EQ(Stored(c.key), c.stored) << c.key;
        if (c.reg == kVRegAnalogOutBlackLevel) {
            EXPECT_EQ(Reg(window, kVRegAnalogInBlackLevel), c.value);
            EXPECT_EQ(Stored("Analog In Black Level"), c.stored);
        }
    }
}

TEST_F(VideoSetupPaneTest, UpdatesShowOtherProcessChangesWithoutWritingBack)
{
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<VideoSetupPane>(window, MainWindow::kTabVideoSetup);
    ASSERT_NE(pane, nullptr);
    // The two clicks leave both black levels at a known 0. The other process then raises only the
    // output's level, so the levels differ; a write-back during the update would show as the
    // input's level turning to 1.
    pane->ire0Button()->click();
    pane->ire75Button()->click();
    ASSERT_EQ(Stored("Analog In Black Level"), "0");
    // Another program sets only the output's black level and p format.
    ASSERT_TRUE(OtherProcess(kTolvan4, [](DeviceSettings& ds) {
        ds.SetAnalogOutBlackLevel(1);
        ds.SetUseProgressive(true);
        ds.SetVancMode(true);
    }));
    window.UpdateStatus(0);
    // UpdateStatus updates a pane only while it is visible, so the pane is also updated directly.
    pane->update(0);
    EXPECT_TRUE(pane->ire0Button()->isChecked());
    EXPECT_TRUE(pane->pButton()->isChecked());
    EXPECT_TRUE(pane->vancBox()->isChecked());
    // The update did not store the input's black level.
    EXPECT_EQ(Stored("Analog In Black Level"), "0");
    EXPECT_EQ(Reg(window, kVRegAnalogInBlackLevel), 0u);

    // A choice made while an update holds the lock is dropped.
    pane->updateLock().lock();
    // This click would write 0, so the 1 left by the other process proves that it was dropped.
    pane->ire75Button()->click();
    pane->updateLock().unlock();
    EXPECT_EQ(Reg(window, kVRegAnalogOutBlackLevel), 1u);
}

TEST_F(VideoSetupPaneTest, VancDisabledWhileOwnedButShowsTheMode)
{
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<VideoSetupPane>(window, MainWindow::kTabVideoSetup);
    ASSERT_NE(pane, nullptr);
    DeviceState& s = window.state();
    struct Case
    {
        int owner;
        int outputMode;
        bool enabled;
    } cases[] = {{0, 4, true}, {0x41424344, 4, false}, {0, 0, false}};
    for (const Case& c : cases) {
        s.ownerSignature = c.owner;
        s.defaultVideoOutputMode = c.outputMode;
        s.vancMode = true;
        // Only the pane's update runs here, because window.UpdateStatus would first read the
        // device and could replace the fields set by hand.
        pane->update(0);
        EXPECT_EQ(pane->vancBox()->isEnabled(), c.enabled);
        EXPECT_TRUE(pane->vancBox()->isChecked());
    }
    EXPECT_FALSE(pane->blackLevelLabel()->isHidden());
}

TEST_F(VideoSetupPaneNoAnalogTest, NoBlackLevelRowWithoutAnalogOutput)
{
    dptest::PaneHost window(0x10538200);
    auto* pane = Pane<VideoSetupPane>(window, MainWindow::kTabVideoSetup);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->blackLevelLabel()->isHidden());
    EXPECT_TRUE(pane->ire0Button()->isHidden());
    // A visible group shows that only the black-level row was hidden, not the whole pane.
    EXPECT_FALSE(pane->applicationGroup()->isHidden());
}
