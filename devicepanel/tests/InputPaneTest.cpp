// The input select pane on simulated boards: the video, SDI, audio and map
// lists per device model, the audio list rebuilt when breakout hardware
// appears, embedded audio following the SDI input, a channel map reset when
// the new input has too few channels, the diagram's messages 14 to 17, the
// dual-link "Un-Matched" label and another process's changes.
#include <QLabel>

#include "devicepanel/panes/InputPane.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/tests/SetupPaneTestSupport.h"
#include "sdk/include/VRDRegisterNames.h"
#include "widgets/ZavComboBox.h"

namespace {

constexpr uint32_t kTolvan4 = 0x10518400;
constexpr uint32_t kVelmar1 = 0x10244800;
constexpr uint32_t kVelmar88 = 0x10538200;
constexpr uint32_t kRvi = 0x10266400;

class InputPaneTest : public dptest::SetupPaneTest
{
protected:
    std::string Boards() const override
    {
        return "Tolvan4 serial=IN1; 0x10244800 serial=IN2; 0x10538200 serial=IN3; 0x10266400 serial=IN4";
    }
};

} // namespace

TEST_F(InputPaneTest, ListsByDevice)
{
    struct Case
    {
        uint32_t id;
        int board;
        QList<int> video;
        QList<int> audio;
        bool sdiRow;
    } cases[] = {
        {kTolvan4, 0, {5100, 5101, 5400, 5500, 5600}, {1, 2}, true}, // BNC cable
        {kVelmar1, 1, {-1}, {2}, false},
        {kVelmar88, 2, {5100, 5101, 5102, 5103, 5400, 5500, 5600}, {2}, true},
        {kRvi, 3, {5100, 5300, 5200}, {6, 7, 0, 2, 3}, false},
    };
    for (const Case& c : cases) {
        dptest::PaneHost window(c.id, c.board);
        auto* pane = Pane<InputPane>(window, MainWindow::kTabInput);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(Datas(pane->videoList()), c.video) << std::hex << c.id;
        EXPECT_EQ(Datas(pane->audioList()), c.audio) << std::hex << c.id;
        EXPECT_EQ(!pane->sdiLabel()->isHidden(), c.sdiRow) << std::hex << c.id;
        EXPECT_EQ(pane->rateList()->count(), 1);
    }
}

TEST_F(InputPaneTest, BreakoutBoxRebuildsTheAudioList)
{
    dptest::PaneHost window(kRvi, 3);
    auto* pane = Pane<InputPane>(window, MainWindow::kTabInput);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->breakoutKind(), 1); // XLR cable: XLR only
    EXPECT_EQ(pane->audioList()->findData(1), -1);
    window.deviceSettings().Card()->WriteRegister(24, 1, 1u << 27, 27);
    pane->update(0);
    EXPECT_EQ(pane->breakoutKind(), 6); // a breakout box: both
    EXPECT_EQ(Datas(pane->audioList()), (QList<int>{6, 7, 0, 1, 2, 3}));
    // Embedded 9-16 of an eight-channel device: four map entries.
    ASSERT_TRUE(Choose(pane->audioList(), 3));
    EXPECT_EQ(Datas(pane->mapList()), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(pane->mapList()->itemText(0), QStringLiteral("9-10 to 1-2"));
    // HDMI audio offers only "1-2 to 1-2" and resets a map that needs more.
    ASSERT_TRUE(Choose(pane->audioList(), 2));
    ASSERT_TRUE(Choose(pane->mapList(), 3));
    EXPECT_EQ(Reg(window, kVRegAudioMapSelect), 3u);
    ASSERT_TRUE(Choose(pane->audioList(), 7));
    EXPECT_EQ(Datas(pane->mapList()), (QList<int>{0}));
    EXPECT_EQ(Reg(window, kVRegAudioMapSelect), 0u);
    EXPECT_EQ(Stored("Audio Map Select"), "0");
}

