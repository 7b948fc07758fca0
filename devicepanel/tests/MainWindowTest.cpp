// The configuration program's start-up and main window on the simulated
// board: command line, owner names, the pane list per device, device arrival
// and removal from another process, the rescan countdown, the owner shown in
// the status, simulation mode, per-device windows and the refused close.
#include <QListWidget>
#include <QSettings>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include "devicepanel/app/DeviceDetector.h"
#include "devicepanel/app/DpCommandLine.h"
#include "devicepanel/diagram/DiagramPane.h"
#include "devicepanel/panes/LutGraphPane.h"
#include "devicepanel/tests/DpWindowTestSupport.h"
#include "devicepanel/window/ApplicationNames.h"
#include "devicepanel/window/FirmwareCheck.h"
#include "devicepanel/window/MainWindow.h"
#include "sdk/src/CVRDCard.h"
#include "widgets/ZavComboBox.h"

using dptest::ProcessUntil;

namespace {

uint32_t Code(const char* c)
{
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
           uint32_t(uint8_t(c[3]));
}

QStringList Args(std::initializer_list<const char*> list)
{
    QStringList out{QStringLiteral("devicepanel")};
    for (const char* a : list)
        out << QString::fromLatin1(a);
    return out;
}

class MainWindowTest : public dptest::WindowTest
{
};

class TwoBoardWindowTest : public dptest::WindowTest
{
protected:
    std::string Boards() const override { return "Tolvan4 serial=WT1; velmar88 serial=WT2"; }
};

} // namespace

TEST(DpCommandLine, OptionsWarningsAndModes)
{
    struct Case
    {
        QStringList args;
        bool simulation, multi, oem;
        QStringList messages;
    };
    const Case cases[] = {
        {Args({"-m", "-M"}), true, false, false, {QStringLiteral("### NOTE:  Phoney hardware mode")}},
        {Args({"-m", "--oem"}), true, false, false, {QStringLiteral("### NOTE:  Phoney hardware mode")}},
        {Args({"-x", "foo"}), false, false, false,
         {QStringLiteral("### WARNING:  Invalid command line option \"-x\" -- ignored"),
          QStringLiteral("### WARNING:  Option \"foo\" did not start with '-' -- ignored")}},
        {Args({"--oem", "-M"}), false, true, true,
         {QStringLiteral("### NOTE:  Will show OEM devices"), QStringLiteral("### NOTE:  Multi-window mode")}},
        // Both modes at once: simulation wins and one window opens, said so.
        {Args({"-M", "-m"}), true, false, false,
         {QStringLiteral("### WARNING:  \"-M\" is not available with \"-m\" -- one window opens"),
          QStringLiteral("### NOTE:  Phoney hardware mode")}},
    };
    for (const Case& c : cases) {
        const DpCommandLine line = ParseDpCommandLine(c.args);
        EXPECT_EQ(line.simulation, c.simulation) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.multiWindow, c.multi) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.oem, c.oem) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.messages, c.messages) << c.args.join(' ').toStdString();
    }
}

TEST(DpApplicationNames, KnownGenericAndSmallCodes)
{
    EXPECT_STREQ(ApplicationNameForSignature(Code("ZoRa")), "Stavel");
    EXPECT_STREQ(ApplicationNameForSignature(Code("cinw")), "ClonWerk");
    EXPECT_STREQ(ApplicationNameForSignature(Code("AME ")), "MediaEncoder");
    EXPECT_STREQ(ApplicationNameForSignature(Code("Qwrt")), "App (Qwrt)");
    EXPECT_STREQ(ApplicationNameForSignature(7), "App (  07)");
}

TEST(DpFirmwareCheck, OnlyANewerFileIsOffered)
{
    EXPECT_TRUE(FirmwareUpdateOffered(-1));
    EXPECT_FALSE(FirmwareUpdateOffered(1));
    EXPECT_FALSE(FirmwareUpdateOffered(0));
    EXPECT_FALSE(FirmwareUpdateOffered(kFirmwareCheckFailed));
}

