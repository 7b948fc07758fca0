// The control page on the simulated board: its lists follow the device, every
// control writes the device and the store (read back through the card and
// sqlite3), the custom image list keeps at most eight files oldest first, a
// PNG made by ImageMagick reaches the board's frame memory, changes made by
// another process show at the next update, the enable rules as a table, the
// hidden task-mode menu, and random stored file lists never break the page.
#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "devicepanel/panes/ControlPane.h"
#include "devicepanel/panes/DpFileChooser.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/tests/SetupPaneTestSupport.h"
#include "sdk/include/VRDRegisterNames.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimInputSignals.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavMenu.h"
#include "widgets/ZavSpinBox.h"

namespace {

// Runs the control page against a simulated board and compares three places after each action: the
// card's registers, the store and the page's own widgets. A fixture empties the program settings,
// opens a PaneHost that owns the state, device record and settings, and builds the page on them.
// Actions go through the popups, buttons and broadcasts. Changes made behind the page need
// UpdateStatus() to refill the state and then update() to show it. Pattern numbers run through all
// the tests: 0 to 15 are generated, 16 loads a file, 17 and up are listed files and -1 clears the
// list.
constexpr uint32_t kTolvan4 = 0x10518400;
// Item data in popup order, which is not number order: 8 (Black) leads, and 7, 6, 5 run backwards.
const QList<int> kGenerated{8, 0, 1, 2, 3, 4, 7, 6, 5, 9, 10, 11, 12, 13, 14, 15};

// The page with its task-mode menu answered by the test: the entries shown,
// which one was checked, and the entry to choose (none: dismissed).
class ScriptedControlPane : public ControlPane
{
public:
    using ControlPane::ControlPane;
    int menus = 0;
    QList<int> entries;
    QList<int> checked;
    QPoint shownAt;
    // -2 matches none of the menu's entries, so by default the menu counts as dismissed.
    int choose = -2;

protected:
    QAction* RunTaskMenu(ZavMenu& menu, const QPoint& globalPos) override
    {
        ++menus;
        shownAt = globalPos;
        // Emptied at each opening, so the lists describe the latest menu and not the sum of
        // several.
        entries.clear();
        checked.clear();
        // Stays null when no entry carries `choose`; the page receives that as a dismissed menu.
        QAction* pick = nullptr;
        for (QAction* a : menu.actions()) {
            // A separator without data would convert to 0 and pass for the entry 0.
            if (a->isSeparator())
                continue;
            entries.append(a->data().toInt());
            if (a->isChecked())
                checked.append(a->data().toInt());
            if (a->data().toInt() == choose)
                pick = a;
        }
        return pick;
    }
};

class ControlPaneTest : public dptest::SetupPaneTest
{
protected:
    std::string Boards() const override { return "Tolvan4 serial=CP1"; }

    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the host lives entirely inside
        // the base fixture's set-up.
        SetupPaneTest::SetUp();
        // The program's settings object is cached per process; start empty.
        QSettings().clear();
        mHost.reset(new dptest::PaneHost(kTolvan4));
    }
    void TearDown() override
    {
        // The chooser is a hook shared by the whole process, and a test may install one that
        // refers to its local variables; it must not stay in place for the next test.
        SetDpFileChooser(nullptr);
        // The page works on pointers into the host's state, record and settings, so it has to go
        // before the host.
        mPane.reset();
        mHost.reset();
        SetupPaneTest::TearDown();
    }
    // Replaces the fixture's page and keeps ownership of the new one: a pointer from an earlier
    // call is dead after this. The model in the host's record and any registers that shape the
    // lists must be set before the call.
    ScriptedControlPane* MakePane()
    {
        mPane.reset(new ScriptedControlPane(nullptr, QStringLiteral("Control"), 0, &mHost->state(), &mHost->info(),
                                            &mHost->deviceSettings()));
        // Fills the lists from the device and reads the stored file list, so the update that
        // follows finds items to select.
        mPane->InitUi();
        mPane->update(1);
        return mPane.get();
    }
    uint32_t Reg(uint32_t reg)
    {
        // A read that leaves the variable alone returns this marker instead of a believable 0.
        uint32_t v = 0xDEADBEEF;
        mHost->deviceSettings().Card()->ReadRegister(reg, v);
        return v;
    }
    void SetReg(uint32_t reg, uint32_t value) { mHost->deviceSettings().Card()->WriteRegister(reg, value); }
    // A PNG of the given size and colours (left half, right half), made by ImageMagick.
    std::string MakePng(const std::string& name, int w, int h, const char* left, const char* right)
    {
        const std::string path = mRoot + "/" + name;
        // The right colour fills the canvas and the left one is drawn over it. Rectangle corners
        // are inclusive, so a 64x48 image gets 0,0 to 31,47, exactly its left 32 columns.
        const std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:'" + right +
                                "' -fill '" + left + "' -draw 'rectangle 0,0 " + std::to_string(w / 2 - 1) + "," +
                                std::to_string(h - 1) + "' PNG32:'" + path + "' 2>&1";
        // Error output is merged into the result, so a warning from the tool fails the test here
        // and not later as a strange picture.
        EXPECT_EQ(zavtest::RunShell(cmd), "");
        return path;
    }
    void ChooseFile(const std::string& path)
    {
        // The path is captured by value because the hook outlives this call. An empty path stands
        // for a cancelled dialog.
        SetDpFileChooser([path](QWidget*, const QString&, const QString&) { return QString::fromStdString(path); });
    }
    static QStringList Texts(const QComboBox* combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out.append(combo->itemText(i));
        return out;
    }
    static int ArraySize()
    {
        QSettings qs;
        // beginReadArray returns the stored number of entries, so this checks the settings
        // themselves and not the page's list.
        const int n = qs.beginReadArray(QStringLiteral("ControlPane/TestPatterns"));
        qs.endArray();
        return n;
    }

