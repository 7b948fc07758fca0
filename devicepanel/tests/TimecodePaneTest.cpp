// The timecode pane on simulated boards: the offset text (growing " 0"
// spreading, carries, wrap, drop-frame adjustment) stored as a frame count,
// the live input time code coloured by running/frozen/absent from the RP188
// registers, the LTC port, the burn-in list's third item, the controls'
// registers, and the offset field kept while it has the focus.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "devicepanel/panes/TimecodePane.h"
#include "devicepanel/panes/TimecodeWords.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/tests/SetupPaneTestSupport.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CRP188.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"

namespace {

constexpr uint32_t kTolvan4 = 0x10518400;

class TimecodePaneTest : public dptest::SetupPaneTest
{
protected:
    std::string Boards() const override { return "Tolvan4 serial=TC1"; }
};

// 01:02:03:04 in the BCD layout of the RP188 words, with user bits.
constexpr uint32_t kLow = 0x00030004u | (1u << 27) | 0x90000000u | 0x00A00000u | 0x0000B000u | 0x000000C0u;
constexpr uint32_t kHigh = 0x00010002u | 0x10000000u | 0x00200000u | 0x00003000u | 0x00000040u;

void WriteWords(CVRDVidProc* card, uint32_t first, uint32_t status, uint32_t low, uint32_t high)
{
    card->WriteRegister(first, status);
    card->WriteRegister(first + 1, low);
    card->WriteRegister(first + 2, high);
}

} // namespace

TEST(TimecodeWords, OffsetTextAndWordTexts)
{
    // The spreading doubles the separators: an 11-character field grows to 21.
    EXPECT_EQ(SpreadOffsetText("00:00:00:00"), "00 000 000 000");
    EXPECT_EQ(SpreadOffsetText("1.2"), "1 02");
    std::string eleven(11, ';');
    EXPECT_EQ(SpreadOffsetText(eleven).size(), 22u);
    struct Case
    {
        const char* text;
        bool ok;
        uint32_t h, m, s, f;
    } cases[] = {
        {"1:2", true, 0, 0, 1, 2},     {"90", true, 0, 0, 0, 90},         {"25:00:00:00", true, 25, 0, 0, 0},
        {"", false, 0, 0, 0, 0},       {":", true, 0, 0, 0, 0},           {"1.2;3:4", true, 1, 2, 3, 4},
        {"1:2:3:4:5", true, 1, 2, 3, 4}, {"99999999999", true, 0, 0, 0, 99999999},
    };
    for (const Case& c : cases) {
        uint32_t h = 7, m = 7, s = 7, f = 7;
        EXPECT_EQ(ParseOffsetText(c.text, h, m, s, f), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(h, c.h) << c.text;
            EXPECT_EQ(m, c.m) << c.text;
            EXPECT_EQ(s, c.s) << c.text;
            EXPECT_EQ(f, c.f) << c.text;
        }
    }
    EXPECT_EQ(TimecodeFrameCount(0, 1, 0, 2, 4), 1800u);
    EXPECT_EQ(TimecodeFrameCount(0, 10, 0, 0, 4), 17982u);
    EXPECT_EQ(TimecodeFrameCount(1, 0, 0, 0, 2), 90000u);

    TimecodeWords w;
    w.status = 1u << 17;
    w.low = kLow;
    w.high = kHigh;
    EXPECT_EQ(TimecodeWordsText(w), "01:02:03:04");
    w.low |= 1u << 10;
    EXPECT_EQ(TimecodeWordsText(w), "01:02:03;04");
    EXPECT_EQ(UserBitsText(w), "12 34 9A BC");
}