TEST_F(MainWindowTest, OneDeviceWindowShowsItsPanesAndTitle)
{
    MainWindow window(-1);
    EXPECT_EQ(window.DeviceCount(), 1);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("%1 - Zav DevicePanel").arg(DeviceIdNameFor(0x10518400)));
    EXPECT_TRUE(window.deviceCombo()->isHidden());
    // A Tolvan 4 has no format converter: every pane but "SDI Out".
    const QList<int> expected{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    EXPECT_EQ(window.visiblePanes(), expected);
    EXPECT_EQ(window.paneList()->count(), expected.size());
    EXPECT_EQ(window.paneList()->item(2)->text(), QStringLiteral("Input Select"));
    // The layout family of the model grows the window.
    EXPECT_EQ(window.height(), 470 + 148);
    window.SelectListItem(MainWindow::kTabLut);
    EXPECT_EQ(window.currentPaneIndex(), int(MainWindow::kTabLut));
    EXPECT_TRUE(window.diagram()->isHidden());
    window.SelectListItem(MainWindow::kTabInfo);
    EXPECT_FALSE(window.diagram()->isHidden());
    EXPECT_TRUE(window.lutGraph()->isHidden());
}

TEST_F(MainWindowTest, StoredPaneHiddenOnTheDeviceFallsBackToControl)
{
    {
        QSettings settings;
        settings.setValue(QStringLiteral("currentTabIndex"), int(MainWindow::kTabSdiOut));
    }
    MainWindow window(-1);
    EXPECT_EQ(window.currentPaneIndex(), int(MainWindow::kTabControl));
}

TEST_F(MainWindowTest, DevicesArrivingAndLeavingFromAnotherProcess)
{
    MainWindow window(-1);
    window.show();
    ASSERT_EQ(window.deviceCombo()->count(), 1);
    Tool("create velmar88 serial=WT9");
    // Arrival: reported one second after the event, rescanned three ticks later.
    EXPECT_TRUE(ProcessUntil([&] { return window.deviceCombo()->count() == 2; }, 6000));
    EXPECT_FALSE(window.deviceCombo()->isHidden());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zav DevicePanel"));
    Tool("remove 1");
    EXPECT_TRUE(ProcessUntil([&] { return window.deviceCombo()->count() == 1; }, 4000));
    EXPECT_TRUE(window.deviceCombo()->isHidden());
    Tool("remove 0");
    EXPECT_TRUE(ProcessUntil([&] { return window.deviceCombo()->count() == 0; }, 4000));
    EXPECT_TRUE(ProcessUntil(
        [&] { return window.statusText() == QStringLiteral("Hardware or software not installed"); }, 2000));
}

TEST_F(MainWindowTest, BurstOfEventsRescansOnceOnTheThirdTick)
{
    MainWindow window(-1);
    ASSERT_EQ(window.deviceCombo()->count(), 1);
    // A board arrives unseen; the status tick is driven by hand here.
    Tool("create velmar88 serial=WT7");
    MainWindow::PnpCallback(0, &window);
    window.StatusTimer();
    MainWindow::PnpCallback(1, &window); // a second event restarts the countdown
    EXPECT_EQ(window.rescanCountdown(), 2);
    window.StatusTimer();
    window.StatusTimer();
    EXPECT_EQ(window.deviceCombo()->count(), 1);
    window.StatusTimer(); // the third tick after the last event
    EXPECT_EQ(window.deviceCombo()->count(), 2);
    const int after = window.rescanCountdown();
    window.StatusTimer();
    EXPECT_EQ(window.rescanCountdown(), after - 1);
    MainWindow::PnpCallback(5, &window); // other events change nothing
    EXPECT_EQ(window.rescanCountdown(), after - 1);
}