    std::unique_ptr<dptest::PaneHost> mHost;
    std::unique_ptr<ScriptedControlPane> mPane;
};

} // namespace

TEST_F(ControlPaneTest, ListsFollowTheDevice)
{
    struct Case
    {
        const char* name;
        VRDDeviceID id;
        uint32_t desktopFlag; // virtual register kVReg10179
        QList<int> outputs;
        bool customImages;
        bool timing;
    } cases[] = {
        {"capture, desktop flag", DEVICE_ID_TOLVAN4, 1, {0, 1, 4, 3}, true, true},
        {"capture", DEVICE_ID_TOLVAN4, 0, {1, 4, 3}, true, true},
        {"no 8-bit ARGB buffer", DEVICE_ID_ONDRAEXPRESS, 0, {1, 4, 3}, false, true},
        {"playback only", DEVICE_ID_PLINQ, 0, {4, 3}, false, false},
    };
    for (const Case& c : cases) {
        // Flag and model come before MakePane because the lists are built there. The first two
        // rows differ in the flag alone, which adds output item 0.
        SetReg(kVReg10179, c.desktopFlag);
        mHost->info().deviceID = c.id;
        ControlPane* pane = MakePane();
        EXPECT_EQ(Datas(pane->defaultOutputPopup()), c.outputs) << c.name;
        // The page is not shown in this test, so isVisible() would be false either way; isHidden()
        // still tells the two settings apart.
        EXPECT_EQ(pane->timingGroup()->isHidden(), !c.timing) << c.name;
        QList<int> patterns = kGenerated;
        // The loading and clearing items belong to devices that take custom images; the others end
        // with the generated patterns.
        if (c.customImages)
            patterns << 16 << -1;
        EXPECT_EQ(Datas(pane->testPatternPopup()), patterns) << c.name;
        // Datas() leaves the separators out, so the texts show where they stand: index 15 is the
        // last generated pattern, 16 a separator, 17 the loading item, 18 and 19 separators and 20
        // the clearing item.
        const QStringList texts = Texts(pane->testPatternPopup());
        EXPECT_EQ(texts.first(), QStringLiteral("Black")) << c.name;
        if (c.customImages) {
            // Separators are empty items carrying 4242, appended at the end.
            EXPECT_EQ(texts.mid(15), (QStringList{QStringLiteral("Color Quad Border"), QString(),
                                                  QStringLiteral("Load File..."), QString(), QString(),
                                                  QStringLiteral("Clear Files")}))
                << c.name;
            EXPECT_EQ(pane->testPatternPopup()->itemData(16).toInt(), ZavComboBox::kSeparatorData);
        } else {
            EXPECT_EQ(texts.last(), QStringLiteral("Color Quad Border")) << c.name;
        }
    }
}