TEST_F(TimecodePaneTest, OffsetTextStoresFrameCounts)
{
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<TimecodePane>(window, MainWindow::kTabTimecode);
    ASSERT_NE(pane, nullptr);
    DeviceSettings& ds = window.deviceSettings();
    struct Case
    {
        int rate;
        const char* text;
        int frames;
        const char* shown;
    } cases[] = {
        {2, "1:2", 27, "00:00:01:02"},
        {2, "90", 90, "00:00:03:15"},
        {2, "25:00:00:00", 90000, "01:00:00:00"},
        {4, "00:01:00:00", 1800, "00:01:00;02"},
        {3, "99999999999", 99999999 % (30 * 86400), nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Choose(pane->rateList(), c.rate));
        EXPECT_EQ(Reg(window, kVRegOutputTimecodeType), uint32_t(c.rate));
        pane->offsetField()->setText(QString::fromLatin1(c.text));
        emit pane->offsetField()->editingFinished();
        EXPECT_EQ(ds.GetOutputTimecodeOffset(true), c.frames) << c.text;
        EXPECT_EQ(Reg(window, kVRegOutputTimecodeOffset), uint32_t(c.frames)) << c.text;
        if (c.shown) {
            EXPECT_EQ(pane->offsetField()->text(), QString::fromLatin1(c.shown)) << c.text;
        }
    }
    // A blank field stores nothing and gets the stored offset back.
    ASSERT_TRUE(Choose(pane->rateList(), 2));
    ds.SetOutputTimecodeOffset(27);
    pane->offsetField()->setText(QString());
    emit pane->offsetField()->editingFinished();
    EXPECT_EQ(ds.GetOutputTimecodeOffset(true), 27);
    EXPECT_EQ(pane->offsetField()->text(), QStringLiteral("00:00:01:02"));
    EXPECT_EQ(Stored("Output Timecode Offset"), "27");
}

TEST_F(TimecodePaneTest, LiveInputTimecodeRunningFrozenAndAbsent)
{
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<TimecodePane>(window, MainWindow::kTabTimecode);
    ASSERT_NE(pane, nullptr);
    CVRDVidProc* card = window.deviceSettings().Card();
    ASSERT_TRUE(Choose(pane->sourceList(), 1));
    EXPECT_EQ(Reg(window, kVRegRP188InputSource), 1u);
    card->WriteRegister(kVRegVideoInput, 0);
    WriteWords(card, 29, 1u << 17, kLow, kHigh);
    DeviceState& s = window.state();
    s.videoInput = 0;
    s.inputFormat[0] = 1;
    pane->update(0); // new words: running
    EXPECT_EQ(pane->timecodeLabel()->text(), QStringLiteral("01:02:03:04  1"));
    EXPECT_EQ(pane->timecodeLabel()->styleSheet(), StatusStyleSheet(0));
    EXPECT_EQ(pane->userBitsLabel()->text(), QStringLiteral("12 34 9A BC"));
    EXPECT_EQ(pane->userBitsBox()->text(), QStringLiteral("User Bits:"));
    pane->update(0); // unchanged: frozen
    EXPECT_EQ(pane->timecodeLabel()->styleSheet(), StatusStyleSheet(2));
    WriteWords(card, 29, 1u << 17, kLow + 1, kHigh);
    pane->update(0);
    EXPECT_EQ(pane->timecodeLabel()->text(), QStringLiteral("01:02:03:05  1"));
    EXPECT_EQ(pane->timecodeLabel()->styleSheet(), StatusStyleSheet(0));

    // User bits read as a variable frame rate.
    pane->userBitsBox()->click();
    EXPECT_EQ(Stored("TC User Bits Enabled"), "1");
    pane->update(0);
    EXPECT_EQ(pane->userBitsBox()->text(), QStringLiteral("VFR:"));
    EXPECT_EQ(pane->userBitsLabel()->text(), QStringLiteral("9 10 fps  0 0"));

    // No video on the selected input: grey dashes.
    s.inputFormat[0] = 0;
    pane->update(0);
    EXPECT_EQ(pane->timecodeLabel()->text(), QStringLiteral("--:--:--:--"));
    EXPECT_EQ(pane->timecodeLabel()->styleSheet(), StatusStyleSheet(3));
    EXPECT_EQ(pane->userBitsLabel()->text(), QString());

    // The LTC port is shown without input video.
    ASSERT_TRUE(Choose(pane->sourceList(), 254));
    card->WriteRegister(21, 1, 1u << 17, 17);
    card->WriteRegister(112, kLow);
    card->WriteRegister(113, kHigh);
    pane->update(0);
    EXPECT_EQ(pane->timecodeLabel()->text(), QStringLiteral("01:02:03:04  1"));
    // Without LTC present the words are not valid.
    card->WriteRegister(21, 0, 1u << 17, 17);
    pane->update(0);
    EXPECT_EQ(pane->timecodeLabel()->text(), QStringLiteral("--:--:--:--"));
}