TEST_F(MainWindowTest, OwnerShownWhileAnotherProgramHoldsTheClaim)
{
    MainWindow window(-1);
    CVRDCard card(0, false, 256, nullptr);
    ASSERT_TRUE(card.IsOpen());
    ASSERT_TRUE(card.ClaimBoardForApplication(Code("ZoRa"), int32_t(::getpid())));
    window.StatusTimer();
    EXPECT_EQ(uint32_t(window.deviceState().ownerSignature), Code("ZoRa"));
    window.StatusTimer();
    EXPECT_EQ(window.InUseText(Code("ZoRa")), QStringLiteral("In use by Stavel"));
    EXPECT_EQ(window.statusText(), QStringLiteral("In use by Stavel"));
    EXPECT_EQ(window.InUseText(Code("Qwrt")), QStringLiteral("In use by App (Qwrt)"));
    ASSERT_TRUE(card.ReleaseBoardForApplication(Code("ZoRa"), int32_t(::getpid())));
    window.StatusTimer();
    window.StatusTimer();
    EXPECT_FALSE(window.statusText().startsWith(QStringLiteral("In use by")));
}

// A program killed while it held the board leaves its claim behind (the
// next claim releases it on its behalf): the window shows the board free and
// its settings open, not "In use by" a program that is gone.
TEST_F(MainWindowTest, AClaimLeftByAnEndedProgramHoldsNothing)
{
    MainWindow window(-1);
    CVRDCard card(0, false, 256, nullptr);
    ASSERT_TRUE(card.IsOpen());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    ASSERT_TRUE(card.ClaimBoardForApplication(Code("ZoRa"), int32_t(child)));
    uint32_t code = 0;
    int32_t pid = 0;
    ASSERT_TRUE(card.GetBoardOwner(code, pid));
    ASSERT_EQ(pid, int32_t(child));   // the claim stands in the board
    window.StatusTimer();
    window.StatusTimer();
    EXPECT_NE(uint32_t(window.deviceState().ownerSignature), Code("ZoRa"));
    EXPECT_FALSE(window.statusText().startsWith(QStringLiteral("In use by"))) << window.statusText().toStdString();
    // A live owner is still shown.
    ASSERT_TRUE(card.ClaimBoardForApplication(Code("ZoRa"), int32_t(::getpid())));
    window.StatusTimer();
    window.StatusTimer();
    EXPECT_EQ(window.statusText(), QStringLiteral("In use by Stavel"));
    ASSERT_TRUE(card.ReleaseBoardForApplication(Code("ZoRa"), int32_t(::getpid())));
}

TEST_F(TwoBoardWindowTest, DefaultDeviceFlagChoosesAndComboWritesIt)
{
    {
        MainWindow window(-1);
        EXPECT_EQ(window.currentDeviceIndex(), 0);
        window.DeviceSelect(1);
        EXPECT_EQ(window.currentDeviceIndex(), 1);
    }
    // The flag written by the choice picks the device at the next start.
    MainWindow again(-1);
    EXPECT_EQ(again.currentDeviceIndex(), 1);
    EXPECT_EQ(again.deviceCombo()->currentIndex(), 1);
}

TEST_F(TwoBoardWindowTest, DetectorOpensOneWindowPerDeviceAndReopensClosedOnes)
{
    SetDpMultiWindowMode(true);
    CreateDeviceDetector();
    DeviceDetector& detector = *gDeviceDetector;
    detector.Scan();
    ASSERT_EQ(detector.WindowCount(), 2);
    MainWindow* second = detector.WindowForIndex(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->currentDeviceIndex(), 1);
    EXPECT_TRUE(second->windowTitle().startsWith(QStringLiteral("Zav DevicePanel -- ")));
    EXPECT_TRUE(second->windowFlags() & Qt::WindowCloseButtonHint);
    second->close(); // deletes itself; the detector forgets it
    EXPECT_EQ(detector.WindowCount(), 1);
    EXPECT_EQ(detector.WindowForIndex(1), nullptr);
    detector.Scan();
    EXPECT_EQ(detector.WindowCount(), 2);
    for (int i = 0; i < 2; ++i)
        detector.WindowForIndex(i)->close();
    EXPECT_EQ(detector.WindowCount(), 0);
    DeleteDeviceDetector();
}

