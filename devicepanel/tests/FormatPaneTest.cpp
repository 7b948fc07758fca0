// The format pane on simulated boards: each list writes the register and the
// stored key it names, formats that need other outputs changed change them,
// a secondary format the new primary cannot reach follows it, values changed
// by another process show at the next status update, the lists follow
// the device model, and the secondary list always offers "None".
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>

#include "devicepanel/panes/FormatPane.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDVidProc.h"
#include "devicepanel/tests/SetupPaneTestSupport.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"

namespace {

constexpr uint32_t kTolvan4Ufc = 0x10518450;

class FormatPaneTest : public dptest::SetupPaneTest
{
protected:
    std::string Boards() const override { return "0x10518450 serial=FP1"; }
    void SetUp() override
    {
        dptest::SetupPaneTest::SetUp();
        qRegisterMetaType<uint64_t>("uint64_t");
        qRegisterMetaType<DpMessage>("DpMessage");
    }
};

class FormatPaneRvePlusTest : public dptest::SetupPaneTest
{
protected:
    std::string Boards() const override { return "0x10352300 serial=FP2"; }
};

class FormatPaneQuadTest : public dptest::SetupPaneTest
{
protected:
    std::string Boards() const override { return "Tolvan4 serial=FP3"; }
};

} // namespace

TEST_F(FormatPaneTest, ListsWriteRegistersAndStore)
{
    dptest::PaneHost window(kTolvan4Ufc);
    auto* pane = Pane<FormatPane>(window, MainWindow::kTabFormat);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->secondaryGroup()->isHidden());
    struct Case
    {
        QComboBox* list;
        int data;
        uint32_t reg;  // 0: no register to check
        uint32_t regValue;
        const char* key;
        const char* stored;
    } cases[] = {
        {pane->rgbRangeList(), 1, kVRegRGB10Range, 1, "RGB10 Range", "1"},
        {pane->rgbRangeList(), 0, kVRegRGB10Range, 0, "RGB10 Range", "0"},
        {pane->pixelFormatList(), 2, kVRegTestPatternFormat, 2, "TestPattern Format", "2"},
        {pane->downList(), 2, 0, 0, "Down Convert Mode", "2"},
        {pane->upList(), 3, 0, 0, "Up Convert Mode", "3"},
        {pane->isoList(), 2, kVRegIsoConvertEnable, 1, "Iso Convert Enable", "1"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Choose(c.list, c.data)) << c.key;
        if (c.reg) {
            EXPECT_EQ(Reg(window, c.reg), c.regValue) << c.key;
        }
        EXPECT_EQ(Stored(c.key), c.stored) << c.key;
    }
    EXPECT_EQ(Stored("Iso Convert Mode"), "2");
    // "Off" disables iso conversion and keeps the stored mode.
    ASSERT_TRUE(Choose(pane->isoList(), -1));
    EXPECT_EQ(Reg(window, kVRegIsoConvertEnable), 0u);
    EXPECT_EQ(Stored("Iso Convert Enable"), "0");
    EXPECT_EQ(Stored("Iso Convert Mode"), "2");
    // The SD-to-SD list: "Off", a separator, then the four modes.
    ASSERT_EQ(pane->isoList()->count(), 6);
    EXPECT_EQ(pane->isoList()->itemText(0), QStringLiteral("Off"));
    EXPECT_EQ(pane->isoList()->itemText(2), QStringLiteral("Letterbox"));
    EXPECT_EQ(pane->isoList()->itemText(5), QStringLiteral("V Crop"));

    pane->followInputBox()->setChecked(true);
    EXPECT_EQ(Reg(window, kVRegFollowInputFormatMode), 1u);
    EXPECT_EQ(Stored("Follow Input Format Mode"), "1");
}

