// The deck plug-in's parts on their own: the status-to-mode table, result
// code names, time bases and settings defaults, the host-suite holder and
// the setup dialog (scripted).
#include "media/devices/tests/DeviceTestSupport.h"
#include "plugins/adobe/deckserial/CSweetPea.h"
#include "plugins/adobe/deckserial/DeckSerial.h"
#include "plugins/adobe/deckserial/DialogDevice.h"
#include "plugins/adobe/dialogs/ScriptedDialogRunner.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace deckserial;

// The host mode of a deck status: from the deck's 9-pin status bits first
// (transport byte 1, motion byte 2), the library's state and the speed where
// the deck gives no bits. A still deck with cue complete is paused, reverse
// play at play speed is reverse play, shuttles are plays, not winds.
TEST(DeckSerialStatus, ModeOfStatusBitsStateAndSpeed)
{
    constexpr uint32_t kPlay = 0x01 << 8, kRecord = 0x02 << 8, kFastFwd = 0x04 << 8, kRewind = 0x08 << 8,
                       kEject = 0x10 << 8, kStop = 0x20 << 8;
    constexpr uint32_t kCueUp = 0x01 << 16, kStill = 0x02 << 16, kReverse = 0x04 << 16, kVar = 0x08 << 16,
                       kJog = 0x10 << 16, kShuttle = 0x20 << 16;
    struct Case {
        int64_t code, speed, state;
        uint32_t bits;
        int16_t mode;
    };
    const Case cases[] = {
        // By the status bits.
        {0, 0, 0, kStop, modeStop},
        {0, 100, 2, kPlay, modePlay},
        {0, 0, 1, kStill, modePause},
        {0, 0, 1, kStill | kCueUp, modePause},
        {0, 0, 1, kCueUp, modePause},
        {0, -100, 2, kJog | kReverse, modePlayRev},
        {0, -100, 2, kShuttle | kReverse, modePlayRev},
        {0, 100, 2, kShuttle | kReverse, modePlayRev},   // a speed sense without the sign
        {0, -50, 2, kShuttle | kReverse, modePlayRev1_5},
        {0, 10, 2, kVar, modePlay1_10},
        {0, 50, 2, kShuttle, modePlay1_5},
        {0, 400, 2, kShuttle, modePlayFastFwd},
        {0, -400, 2, kShuttle | kReverse, modePlayRewind},
        {0, 1000, 2, kShuttle, modeFastFwd},
        {0, 0, 2, kShuttle | kStill, modePause},
        {0, 9000, 2, kFastFwd, modeFastFwd},
        {0, -9000, 2, kRewind, modeRewind},
        {0, 100, 3, kRecord | kPlay, modeRecord},
        {0, 0, 3, kRecord | kStill, modeRecordPause},
        {0, 0, 5, kEject, modeTapeOut},
        {0, 100, 2, kPlay | kReverse, modePlayRev},
        // Without bits (an SR deck): the state, then the speed.
        {0, 0, 0, 0, modeStop},
        {0, 0, 1, 0, modePause},
        {0, 100, 3, 0, modeRecord},
        {0, 1, 2, 0, modePlay1_10},
        {0, 15, 2, 0, modePlay1_10},
        {0, 16, 2, 0, modePlay1_5},
        {0, 99, 2, 0, modePlay1_5},
        {0, 100, 2, 0, modePlay},
        {0, 101, 2, 0, modePlay},
        {0, 102, 2, 0, modePlayFastFwd},
        {0, -1, 2, 0, modePlayRev1_10},
        {0, -16, 2, 0, modePlayRev1_5},
        {0, -100, 2, 0, modePlayRev},
        {0, -400, 2, 0, modePlayRewind},
        {0, -9000, 2, 0, modeRewind},
        {0, 9000, 2, 0, modeFastFwd},
        // The status code first.
        {1, 100, 2, kPlay, modeLocal},
        {2, 0, 5, kEject, modeTapeOut},
        {3, 0, 17, 0, modeLocal},
        {5, 0, 17, 0, modeLocal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModeOfStatus(c.code, c.speed, c.state, c.bits), c.mode)
            << c.code << " " << c.speed << " " << c.state << " 0x" << std::hex << c.bits;
}

TEST(DeckSerialStatus, ReturnCodeNamesAndTimeBases)
{
    const std::map<int32_t, std::string> names = {
        {0, "dmNoError"}, {1, "dmDeviceNotFound"}, {7, "dmExportToTapeFinished"}, {12, "dmHasNoOptions"},
        {99, "dmUnknownError"}, {-100, "dmUnsupported"}, {-1, "dmGeneralError"}, {13, "___unknown return___"},
    };
    for (const auto& n : names) {
        std::string text = "result: ";
        ReturnCodeName(n.first, &text);
        EXPECT_EQ(text, "result: " + n.second);
    }
    struct Row {
        int32_t index;
        int64_t scale, duration;
        int drop;
    };
    const Row rows[] = {{0, 24000, 1000, 0}, {1, 25000, 1000, 0}, {2, 30000, 1001, 0},
                        {3, 30000, 1001, 1}, {4, 30000, 1000, 0}, {5, 30000, 1001, 0},
                        {6, 30000, 1001, 1}, {-1, 30000, 1001, 1}};
    for (const Row& r : rows) {
        ZAVTimeBase tb;
        uint8_t drop = 9;
        LookUpTimeBase(r.index, &tb, &drop);
        EXPECT_TRUE(tb.IsCloseTo(r.scale, r.duration)) << r.index;
        EXPECT_EQ(drop, r.drop) << r.index;
    }
    uint32_t block[128];
    ResetPrintSettings(block);
    const std::map<int, uint32_t> set = {{0, 512}, {1, 1},  {3, 1},  {4, 1},  {5, 1},  {6, 1},  {7, 1},
                                         {8, 1},   {9, 1},  {10, 1}, {11, 1}, {12, 1}, {13, 2}, {17, 3}};
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(block[i], set.count(i) ? set.at(i) : 0u) << i;
    ResetDeviceSettings(block);
    EXPECT_EQ(block[0], 512u);
    EXPECT_EQ(block[2], 0u);
    EXPECT_EQ(block[5], 5u);
    EXPECT_EQ(block[6], 2u);
    uint32_t* none = nullptr;
    EXPECT_EQ(GetSetting(none, 5), 0);
    EXPECT_EQ(GetSetting(block, 6), 2);
}

namespace {

std::set<std::string> gDenied;
std::vector<std::string> gAcquired, gReleased;
int gSuite;

int32_t AcquireSuite(const char* name, int32_t, const void** suite)
{
    if (gDenied.count(name))
        return 1;
    gAcquired.push_back(name);
    *suite = &gSuite;
    return 0;
}

int32_t ReleaseSuite(const char* name, int32_t)
{
    gReleased.push_back(name);
    return 0;
}

DeviceBasicSuite gBasic = {&AcquireSuite, &ReleaseSuite};
DeviceBasicSuite* GetBasic() { return &gBasic; }

} // namespace

TEST(CSweetPea, AcquiresTheMaskedSuitesAndReleasesThemOnce)
{
    DeviceUtilityFuncs utility{};
    utility.getBasicSuite = &GetBasic;
    DeviceHostSuites suites{};
    DevicePut<void*>(&suites, offsetof(DeviceHostSuites, utilityFuncs), &utility);
    gDenied.clear();
    gAcquired.clear();
    gReleased.clear();
    CSweetPea holder;
    EXPECT_EQ(holder.InitFromSuites(&suites, 0x80200), 0);
    EXPECT_EQ(gAcquired, (std::vector<std::string>{"MediaCore App Info Suite", "Premiere Error Suite"}));
    for (int i = 0; i < CSweetPea::kSuiteCount; ++i)
        EXPECT_EQ(holder.IsAcquired(i), i == 9 || i == 19) << i;
    EXPECT_EQ(holder.GetAppInfoSuite(), &gSuite);
    EXPECT_EQ(holder.GetErrorSuite(), &gSuite);
    EXPECT_FALSE(holder.IsAcquired(21));
    EXPECT_EQ(holder.Release(), 0);
    EXPECT_EQ(gReleased.size(), 2u);
    EXPECT_EQ(holder.Release(), 0);
    EXPECT_EQ(gReleased.size(), 2u);
    // Without the error suite the holder ends empty, App Info given back.
    gDenied.insert("Premiere Error Suite");
    gReleased.clear();
    EXPECT_EQ(holder.InitFromSuites(&suites, 0x80200), -1);
    EXPECT_FALSE(holder.IsAcquired(9));
    EXPECT_EQ(gReleased, (std::vector<std::string>{"MediaCore App Info Suite"}));
    // Optional suites may fail: row 8 is optional.
    gDenied = {"Premiere Playmod Audio Suite"};
    EXPECT_EQ(holder.InitFromSuites(&suites, 0x300), 0);
    EXPECT_FALSE(holder.IsAcquired(8));
    EXPECT_TRUE(holder.IsAcquired(9));
    holder.Release();
    // From the basic suite directly, failures only leave a null.
    gDenied = {"Premiere Error Suite"};
    EXPECT_EQ(holder.InitFromBasicSuite(&gBasic, 0x80200), 0);
    EXPECT_TRUE(holder.IsAcquired(9));
    EXPECT_FALSE(holder.IsAcquired(19));
    holder.Release();
    // From another host record whose suite interface lies 12 bytes into it.
    uint8_t record[32] = {};
    DevicePut<void*>(record, 12, &suites);
    gDenied.clear();
    EXPECT_EQ(holder.InitFromHostRecord(record, 1u << 15), 0);
    EXPECT_TRUE(holder.IsAcquired(15));
    holder.Release();
    CSweetPea empty;
    EXPECT_EQ(empty.InitFromSuites(nullptr, 0x80200), -1);
    EXPECT_EQ(empty.Release(), 0);
}

// The dialog lists the boards the system finds: this test's own, never the
// machine's default set that other programs and runs use.
class DialogDeviceTest : public devtest::Boards {
protected:
    void SetUp() override
    {
        devtest::Boards::SetUp();
        ResetDeviceSettings(block_);
    }
    void TearDown() override
    {
        DialogRunner::Install(nullptr);
        devtest::Boards::TearDown();
    }
    // Runs the dialog with a script; answers whether it ended with OK.
    bool RunScript(DialogDevice& dialog, const std::string& script) {
        runner_.reset(new ScriptedDialogRunner(script));
        DialogRunner::Install(runner_.get());
        return dialog.Run(nullptr);
    }
    uint32_t block_[128];
    std::unique_ptr<ScriptedDialogRunner> runner_;
};

TEST_F(DialogDeviceTest, DefaultsListsAndOk)
{
    DialogDevice dialog;
    ASSERT_TRUE(dialog.LoadSettings(block_));
    EXPECT_EQ(dialog.GetControlValue(5001), 0);
    EXPECT_EQ(dialog.GetControlValue(5003), 5);
    EXPECT_EQ(dialog.GetControlValue(5005), 2);
    EXPECT_EQ(dialog.GetControlValue(5006), 0);
    EXPECT_EQ(dialog.GetItemCount(5003), 6);
    EXPECT_EQ(dialog.GetItemCount(5005), 3);
    std::string text;
    dialog.GetItemText(5003, 5, &text);
    EXPECT_EQ(text, "Match Deck");
    dialog.GetItemText(5005, 2, &text);
    EXPECT_EQ(text, "LTC + VITC");
    dialog.GetControlText(5006, &text);
    EXPECT_EQ(text, "Enable Embedded SDI TC");
    EXPECT_EQ(dialog.GetControlState(9), 1);
    EXPECT_EQ(dialog.GetControlState(-1), 1);
    // Clicking the check box twice returns it to its first value.
    dialog.OnCommand(5006, 0);
    EXPECT_EQ(dialog.GetWord(4), 1u);
    dialog.OnCommand(5006, 0);
    EXPECT_EQ(dialog.GetWord(4), 0u);
    // Every board can be chosen, not only the first two.
    dialog.OnCommand(5001, 3);
    EXPECT_EQ(dialog.GetWord(2), 3u);
    EXPECT_EQ(dialog.OnCommand(5007, 0), 1);
    EXPECT_EQ(dialog.OnCommand(5008, 0), 2);
    EXPECT_EQ(dialog.OnCommand(1, 0), 0);
    EXPECT_TRUE(RunScript(dialog, "select 5003 1; select 5005 1; click 5006; click 5007"));
    EXPECT_EQ(dialog.StoreSettings(block_), 512);
    EXPECT_EQ(block_[5], 1u);
    EXPECT_EQ(block_[6], 1u);
    EXPECT_EQ(block_[4], 1u);
    // The window: title, nine controls, no control carries the ids 1 or 2
    // (Enter and Escape do not close it).
    const auto& log = runner_->Log();
    std::string all;
    for (const std::string& l : log) all += l + "\n";
    EXPECT_NE(all.find("ZAV Device Control"), std::string::npos) << all;
    EXPECT_EQ(runner_->Items().count(1), 0u);
    EXPECT_EQ(runner_->Items().count(2), 0u);
    EXPECT_EQ(runner_->Items().at(5003).list.size(), 6u);
}

TEST_F(DialogDeviceTest, CancelAndBrokenHeader)
{
    DialogDevice dialog;
    dialog.LoadSettings(block_);
    EXPECT_FALSE(RunScript(dialog, "select 5003 0; click 5008"));
    // The caller's block stays as it was (the caller stores only on OK).
    EXPECT_EQ(block_[5], 5u);
    block_[1] = 2;
    EXPECT_FALSE(dialog.LoadSettings(block_));
    EXPECT_FALSE(dialog.LoadSettings(nullptr));
    void* none = nullptr;
    EXPECT_EQ(dialog.StoreSettings(none), 512);
}

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

TEST_F(DialogDeviceTest, DrawsAsAWindow)
{
    // The real window system: the framework's Qt runner builds the dialog from
    // its template; a timer takes a picture of it and closes it.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    unsetenv("ZAV_DIALOG_SCRIPT");
    static int argc = 1;
    static char name[] = "deckserial";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    DialogRunner::Install(nullptr);
    DialogDevice dialog;
    dialog.LoadSettings(block_);
    QSize size;
    QString title, boxText;
    int boxWidth = 0, boxNeeds = 1;
    // In the build tree's output folder: a fixed name in /tmp is shared
    // with every other run of the suite on the machine.
    const std::string picture = std::string(ZAV_TEST_OUT) + "/deckserial-setup.png";
    // Until the dialog shows (a loaded machine may take well over the
    // first few hundred milliseconds), then the picture and the close.
    bool shown = false;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible()) w = top;
        }
        if (!w) {
            // Run() must still end when nothing ever shows.
            if (waited.elapsed() > 60000) {
                poll.stop();
                QApplication::closeAllWindows();
            }
            return;
        }
        poll.stop();
        shown = true;
        size = w->size();
        title = w->windowTitle();
        // The check box shows its whole text although the template made it narrower.
        if (auto* box = w->findChild<QCheckBox*>()) {
            boxText = box->text();
            boxWidth = box->width();
            boxNeeds = box->sizeHint().width();
        }
        w->grab().save(QString::fromStdString(picture));
        w->close();
    });
    poll.start(50);
    EXPECT_FALSE(dialog.Run(nullptr));
    ASSERT_TRUE(shown) << "the dialog's window did not show within 60 s";
    EXPECT_EQ(title, QString("ZAV Device Control"));
    EXPECT_GT(size.width(), size.height());
    EXPECT_EQ(boxText, QString("Enable Embedded SDI TC"));
    EXPECT_GE(boxWidth, boxNeeds);
}
