// The SDI output pane on simulated boards: sources coupled between the two
// outputs, RGB range for both, dual link copying the first output's source,
// the 4K transport, the group titles by device and primary format, the
// messages 1 to 7 and another process's changes.
#include <QGroupBox>
#include <QLabel>

#include "devicepanel/panes/SdiOutPane.h"
#include "devicepanel/tests/SetupPaneTestSupport.h"
#include "sdk/include/VRDRegisterNames.h"
#include "widgets/ZavComboBox.h"

namespace {

constexpr uint32_t kTolvan4 = 0x10518400;
constexpr uint32_t kVelmar1 = 0x10244800;

class SdiOutPaneTest : public dptest::SetupPaneTest
{
protected:
    std::string Boards() const override { return "Tolvan4 serial=SO1; 0x10244800 serial=SO2"; }
};

} // namespace

TEST_F(SdiOutPaneTest, ListsByDeviceAndCoupledOutputs)
{
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<SdiOutPane>(window, MainWindow::kTabSdiOut);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(Datas(pane->output1List()), (QList<int>{1000, 1002, 1003, 1004, 1005}));
    EXPECT_EQ(Datas(pane->output2List()), (QList<int>{1200, 1202, 1203, 1204, 1205}));
    EXPECT_EQ(Datas(pane->transportList()), (QList<int>{-1, 3, 4}));
    EXPECT_EQ(Datas(pane->fourKList()), (QList<int>{1, 0, 2}));

    // "RGB-Full" on the second output: selection 2 on both, full range on both.
    ASSERT_TRUE(Choose(pane->output2List(), 1203));
    DeviceSettings& ds = window.deviceSettings();
    EXPECT_EQ(ds.GetSdiOutput(1, true), 2);
    EXPECT_EQ(ds.GetSdiOutput(0, true), 2);
    EXPECT_EQ(Reg(window, kVRegSDIOutput1RGBRange), 1u);
    EXPECT_EQ(Reg(window, kVRegSDIOutput2RGBRange), 1u);
    EXPECT_EQ(Stored("SDI Output2 RGB Range"), "1");
    window.UpdateStatus(0);
    pane->update(0);
    EXPECT_EQ(pane->output1List()->currentData().toInt(), 1003);
    EXPECT_EQ(pane->output2List()->currentData().toInt(), 1203);

    // "Video+Key" on output 1 moves output 2 along; "Primary" on output 1
    // then resets both, since the old selection drove both.
    ASSERT_TRUE(Choose(pane->output1List(), 1004));
    EXPECT_EQ(ds.GetSdiOutput(1, true), 3);
    ASSERT_TRUE(Choose(pane->output1List(), 1000));
    EXPECT_EQ(ds.GetSdiOutput(0, true), 0);
    EXPECT_EQ(ds.GetSdiOutput(1, true), 0);

    // "Dual Link" copies the first output's source to the second.
    ds.SetSdiOutput(0, 4);
    ds.SetSdiOutput(1, 0);
    ASSERT_TRUE(Choose(pane->transportList(), 3));
    EXPECT_EQ(Reg(window, kVRegSDIOut1TransportType), 3u);
    EXPECT_EQ(ds.GetSdiOutput(1, true), 4);
    ASSERT_TRUE(Choose(pane->fourKList(), 2));
    EXPECT_EQ(Reg(window, kVReg4kOutputTransport), 2u);
    EXPECT_EQ(Stored("4k Output Transport"), "2");
}

TEST_F(SdiOutPaneTest, MessagesAndTitles)
{
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<SdiOutPane>(window, MainWindow::kTabSdiOut);
    ASSERT_NE(pane, nullptr);
    DeviceSettings& ds = window.deviceSettings();
    struct Case
    {
        DpMessage type;
        uint64_t value;
        uint32_t reg;
        uint32_t expected;
    } cases[] = {
        {kMsgSdiOut1Transport, 3, kVRegSDIOut1TransportType, 3},
        {kMsgSdiOut2Transport, 4, kVRegSDIOut1TransportType, 4},
        {kMsg4kTransport, 0, kVReg4kOutputTransport, 0},
        {kMsgSdiOut1Source, 1002, kVRegSDIOutput1, 2},
        {kMsgSdiOut2Source, 1204, kVRegSDIOutput2, 3},
        {kMsgHdmiOutSource, 1, kVRegSDIOutput1, 3},
    };
    for (const Case& c : cases) {
        pane->message(c.type, c.value);
        EXPECT_EQ(Reg(window, c.reg), c.expected) << int(c.type);
    }
    EXPECT_EQ(ds.GetSdiOutputRgbRange(0, true), 2);
    EXPECT_EQ(ds.GetSdiOutputRgbRange(1, true), 2);

    // Titles on a 4K device with four outputs follow the primary format.
    window.state().videoFormat = 90; // 4Kp24
    pane->update(0);
    EXPECT_EQ(pane->output1Group()->title(), QStringLiteral("SDI 1-4 Output"));
    EXPECT_EQ(pane->output2Group()->title(), QString());
    EXPECT_FALSE(pane->output2List()->isEnabled());
    window.state().videoFormat = 12; // 1080p24
    pane->update(0);
    EXPECT_EQ(pane->output1Group()->title(), QStringLiteral("SDI 3 Output"));
    EXPECT_EQ(pane->output2Group()->title(), QStringLiteral("SDI 4 Output"));
    EXPECT_TRUE(pane->output2List()->isEnabled());

    // Another process changes the first output's source.
    ASSERT_TRUE(OtherProcess(kTolvan4, [](DeviceSettings& other) { other.SetSdiOutput(0, 4); }));
    window.UpdateStatus(0);
    pane->update(0);
    EXPECT_EQ(pane->output1List()->currentData().toInt(), 1005);
}

TEST_F(SdiOutPaneTest, OneOutputShowsNoSecondGroupNoTransport)
{
    dptest::PaneHost window(kVelmar1, 1);
    auto* pane = Pane<SdiOutPane>(window, MainWindow::kTabSdiOut);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->output2Group()->isHidden());
    EXPECT_TRUE(pane->transportList()->isHidden());
    EXPECT_TRUE(pane->fourKList()->isHidden());
    EXPECT_EQ(Datas(pane->output1List()), (QList<int>{1000}));
    EXPECT_EQ(pane->output1Group()->title(), QStringLiteral("SDI Output 1"));
}