TEST_F(ControlPaneTest, ControlsWriteDeviceAndStore)
{
    ControlPane* pane = MakePane();
    pane->InitUi(); // a second device change connects nothing twice: one write and one Refresh per action
    QSignalSpy refresh(pane, &BasePane::Refresh);
    // Row order matters: setChecked(true) on a radio button that is already checked emits nothing,
    // so each radio row picks a button the row before it left unchecked.
    struct Case
    {
        const char* name;
        std::function<void()> act;
        const char* key;
        uint32_t reg; // 0: read through the getter
        std::function<int()> device;
        // Expected in the store and on the device. The broadcast row sends 0xFFFFFFFF in its high
        // word and still expects 2, because the reference is taken from the low 32 bits.
        int value;
    } cases[] = {
        {"hold last app", [&] { ASSERT_TRUE(Choose(pane->defaultOutputPopup(), 3)); }, "Default Video Output Mode",
         kVRegDefaultVideoOutputMode, nullptr, 3},
        {"test pattern output", [&] { ASSERT_TRUE(Choose(pane->defaultOutputPopup(), 4)); },
         "Default Video Output Mode", kVRegDefaultVideoOutputMode, nullptr, 4},
        {"zone plate", [&] { ASSERT_TRUE(Choose(pane->testPatternPopup(), 13)); }, "TestPattern Choice",
         kVRegTestPatternChoice, nullptr, 13},
        {"ref in", [&] { pane->refInButton()->setChecked(true); }, "Display Reference Select",
         kVRegDisplayReferenceSelect, nullptr, 1},
        {"video in", [&] { pane->videoInButton()->setChecked(true); }, "Display Reference Select",
         kVRegDisplayReferenceSelect, nullptr, 2},
        {"free run", [&] { pane->freeRunButton()->setChecked(true); }, "Display Reference Select",
         kVRegDisplayReferenceSelect, nullptr, 0},
        {"reference broadcast", [&] { pane->message(kMsgReferenceSource, 0xFFFFFFFF00000002ull); },
         "Display Reference Select", kVRegDisplayReferenceSelect, nullptr, 2},
        {"horizontal timing", [&] { pane->hTimingBox()->setValue(120); }, "Video hOffset", 0,
         [&] { return mHost->deviceSettings().GetVideoHOffset(true); }, 120},
        {"vertical timing", [&] { pane->vTimingBox()->setValue(-30); }, "Video vOffset", 0,
         [&] { return mHost->deviceSettings().GetVideoVOffset(true); }, -30},
    };
    for (const Case& c : cases) {
        const int before = refresh.count();
        c.act();
        // Exactly one more: a second connection after the repeated InitUi would raise the count by
        // two.
        EXPECT_EQ(refresh.count(), before + 1) << c.name;
        EXPECT_EQ(Stored(c.key), std::to_string(c.value)) << c.name;
        if (c.reg)
            EXPECT_EQ(int(Reg(c.reg)), c.value) << c.name;
        else
            EXPECT_EQ(c.device(), c.value) << c.name;
    }
    // Other broadcasts are ignored.
    const int before = refresh.count();
    pane->message(kMsgLtcOnReference, 1);
    EXPECT_EQ(refresh.count(), before);
    // Still the 2 from the broadcast row, the last one to write the reference.
    EXPECT_EQ(Reg(kVRegDisplayReferenceSelect), 2u);
}

TEST_F(ControlPaneTest, TestPatternOutputKeepsAGeneratedChoice)
{
    ControlPane* pane = MakePane();
    // Switching to the pattern output keeps a generated number, 0 to 15. Numbers from 16 on name
    // the loading item or a file, so 16 and 20 both become 8, Black.
    struct Case
    {
        int stored;
        int written;
    } cases[] = {{13, 13}, {0, 0}, {16, 8}, {20, 8}};
    for (const Case& c : cases) {
        ASSERT_TRUE(mHost->deviceSettings().SetTestPatternChoice(c.stored));
        // Called directly so that every round applies mode 4 again, although it has been the mode
        // since the first round.
        pane->ApplyDefaultOutput(4);
        EXPECT_EQ(Reg(kVRegTestPatternChoice), uint32_t(c.written)) << c.stored;
        EXPECT_EQ(Stored("TestPattern Choice"), std::to_string(c.written)) << c.stored;
    }
    // Colour bars (100 %) reach channel 1's output frame: white on the left.
    ASSERT_TRUE(Choose(pane->testPatternPopup(), 0));
    std::string error;
    // The test opens the board itself to look at the picture on the output, independent of what
    // the page reports.
    std::unique_ptr<ZAVSimBoard> board = ZAVSimInputSignals::OpenBoard(0, &error);
    ASSERT_TRUE(board) << error;
    auto frame = [&] {
        // Asked anew for each frame, because the frame buffer format changes within this test and
        // the size may change with it.
        const uint32_t bytes = mHost->deviceSettings().Card()->GetFrameBufferBytes();
        std::vector<uint8_t> out(bytes);
        EXPECT_TRUE(board->ReadOutputFrame(0, bytes, out.data(), out.size()));
        return out;
    };
    const std::vector<uint8_t> bars = frame();
    ASSERT_TRUE(Choose(pane->testPatternPopup(), 8));
    const std::vector<uint8_t> black = frame();
    ASSERT_FALSE(bars.empty());
    EXPECT_NE(bars, black);
    // Mode 2 (offered by no item) puts black in the 8-bit ARGB format on the output.
    pane->ApplyDefaultOutput(2);
    EXPECT_EQ(Reg(kVRegDefaultVideoOutputMode), 2u);
    EXPECT_EQ(Stored("Default Video Output Mode"), "2");
    VRDFrameBufferFormat format = VRDFrameBufferFormat(0);
    ASSERT_TRUE(mHost->deviceSettings().Card()->GetFrameBufferFormat(0, format));
    EXPECT_EQ(int(format), 3);
    const std::vector<uint8_t> argb = frame();
    // 1920 x 1080 pixels of 4 bytes need 8,294,400 bytes. The checks below read column 960 of row
    // 540, at byte (540 * 1920 + 960) * 4 = 4,151,040, and leave out the pixel's first byte.
    ASSERT_GE(argb.size(), size_t(1920) * 1080 * 4);
    // Black of the board's default SMPTE-range RGB.
    EXPECT_EQ(argb[(size_t(540) * 1920 + 960) * 4 + 1], 16);
    EXPECT_EQ(argb[(size_t(540) * 1920 + 960) * 4 + 2], 16);
    EXPECT_EQ(argb[(size_t(540) * 1920 + 960) * 4 + 3], 16);
}