TEST_F(InputPaneTest, EmbeddedAudioFollowsTheSdiInput)
{
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<InputPane>(window, MainWindow::kTabInput);
    ASSERT_NE(pane, nullptr);
    DeviceSettings& ds = window.deviceSettings();
    ASSERT_TRUE(Choose(pane->videoList(), 5101)); // SDI 2
    EXPECT_EQ(ds.GetVideoInput(true), 1);
    ASSERT_TRUE(Choose(pane->audioList(), 2));
    EXPECT_EQ(Stored("Audio Input"), "4");
    EXPECT_EQ(ds.GetAudioInput(true), 4);
    ASSERT_TRUE(Choose(pane->videoList(), 5100)); // SDI 1
    EXPECT_EQ(Stored("Audio Input"), "2");
    EXPECT_EQ(ds.GetAudioInput(true), 2);
    window.UpdateStatus(0);
    pane->update(0);
    EXPECT_EQ(pane->videoList()->currentData().toInt(), 5100);
    EXPECT_EQ(pane->audioList()->currentData().toInt(), 2);
}

TEST_F(InputPaneTest, SdiFormatMessagesAndLabels)
{
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<InputPane>(window, MainWindow::kTabInput);
    ASSERT_NE(pane, nullptr);
    DeviceSettings& ds = window.deviceSettings();
    ASSERT_TRUE(Choose(pane->sdiList(), 6003)); // RGB-Full
    EXPECT_EQ(Reg(window, kVRegSDIInput1FormatSelect), 1u);
    EXPECT_EQ(Reg(window, kVRegSDIInput1RGBRange), 1u);
    EXPECT_EQ(Stored("SDI Input1 RGB Range"), "1");

    struct Msg
    {
        DpMessage type;
        uint64_t value;
    } messages[] = {{kMsgInputSelect, 1}, {kMsgSdiInputMode, 2}, {kMsgSdiInputRgbRange, 2},
                    {kMsgLtcOnReference, uint64_t(1) << 32}};
    for (const Msg& m : messages)
        pane->message(m.type, m.value);
    EXPECT_EQ(ds.GetVideoInput(true), 1);
    EXPECT_EQ(Reg(window, kVRegSDIInput1FormatSelect), 2u);
    EXPECT_EQ(Reg(window, kVRegSDIInput1RGBRange), 2u);
    uint32_t ltc = 0;
    ds.Card()->ReadRegister(95, ltc, 1u << 4, 4);
    EXPECT_EQ(ltc, 1u);
    pane->message(kMsgLtcOnReference, 0);
    ds.Card()->ReadRegister(95, ltc, 1u << 4, 4);
    EXPECT_EQ(ltc, 0u);

    // Level-A primary: the RGB items stay listed but cannot be chosen.
    DeviceState& s = window.state();
    s.videoFormat = 23;
    pane->update(0);
    const int rgb = pane->sdiList()->findData(6002);
    ASSERT_GE(rgb, 0);
    EXPECT_FALSE(pane->sdiList()->model()->flags(pane->sdiList()->model()->index(rgb, 0)) & Qt::ItemIsEnabled);
    // Dual link with differing input formats.
    s.videoFormat = 1;
    s.videoInput = 5;
    s.inputFormat[0] = 1;
    s.inputFormat[1] = 2;
    pane->update(0);
    EXPECT_EQ(pane->inputFormatLabel()->text(), QStringLiteral("Un-Matched"));
    EXPECT_EQ(pane->inputFormatLabel()->styleSheet(), StatusStyleSheet(2));
    s.inputFormat[1] = 1;
    pane->update(0);
    EXPECT_EQ(pane->inputFormatLabel()->text(), QStringLiteral("1080i25"));

    // Another process chooses SDI input 2 and RGB-SMPTE.
    ASSERT_TRUE(OtherProcess(kTolvan4, [](DeviceSettings& other) {
        other.SetVideoInput(0);
        other.SetSdiInputFormatSelect(0, 1);
        other.SetSdiInputRgbRange(0, 2);
    }));
    window.UpdateStatus(0);
    pane->update(0);
    EXPECT_EQ(pane->videoList()->currentData().toInt(), 5100);
    EXPECT_EQ(pane->sdiList()->currentData().toInt(), 6002);
}