TEST_F(TimecodePaneTest, BurnInThirdItemAndFocusKeepsTyping)
{
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<TimecodePane>(window, MainWindow::kTabTimecode);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(Datas(pane->burnInList()), (QList<int>{0, 1}));
    ASSERT_TRUE(OtherProcess(kTolvan4, [](DeviceSettings& ds) { ds.SetTimecodeBurnInMode(3); }));
    window.UpdateStatus(0);
    pane->InitUi();
    EXPECT_EQ(Datas(pane->burnInList()), (QList<int>{0, 1, 3}));
    EXPECT_EQ(pane->burnInList()->itemText(2), QStringLiteral("Frame Count"));
    pane->update(0);
    EXPECT_EQ(pane->burnInList()->currentData().toInt(), 3);
    ASSERT_TRUE(Choose(pane->burnInList(), 0));
    EXPECT_EQ(Reg(window, kVRegTimecodeBurnInMode), 0u);
    window.UpdateStatus(0);
    pane->InitUi();
    EXPECT_EQ(Datas(pane->burnInList()), (QList<int>{0, 1}));

    // "Use QT Timecode" (stored only) disables the rate and the offset.
    window.deviceSettings().SetUseQtTimecode(true);
    pane->update(0);
    EXPECT_FALSE(pane->offsetField()->isEnabled());
    EXPECT_FALSE(pane->rateList()->isEnabled());
    EXPECT_TRUE(pane->useQtBox()->isChecked());
    window.deviceSettings().SetUseQtTimecode(false);
    pane->update(0);
    EXPECT_TRUE(pane->offsetField()->isEnabled());
    EXPECT_FALSE(pane->useQtBox()->isChecked());
    EXPECT_EQ(Stored("Use QT Timecode"), "0"); // the update did not write back

    // While the field has the focus an update leaves the typed text alone.
    QWidget* top = pane->window();
    top->show();
    QApplication::setActiveWindow(top);
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    pane->offsetField()->setFocus();
    QTest::qWait(20);
    ASSERT_TRUE(pane->offsetField()->hasFocus());
    pane->offsetField()->setText(QStringLiteral("12:3"));
    pane->update(0);
    EXPECT_EQ(pane->offsetField()->text(), QStringLiteral("12:3"));
    pane->offsetField()->clearFocus();
    pane->update(0);
    EXPECT_NE(pane->offsetField()->text(), QStringLiteral("12:3"));
    // The hidden "Use QT Timecode" box stays hidden.
    EXPECT_TRUE(pane->useQtBox()->isHidden());
}

// The offset field is typed by the user: bounded random texts of its
// characters (and others, as a caller could set) parse without fault and
// yield a frame count within a day.
TEST(TimecodeWords, RandomOffsetTexts)
{
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    const char alphabet[] = "0123456789.:;9 x-";
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = int(next() % 24);
        for (int i = 0; i < length; ++i)
            text += alphabet[next() % (sizeof alphabet - 1)];
        uint32_t h = 0, m = 0, s = 0, f = 0;
        if (!ParseOffsetText(text, h, m, s, f))
            continue;
        for (int format : {1, 2, 3, 4, 6, 7, 8}) {
            CRP188 tc;
            tc.SetRP188(f, s, m, h, VRDTimecodeFormat(format));
            const uint32_t count = TimecodeFrameCount(tc.GetHours(), tc.GetMinutes(), tc.GetSeconds(), tc.GetFrames(),
                                                      format);
            EXPECT_LT(count, 60u * 86400u) << text;
        }
    }
}