TEST_F(ControlPaneTest, CustomImageFromImageMagickReachesFrameMemory)
{
    ControlPane* pane = MakePane();
    // The pattern popup is enabled in output mode 4, so that mode is chosen first.
    ASSERT_TRUE(Choose(pane->defaultOutputPopup(), 4));
    const std::string png = MakePng("custom.png", 64, 48, "#00ff00", "#ff0000");
    QString caption, folder;
    SetDpFileChooser([&](QWidget*, const QString& c, const QString& f) {
        caption = c;
        folder = f;
        return QString::fromStdString(png);
    });
    ASSERT_TRUE(Choose(pane->testPatternPopup(), 16));
    EXPECT_EQ(caption, QStringLiteral("Open Image File"));
    EXPECT_EQ(folder, QDir::homePath()); // nothing stored yet
    // 16 is the loading item and is not stored itself: the first file in the list gets 17.
    EXPECT_EQ(Reg(kVRegTestPatternChoice), 17u);
    EXPECT_EQ(Stored("Custom Test Pattern Width"), "64");
    EXPECT_EQ(Stored("Custom Test Pattern Height"), "48");
    EXPECT_GE(pane->testPatternPopup()->findText(QStringLiteral("custom.png")), 0);
    // Name and number have to lead to the same item, so the file's text sits on the entry that
    // carries 17.
    EXPECT_EQ(pane->testPatternPopup()->findText(QStringLiteral("custom.png")),
              pane->testPatternPopup()->findData(17));
    std::string error;
    std::unique_ptr<ZAVSimBoard> board = ZAVSimInputSignals::OpenBoard(0, &error);
    ASSERT_TRUE(board) << error;
    std::vector<uint8_t> frame(size_t(1920) * 1080 * 4);
    ASSERT_TRUE(board->ReadOutputFrame(0, mHost->deviceSettings().Card()->GetFrameBufferBytes(), frame.data(),
                                       frame.size()));
    // Byte c of the pixel at x, y, where 1 is red and 2 is green. The two 32-column halves meet at
    // x = 960, so column 940 samples the left colour, 980 the right one and 900 the border.
    auto px = [&](int x, int y, int c) { return frame[(size_t(y) * 1920 + x) * 4 + size_t(c)]; };
    // Centred: the image spans x 928-991, y 516-563.
    EXPECT_EQ(px(940, 540, 1), 0x00); // green half
    EXPECT_EQ(px(940, 540, 2), 0xFF);
    EXPECT_EQ(px(980, 540, 1), 0xFF); // red half
    EXPECT_EQ(px(980, 540, 2), 0x00);
    EXPECT_EQ(px(900, 540, 2), 0x00); // border
    // The update shows the custom item as chosen.
    mHost->UpdateStatus(0);
    pane->update(0);
    EXPECT_EQ(pane->testPatternPopup()->currentData().toInt(), 17);
}