TEST_F(FormatPaneTest, PrimaryFormatAppliesAndAnnounces)
{
    dptest::PaneHost window(kTolvan4Ufc);
    auto* pane = Pane<FormatPane>(window, MainWindow::kTabFormat);
    ASSERT_NE(pane, nullptr);
    QSignalSpy spy(pane, &BasePane::BroadcastMessage);
    ASSERT_TRUE(Choose(pane->primaryList(), 10)); // 1080p25
    EXPECT_EQ(window.deviceSettings().GetVideoFormat(true), 10);
    EXPECT_EQ(Reg(window, kVRegVideoFormat), 10u);
    ASSERT_GE(spy.count(), 1);
    EXPECT_EQ(spy.last().at(0).value<DpMessage>(), kMsgSecondaryFormatChosen);
    EXPECT_EQ(spy.last().at(1).value<uint64_t>(), 10u);

    window.UpdateStatus(0);
    pane->update(0);
    EXPECT_EQ(pane->primaryList()->currentData().toInt(), 10);
    EXPECT_EQ(pane->messageLabel()->text(), QString());

    // Message 0 while the default output mode is 0 changes nothing.
    window.deviceSettings().SetDefaultVideoOutputMode(0);
    window.UpdateStatus(0);
    pane->message(kMsgPrimaryFormat, 9);
    EXPECT_EQ(window.deviceSettings().GetVideoFormat(true), 10);
    pane->update(0);
    EXPECT_FALSE(pane->primaryList()->isEnabled());
}

TEST_F(FormatPaneTest, UnreachableSecondaryFollowsThePrimary)
{
    dptest::PaneHost window(kTolvan4Ufc);
    auto* pane = Pane<FormatPane>(window, MainWindow::kTabFormat);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Choose(pane->primaryList(), 1)); // 1080i25
    window.UpdateStatus(0);
    ASSERT_TRUE(Choose(pane->secondaryList(), 33)); // 625i25, a down conversion
    EXPECT_EQ(window.deviceSettings().GetSecondaryVideoFormat(false), 33);
    window.UpdateStatus(0);
    QSignalSpy spy(pane, &BasePane::BroadcastMessage);
    ASSERT_TRUE(Choose(pane->primaryList(), 9)); // 1080p30: no conversion to or from 625i25
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(1).value<uint64_t>(), 9u); // the secondary, set equal to the primary
    EXPECT_EQ(spy.at(1).at(1).value<uint64_t>(), 9u); // then the primary
    EXPECT_EQ(window.deviceSettings().GetSecondaryVideoFormat(false), 9);
}

TEST_F(FormatPaneTest, OtherProcessChangesShowAtTheNextUpdate)
{
    dptest::PaneHost window(kTolvan4Ufc);
    auto* pane = Pane<FormatPane>(window, MainWindow::kTabFormat);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(OtherProcess(kTolvan4Ufc, [](DeviceSettings& ds) {
        ds.SetRgb10Range(1);
        // The pixel format shown is the frame buffer's: the other program
        // puts its test pattern's format there, as a choice in this pane does.
        ds.SetTestPatternFormat(2);
        ds.Card()->SetFrameBufferFormat(0, VRDFrameBufferFormat(ds.GetTestPatternFrameBufferFormat()), false);
        ds.SetVideoFormat(12);
        ds.SetFollowInputFormatMode(true);
    }));
    window.UpdateStatus(0);
    pane->update(0);
    EXPECT_EQ(pane->rgbRangeList()->currentData().toInt(), 1);
    EXPECT_EQ(pane->pixelFormatList()->currentData().toInt(), 2);
    EXPECT_EQ(pane->primaryList()->currentData().toInt(), 12);
    EXPECT_TRUE(pane->followInputBox()->isChecked());
}

TEST_F(FormatPaneTest, MessageLabelByPrimaryFormat)
{
    dptest::PaneHost window(kTolvan4Ufc);
    auto* pane = Pane<FormatPane>(window, MainWindow::kTabFormat);
    ASSERT_NE(pane, nullptr);
    DeviceState& s = window.state();
    struct Case
    {
        int format;
        const char* text;
    } cases[] = {{21, "Fmt requires conversion for I/O"}, {34, "Fmt requires conversion for I/O"},
                 {19, "Link B Enabled"}, {1, ""}};
    for (const Case& c : cases) {
        s.videoFormat = c.format;
        pane->update(0);
        EXPECT_EQ(pane->messageLabel()->text(), QString::fromLatin1(c.text)) << c.format;
    }
}