TEST_F(MainWindowTest, SimulationShowsFifteenMadeUpDevices)
{
    Tool("remove 0");
    SetDpSimulationMode(true);
    MainWindow window(-1);
    window.DeviceSelect(14); // a supported model
    EXPECT_EQ(window.deviceCombo()->count(), 15);
    EXPECT_TRUE(window.deviceCombo()->itemText(1).startsWith(QStringLiteral("Fake ")));
    EXPECT_TRUE(window.deviceCombo()->itemText(1).endsWith(QStringLiteral("- 1")));
    // The status still asks the scanner, which finds no hardware.
    window.StatusTimer();
    EXPECT_EQ(window.statusText(), QStringLiteral("Hardware or software not installed"));
}

TEST_F(MainWindowTest, CloseRefusedWhileControlsAreDisabled)
{
    MainWindow window(-1);
    window.show();
    window.DisableControls();
    EXPECT_FALSE(window.close()); // only beeps the first time
    EXPECT_TRUE(window.isVisible());
    window.EnableControls();
    EXPECT_TRUE(window.close());
}

TEST_F(TwoBoardWindowTest, DeviceComboSitsAboveTheDiagram)
{
    // With several devices the chooser is shown at the top left of the
    // diagram and stays the topmost widget there, also after the LUT graph
    // took the diagram's place and gave it back.
    MainWindow window(-1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ZavComboBox* combo = window.deviceCombo();
    ASSERT_EQ(combo->count(), 2);
    for (int pane : {int(MainWindow::kTabControl), int(MainWindow::kTabLut), int(MainWindow::kTabControl)}) {
        window.SelectListItem(pane);
        window.UpdateStatus(2);
        EXPECT_TRUE(combo->isVisible()) << pane;
        EXPECT_EQ(combo->geometry(), QRect(106, 3, 160, 22)) << pane;
        QWidget* top = window.childAt(combo->geometry().center());
        EXPECT_TRUE(top == combo || combo->isAncestorOf(top)) << pane;
        EXPECT_EQ(combo->currentText(), combo->itemText(window.currentDeviceIndex())) << pane;
    }
}

// The program's own start: the window shows with its pane list, device combo
// and status line only, and once drawn gets the diagram, the panes and the
// device; it then is what a whole build gives (panes, title, height, the
// combo above the diagram).
TEST_F(TwoBoardWindowTest, StartedWindowShowsFirstThenBecomesWhole)
{
    QList<int> panes;
    QString title;
    int height = 0;
    {
        MainWindow whole(-1);
        panes = whole.visiblePanes();
        title = whole.windowTitle();
        height = whole.height();
    }
    MainWindow window(-1, nullptr, Qt::WindowFlags(), MainWindow::Startup::AfterFirstPaint);
    EXPECT_EQ(window.diagram(), nullptr);
    EXPECT_TRUE(window.visiblePanes().isEmpty());
    ProcessUntil([] { return false; }, 100);
    EXPECT_EQ(window.diagram(), nullptr) << "nothing is built before the window is shown";
    window.show();
    ASSERT_TRUE(ProcessUntil([&] { return window.diagram() != nullptr && !window.visiblePanes().isEmpty(); }, 5000));
    EXPECT_EQ(window.visiblePanes(), panes);
    EXPECT_EQ(window.windowTitle(), title);
    EXPECT_EQ(window.height(), height);
    EXPECT_TRUE(window.diagram()->isVisible());
    EXPECT_TRUE(window.lutGraph()->isHidden());
    ZavComboBox* combo = window.deviceCombo();
    QWidget* top = window.childAt(combo->geometry().center());
    EXPECT_TRUE(top == combo || combo->isAncestorOf(top));
}