TEST_F(ControlPaneTest, CustomFileListKeepsEightOldestFirst)
{
    ControlPane* pane = MakePane();
    std::vector<std::string> files;
    // Nine files, one more than the list holds, so the last round has to drop one.
    for (int i = 0; i < 9; ++i)
        files.push_back(MakePng("p" + std::to_string(i) + ".png", 8, 8, "#000000", "#ffffff"));
    for (int i = 0; i < 9; ++i) {
        ChooseFile(files[size_t(i)]);
        ASSERT_TRUE(Choose(pane->testPatternPopup(), 16));
        // The new file takes the last place: the first gets 17 and the eighth 24. The ninth gets
        // 24 again, because dropping the oldest moves the others down by one.
        EXPECT_EQ(int(Reg(kVRegTestPatternChoice)), 16 + std::min(i + 1, 8)) << i;
    }
    // The ninth dropped the first; the rest stay in order.
    EXPECT_EQ(pane->testPatternFiles().size(), 8);
    EXPECT_EQ(pane->testPatternFiles().first().fileName(), QStringLiteral("p1.png"));
    EXPECT_EQ(pane->testPatternFiles().last().fileName(), QStringLiteral("p8.png"));
    EXPECT_EQ(ArraySize(), 8);
    {
        QSettings qs;
        qs.beginReadArray(QStringLiteral("ControlPane/TestPatterns"));
        qs.setArrayIndex(0);
        // The stored array starts with the second file, files[1], as the page's list does; an old
        // first entry left in the settings would come back at the next InitUi.
        EXPECT_EQ(qs.value(QStringLiteral("ControlPane/TestPatternPath")).toString(),
                  QString::fromStdString(files[1]));
        qs.endArray();
    }
    EXPECT_EQ(pane->testPatternPopup()->itemText(pane->testPatternPopup()->findData(17)), QStringLiteral("p1.png"));
    // A file already listed, named another way, is selected without reordering.
    ChooseFile(mRoot + "/../" + QFileInfo(QString::fromStdString(mRoot)).fileName().toStdString() + "/p3.png");
    ASSERT_TRUE(Choose(pane->testPatternPopup(), 16));
    // p3.png is third in the list that now starts at p1.png, so its number is 17 + 2 = 19.
    EXPECT_EQ(Reg(kVRegTestPatternChoice), 19u);
    EXPECT_EQ(pane->testPatternFiles().size(), 8);
    EXPECT_EQ(pane->testPatternFiles().at(2).fileName(), QStringLiteral("p3.png"));
    // A cancelled dialog changes only the start folder.
    {
        QSettings qs;
        // Removed so that finding the key after the cancelled dialog proves that the dialog step
        // wrote it.
        qs.remove(QStringLiteral("LastDirectoryPath"));
    }
    ChooseFile("");
    ASSERT_TRUE(Choose(pane->testPatternPopup(), 16));
    EXPECT_EQ(Reg(kVRegTestPatternChoice), 19u);
    EXPECT_TRUE(QSettings().contains(QStringLiteral("LastDirectoryPath")));
    // A listed entry is chosen directly.
    ASSERT_TRUE(Choose(pane->testPatternPopup(), 20));
    EXPECT_EQ(Reg(kVRegTestPatternChoice), 20u);
    // The list survives a device change (InitUi reads it back).
    pane->InitUi();
    EXPECT_EQ(pane->testPatternFiles().size(), 8);
    // Index 16 is the first item after the generated ones: the loading item, then the eight files
    // as 17 to 24, then the clearing item.
    EXPECT_EQ(Datas(pane->testPatternPopup()).mid(16), (QList<int>{16, 17, 18, 19, 20, 21, 22, 23, 24, -1}));
    // "Clear Files" leaves Black chosen and no custom entries.
    ASSERT_TRUE(Choose(pane->testPatternPopup(), -1));
    EXPECT_EQ(Reg(kVRegTestPatternChoice), 8u);
    EXPECT_EQ(Stored("TestPattern Choice"), "8");
    EXPECT_EQ(ArraySize(), 0);
    // With the files gone, the loading and clearing items stand next to each other again.
    EXPECT_EQ(Datas(pane->testPatternPopup()).mid(16), (QList<int>{16, -1}));
}