TEST_F(FormatPaneRvePlusTest, NoTwoKPrimaryNoSecondaryGroupWithoutConverterList)
{
    dptest::PaneHost window(0x10352300);
    auto* pane = Pane<FormatPane>(window, MainWindow::kTabFormat);
    ASSERT_NE(pane, nullptr);
    for (int format : Datas(pane->primaryList()))
        EXPECT_FALSE((format >= 13 && format <= 16) || format == 26 || format == 27 || format >= 110) << format;
    EXPECT_GT(pane->primaryList()->count(), 0);
    // Level-B needs a dual link this device lacks.
    DeviceState& s = window.state();
    s.videoFormat = 19;
    pane->update(0);
    EXPECT_EQ(pane->messageLabel()->text(), QStringLiteral("Requires dual link"));
}

TEST_F(FormatPaneQuadTest, QuadFormatResetsOutputsAndInputs)
{
    dptest::PaneHost window(0x10518400);
    auto* pane = Pane<FormatPane>(window, MainWindow::kTabFormat);
    ASSERT_NE(pane, nullptr);
    // No format converter on this model: the secondary group is hidden.
    EXPECT_TRUE(pane->secondaryGroup()->isHidden());
    DeviceSettings& ds = window.deviceSettings();
    ds.SetSdiOutput(0, 3);
    ds.SetSdiOutput(1, 3);
    ds.SetSdiInputFormatSelect(0, 2);
    window.UpdateStatus(0);
    ASSERT_TRUE(Choose(pane->primaryList(), 84)); // UHDp24
    EXPECT_EQ(ds.GetSdiOutput(0, true), 0);
    EXPECT_EQ(ds.GetSdiOutput(1, true), 0);
    EXPECT_EQ(ds.GetSdiInputFormatSelect(0, true), 0);
    EXPECT_EQ(ds.GetSdiInputFormatSelect(1, true), 0);
    EXPECT_EQ(ds.GetVideoFormat(true), 84);
}

class FormatPaneTolvan3gTest : public dptest::SetupPaneTest
{
protected:
    std::string Boards() const override { return "0x10294700 serial=FP4"; }
};

// The secondary list always offers "None" and then what the primary can be
// converted to; it is never an empty box, neither for a primary that
// converts to nothing (1080p50a) nor for a stored secondary format the
// primary cannot reach (1080p29.97 after 1080i29.97 on a Tolvan 3G).
TEST_F(FormatPaneTolvan3gTest, SecondaryListOffersNoneAndWhatApplies)
{
    dptest::PaneHost window(0x10294700);
    auto* pane = Pane<FormatPane>(window, MainWindow::kTabFormat);
    ASSERT_NE(pane, nullptr);
    ASSERT_FALSE(pane->secondaryGroup()->isHidden());
    QComboBox* list = pane->secondaryList();
    auto texts = [list] {
        QStringList items;
        for (int k = 0; k < list->count(); ++k)
            items << list->itemText(k);
        return items;
    };
    auto refresh = [&] {
        window.UpdateStatus(0);
        pane->update(0);
    };
    window.deviceSettings().SetSecondaryVideoFormat(2); // 1080i29.97, the stored default
    refresh();
    ASSERT_TRUE(Choose(pane->primaryList(), 8)); // 1080p29.97: the secondary follows it
    refresh();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("None"), QStringLiteral("1080p29.97")}));
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(list->currentText(), QStringLiteral("1080p29.97"));

    // A stored secondary format that 1080p29.97 cannot reach, as the pane
    // finds it after a restart: "None", not a blank box.
    window.deviceSettings().SetSecondaryVideoFormat(2); // 1080i29.97
    pane->InitUi();
    refresh();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("None"), QStringLiteral("1080p29.97")}));
    EXPECT_EQ(list->currentText(), QStringLiteral("None"));

    // A primary that converts to nothing.
    ASSERT_TRUE(Choose(pane->primaryList(), 23)); // 1080p50a
    refresh();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("None")});
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(list->currentText(), QStringLiteral("None"));

    // "None" chosen: no secondary format on the board.
    ASSERT_TRUE(Choose(pane->primaryList(), 2)); // 1080i29.97
    refresh();
    ASSERT_GT(list->count(), 2);
    ASSERT_TRUE(Choose(list, 0));
    EXPECT_EQ(window.deviceSettings().GetSecondaryVideoFormat(true), 0);
    EXPECT_EQ(Reg(window, kVRegSecondaryVideoFormat), 0u);
    refresh();
    EXPECT_EQ(list->currentText(), QStringLiteral("None"));
}
