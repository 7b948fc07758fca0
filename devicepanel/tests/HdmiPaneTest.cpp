// The HDMI pane on simulated boards: the output and input lists write the
// registers and stored keys they name, the source list follows the device
// (secondary, quadrants, 4K quarter), a stored quadrant on a device without
// them is reset, messages 9 and 10 choose the source, and changes made by
// another process show at the next update.
#include <QGroupBox>
#include <QLabel>

#include "devicepanel/panes/HdmiPane.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/tests/SetupPaneTestSupport.h"
#include "sdk/include/VRDRegisterNames.h"
#include "widgets/ZavComboBox.h"

namespace {

constexpr uint32_t kTolvan4 = 0x10518400;
constexpr uint32_t kOndra4kUfc = 0x10478350;

class HdmiPaneTest : public dptest::SetupPaneTest
{
protected:
    std::string Boards() const override { return "Tolvan4 serial=HD1; 0x10478350 serial=HD2"; }
};

} // namespace

TEST_F(HdmiPaneTest, OutputListsWriteRegistersAndStore)
{
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<HdmiPane>(window, MainWindow::kTabHdmi);
    ASSERT_NE(pane, nullptr);
    // A 4K device with the quarter picture, without a format converter.
    EXPECT_EQ(Datas(pane->outputList()), (QList<int>{2000, 2010, 2009, 2005, 2006, 2007, 2008}));
    EXPECT_TRUE(pane->inputGroup()->isHidden());
    struct Case
    {
        QComboBox* list;
        int data;
        uint32_t reg; // 0: stored only is checked
        uint32_t regValue;
        const char* key;
        const char* stored;
    } cases[] = {
        {pane->outputList(), 2009, kVRegHDMIOutputSelect, 9, "HDMI Output Select", "9"},
        {pane->outputList(), 2006, kVRegHDMIOutputSelect, 6, "HDMI Output Select", "6"},
        {pane->protocolList(), 2, kVRegHDMIOutputProtocol, 2, "HDMI Output Protocol", "2"},
        {pane->colorSpaceList(), 4, kVRegHDMIOutputColorSpaceModeCtrl, 4, "HDMI Output Color Space Mode Ctrl", "4"},
        {pane->stereoList(), 3, kVRegHDMIOutStereoSelect, 3, "HDMI Out Stereo Select", "3"},
        {pane->outputRangeList(), 1, 0, 0, "HDMI Output range", "1"},
        {pane->outputAudioList(), 1001, 0, 0, "HDMI Audio Channels", "1"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Choose(c.list, c.data)) << c.key;
        if (c.reg) {
            EXPECT_EQ(Reg(window, c.reg), c.regValue) << c.key;
        }
        EXPECT_EQ(Stored(c.key), c.stored) << c.key;
    }
    EXPECT_EQ(Stored("HDMI Audio Channel Map"), "1");
    ASSERT_TRUE(Choose(pane->outputAudioList(), 2)); // "2 Ch 5-6"
    EXPECT_EQ(Stored("HDMI Audio Channels"), "0");
    EXPECT_EQ(Stored("HDMI Audio Channel Map"), "2");
    EXPECT_EQ(pane->outputAudioList()->count(), 11); // sixteen-channel list with its separator
}

TEST_F(HdmiPaneTest, OtherProcessChangesAndMessages)
{
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<HdmiPane>(window, MainWindow::kTabHdmi);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(dptest::SetupPaneTest::OtherProcess(kTolvan4, [](DeviceSettings& ds) {
        ds.SetHdmiOutputProtocol(1);
        ds.SetHdmiOutputColorSpaceModeCtrl(2);
        ds.SetHdmiOutputSelect(7);
    }));
    window.UpdateStatus(0);
    pane->update(0);
    EXPECT_EQ(pane->protocolList()->currentData().toInt(), 1);
    EXPECT_EQ(pane->colorSpaceList()->currentData().toInt(), 2);
    EXPECT_EQ(pane->outputList()->currentData().toInt(), 2007);

    pane->message(kMsgHdmiOutSource, 5);
    EXPECT_EQ(Reg(window, kVRegHDMIOutputSelect), 5u);
    pane->message(kMsgHdmiOutFormat, 7);
    EXPECT_EQ(Reg(window, kVRegHDMIOutputSelect), 1u);
    pane->message(kMsgPrimaryFormat, 7); // not this pane's
    EXPECT_EQ(Reg(window, kVRegHDMIOutputSelect), 1u);

    // A segmented-frame primary is shown in red on the output label.
    window.state().hdmiOutputSelect = 0;
    window.state().videoFormatCopy = 28; // 1080sf25
    pane->update(0);
    EXPECT_EQ(pane->outputFormatLabel()->text(), QStringLiteral("1080sf25"));
    EXPECT_EQ(pane->outputFormatLabel()->styleSheet(), StatusStyleSheet(2));
    window.state().videoFormatCopy = 10;
    pane->update(0);
    EXPECT_EQ(pane->outputFormatLabel()->styleSheet(), StatusStyleSheet(0));
}

TEST_F(HdmiPaneTest, DeviceWithoutQuadrantsResetsAStoredQuadrant)
{
    dptest::PaneHost window(kOndra4kUfc, 1);
    auto* pane = Pane<HdmiPane>(window, MainWindow::kTabHdmi);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(Datas(pane->outputList()), (QList<int>{2000, 2001}));
    EXPECT_EQ(Datas(pane->outputAudioList()).size(), 10);
    window.deviceSettings().SetHdmiOutputSelect(6);
    window.UpdateStatus(0);
    pane->update(0);
    EXPECT_EQ(window.deviceState().hdmiOutputSelect, 0);
    EXPECT_EQ(Reg(window, kVRegHDMIOutputSelect), 0u);
    EXPECT_EQ(pane->outputList()->currentData().toInt(), 2000);
    // The HDMI input: range list, no audio selection on this model.
    EXPECT_FALSE(pane->inputGroup()->isHidden());
    EXPECT_TRUE(pane->inputAudioList()->isHidden());
    EXPECT_EQ(pane->inputAudioLabel()->text(), QStringLiteral(" "));
    ASSERT_TRUE(Choose(pane->inputRangeList(), 1));
    EXPECT_EQ(Stored("HDMI Input range"), "1");
    window.UpdateStatus(0);
    pane->update(0);
    EXPECT_EQ(pane->inputRangeList()->currentData().toInt(), 1);
}