TEST_F(ControlPaneTest, ChangesFromAnotherProcessShowAtTheNextUpdate)
{
    ControlPane* pane = MakePane();
    // Two custom files, so a stored choice of 20 is out of range.
    {
        QSettings qs;
        // The two paths get the numbers 17 and 18 once InitUi has read them; the page was made
        // while the list was still empty.
        qs.beginWriteArray(QStringLiteral("ControlPane/TestPatterns"), 2);
        for (int i = 0; i < 2; ++i) {
            qs.setArrayIndex(i);
            qs.setValue(QStringLiteral("ControlPane/TestPatternPath"), QStringLiteral("/tmp/none%1.png").arg(i));
        }
        qs.endArray();
    }
    pane->InitUi();
    // Each row changes both timing offsets from the row before. The Refresh count of 2 depends on
    // that, since an unchanged box emits nothing.
    struct Case
    {
        int choice, reference, hOffset, vOffset, output;
        // What the popup shows, which can differ from the stored number: with two files 18 is the
        // last valid choice, so 20 appears as 8, Black.
        int shownChoice;
        QRadioButton* shownRadio;
    } cases[] = {
        {13, 2, 77, -5, 3, 13, pane->videoInButton()},
        {20, 1, -40, 9, 4, 8, pane->refInButton()},
        {18, 0, 0, 0, 4, 18, pane->freeRunButton()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(OtherProcess(kTolvan4, [&](DeviceSettings& ds) {
            ds.SetTestPatternChoice(c.choice);
            ds.SetDisplayReferenceSelect(c.reference);
            ds.SetVideoHOffset(c.hOffset);
            ds.SetVideoVOffset(c.vOffset);
            ds.SetDefaultVideoOutputMode(c.output);
        }));
        // The state has to be read again from the device first, because the page's update shows
        // the state and the change came from outside.
        mHost->UpdateStatus(0);
        QSignalSpy refresh(pane, &BasePane::Refresh);
        pane->update(0);
        EXPECT_EQ(pane->testPatternPopup()->currentData().toInt(), c.shownChoice) << c.choice;
        EXPECT_TRUE(c.shownRadio->isChecked()) << c.choice;
        EXPECT_EQ(pane->hTimingBox()->value(), c.hOffset) << c.choice;
        EXPECT_EQ(pane->vTimingBox()->value(), c.vOffset) << c.choice;
        EXPECT_EQ(pane->defaultOutputPopup()->currentData().toInt(), c.output) << c.choice;
        // A pattern can be chosen while the output mode is 4, the test pattern, and not in the
        // hold mode 3 of the first row.
        EXPECT_EQ(pane->testPatternPopup()->isEnabled(), c.output == 4) << c.choice;
        // Only the timing boxes write back (both changed); the radios and popups do not.
        EXPECT_EQ(refresh.count(), 2) << c.choice;
        EXPECT_EQ(int(Reg(kVRegDisplayReferenceSelect)), c.reference) << c.choice;
        // The register keeps the other process's number: for 20 the page shows Black but does not
        // write 8 back.
        EXPECT_EQ(int(Reg(kVRegTestPatternChoice)), c.choice) << c.choice;
    }
}

TEST_F(ControlPaneTest, EnableRulesAndLabels)
{
    ControlPane* pane = MakePane();
    // The keyer rows need one model with a keyer and one without, so these two lines check that
    // before the table is used.
    ASSERT_TRUE(DeviceCanDoKeyer(kTolvan4));
    ASSERT_FALSE(DeviceCanDoKeyer(DEVICE_ID_PLINQ));
    struct Case
    {
        const char* name;
        VRDDeviceID id;
        // Changes the state by hand for one row. Modes 2 and 4 put the keyer over the video input
        // and lock the timing on a model with a keyer; mode 1 does not, nor does mode 2 on a model
        // without one.
        std::function<void(DeviceState&)> set;
        bool outputEnabled;
        bool timingEnabled;
    } cases[] = {
        {"idle", DEVICE_ID_TOLVAN4, [](DeviceState&) {}, true, true},
        {"owned by an application", DEVICE_ID_TOLVAN4, [](DeviceState& s) { s.ownerSignature = 0x5A6F5261; }, false,
         true},
        {"channel 1 is an input", DEVICE_ID_TOLVAN4, [](DeviceState& s) { s.channel1Mode = 1; }, true, false},
        {"keyer over video in", DEVICE_ID_TOLVAN4, [](DeviceState& s) { s.dskMode = 2; }, true, false},
        {"keyer graphic over video in", DEVICE_ID_TOLVAN4, [](DeviceState& s) { s.dskMode = 4; }, true, false},
        {"keyer over matte", DEVICE_ID_TOLVAN4, [](DeviceState& s) { s.dskMode = 1; }, true, true},
        {"keyer mode on a device without keyer", DEVICE_ID_PLINQ, [](DeviceState& s) { s.dskMode = 2; }, true, true},
    };
    for (const Case& c : cases) {
        mHost->info().deviceID = c.id;
        mHost->UpdateStatus(0);
        // Has to stand between the two calls: UpdateStatus refills the state and would undo the
        // change, and update reads it.
        c.set(mHost->state());
        pane->update(0);
        EXPECT_EQ(pane->defaultOutputPopup()->isEnabled(), c.outputEnabled) << c.name;
        // Disabled or not, the popup goes on showing the mode in the state.
        EXPECT_EQ(pane->defaultOutputPopup()->currentData().toInt(), mHost->state().defaultVideoOutputMode) << c.name;
        // The five widgets follow one rule. The casts give the list a single element type, which
        // the different widget classes would not.
        for (QWidget* w : {static_cast<QWidget*>(pane->freeRunButton()), static_cast<QWidget*>(pane->refInButton()),
                           static_cast<QWidget*>(pane->videoInButton()), static_cast<QWidget*>(pane->hTimingBox()),
                           static_cast<QWidget*>(pane->vTimingBox())})
            EXPECT_EQ(w->isEnabled(), c.timingEnabled) << c.name;
    }
    // Time code on the reference input replaces its format where the device can carry it.
    struct LtcCase
    {
        VRDDeviceID id;
        bool ltcInput;
        // True when the model can carry time code on the reference input and the state reports it
        // there; each of the other two rows takes away one of these conditions.
        bool shown;
    } ltcCases[] = {{DEVICE_ID_ONDRA4K, true, true}, {DEVICE_ID_ONDRA4K, false, false},
                    {DEVICE_ID_TOLVAN4, true, false}};
    for (const LtcCase& c : ltcCases) {
        mHost->info().deviceID = c.id;
        mHost->UpdateStatus(0);
        mHost->state().ltcOnReferenceInput = c.ltcInput;
        pane->update(0);
        if (c.shown) {
            EXPECT_EQ(pane->referenceFormatLabel()->text(), QStringLiteral("(LTC In Use)")) << c.id;
            // The same red that StatusStyleSheet returns for state 2.
            EXPECT_EQ(pane->referenceFormatLabel()->styleSheet(), QStringLiteral("color: rgb(165,80,80)"));
        } else {
            // Compared with the page's own answer, since the reference format depends on the
            // board's signal and not on this table.
            EXPECT_EQ(pane->referenceFormatLabel()->text(), pane->ReferenceFormatText().text) << c.id;
            EXPECT_EQ(pane->referenceFormatLabel()->styleSheet(), StatusStyleSheet(pane->ReferenceFormatText().state));
        }
    }
    EXPECT_EQ(pane->inputFormatLabel()->text(), pane->SdiInFormatText(mHost->state().videoInput).text);
}

TEST_F(ControlPaneTest, TaskModeMenuOnTheHeading)
{
    ScriptedControlPane* pane = MakePane();
    pane->resize(500, 400);
    // The page is not shown, so its layout is run by hand; otherwise the heading would have no
    // real geometry to click on.
    pane->layout()->activate();
    const QPoint onHeading = pane->heading()->geometry().center();
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    // Only Ctrl+Shift on the heading opens it.
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, onHeading);
    QTest::mouseClick(pane, Qt::LeftButton, Qt::ControlModifier, onHeading);
    // The right keys, but 40 pixels below the heading, so the place alone keeps the menu closed.
    QTest::mouseClick(pane, Qt::LeftButton, both, QPoint(onHeading.x(), pane->heading()->geometry().bottom() + 40));
    EXPECT_EQ(pane->menus, 0);

    // The rows build on each other: the mode one row leaves is the entry the next finds checked,
    // as 2 is in the last row.
    struct Case
    {
        const char* name;
        // Value before the click. With 0x10000005 no entry is checked, and choosing a mode clears
        // the top bit and keeps the rest, giving 0x00000005; 0x00000003 has no such bit and stays
        // as it is.
        uint32_t register10100;
        int choose;
        QList<int> checked;
        int taskMode;           // register kVRegEveryframeTaskMode afterwards
        uint32_t after10100;
    } cases[] = {
        {"dismissed", 0, -2, {1}, 1, 0},
        {"disable", 0x00000003, 0, {1}, 0, 0x00000003},
        {"held for an application", 0x10000005, 2, {}, 2, 0x00000005},
        {"standard again", 0, 1, {2}, 1, 0},
    };
    for (const Case& c : cases) {
        SetReg(kVReg10100, c.register10100);
        mHost->UpdateStatus(0);
        pane->choose = c.choose;
        const int before = pane->menus;
        QSignalSpy refresh(pane, &BasePane::Refresh);
        QTest::mouseClick(pane, Qt::LeftButton, both, onHeading);
        ASSERT_EQ(pane->menus, before + 1) << c.name;
        EXPECT_EQ(pane->entries, (QList<int>{0, 1, 2, 1100})) << c.name;
        EXPECT_EQ(pane->checked, c.checked) << c.name;
        // The menu is placed 10 pixels left of and above the click, in screen coordinates.
        EXPECT_EQ(pane->shownAt, pane->mapToGlobal(onHeading) - QPoint(10, 10)) << c.name;
        EXPECT_EQ(int(Reg(kVRegEveryframeTaskMode)), c.taskMode) << c.name;
        EXPECT_EQ(Reg(kVReg10100), c.after10100) << c.name;
        // Unlike the page's other controls, a choice in this menu raises no Refresh.
        EXPECT_EQ(refresh.count(), 0) << c.name;
    }
    EXPECT_EQ(Stored("Everyframe Task Mode"), "1");
    // "Clear Streaming App" clears the claim registers.
    SetReg(kVRegStreamingApplication, 0x5A6F5261);
    SetReg(kVRegStreamingProcess, 4321);
    pane->choose = ControlPane::kClearStreamingApp;
    QTest::mouseClick(pane, Qt::LeftButton, both, onHeading);
    EXPECT_EQ(Reg(kVRegStreamingApplication), 0u);
    EXPECT_EQ(Reg(kVRegStreamingProcess), 0u);
    // Clearing the claim leaves the task mode of the last row, 1, untouched.
    EXPECT_EQ(int(Reg(kVRegEveryframeTaskMode)), 1);
}

TEST_F(ControlPaneTest, RandomStoredFileListsNeverBreakThePage)
{
    ControlPane* pane = MakePane();
    // A fixed seed gives the same lists in each run, so a failing round can be repeated.
    QRandomGenerator rng(45);
    const QString pieces[] = {QString(), QStringLiteral("/"), QStringLiteral("a.png"), QStringLiteral("/tmp/../x"),
                              QStringLiteral("\xE2\x82\xAC.png"), QString(300, QLatin1Char('z')),
                              QStringLiteral("dir/"), QStringLiteral("\n")};
    for (int round = 0; round < 40; ++round) {
        {
            QSettings qs;
            // The old array goes first: writing a shorter one over it could leave entries of the
            // round before.
            qs.remove(QStringLiteral("ControlPane/TestPatterns"));
            // 0 to 11 entries, so some rounds store more than the eight files the page itself
            // keeps.
            const int n = int(rng.bounded(12));
            qs.beginWriteArray(QStringLiteral("ControlPane/TestPatterns"), n);
            for (int i = 0; i < n; ++i) {
                qs.setArrayIndex(i);
                if (rng.bounded(5) == 0)
                    continue; // an entry without a path
                QString path;
                // The loop includes 0, so a path has one to four pieces: a draw of 2 runs for k =
                // 2, 1 and 0 and joins three.
                for (int k = int(rng.bounded(4)); k >= 0; --k)
                    path += pieces[rng.bounded(int(sizeof pieces / sizeof pieces[0]))];
                qs.setValue(QStringLiteral("ControlPane/TestPatternPath"), path);
            }
            qs.endArray();
        }
        pane->InitUi();
        // The choice runs from -2 to 37 and so covers negative numbers, generated patterns, listed
        // files and numbers past the list.
        ASSERT_TRUE(mHost->deviceSettings().SetTestPatternChoice(int(rng.bounded(40)) - 2));
        mHost->UpdateStatus(0);
        pane->update(0);
        // Choosing any offered generated item or an item past the list is safe.
        const int item = int(rng.bounded(pane->testPatternPopup()->count()));
        const int v = pane->testPatternPopup()->itemData(item).toInt();
        // Leaves out 16, which would open a file dialog, and the numbers of listed files, which
        // would load random paths. With three files that is 16 to 19; the clearing item and the
        // separators do get through.
        if (v != 16 && (v < 17 || v > 16 + pane->testPatternFiles().size())) {
            pane->testPatternPopup()->setCurrentIndex(item);
            // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user,
            // so the test emits it itself.
            emit pane->testPatternPopup()->activated(item);
        }
        // At most 33 items: the 16 generated patterns, 6 for separators and the loading and
        // clearing items, and the 11 entries a round can store.
        EXPECT_LE(pane->testPatternPopup()->count(), 16 + 3 + 3 + 11);
    }
}
