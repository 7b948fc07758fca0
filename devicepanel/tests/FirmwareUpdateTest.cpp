// Firmware updates on the simulated board's flash with bitfiles the tests
// make (the SDK's make_bitfile.py): a good update walks erasing, programming
// and verifying and leaves the flash equal to the file; a table of bad files
// shows no flash command in the board's write log and an unchanged flash; the
// device faults (stuck busy bit, a bit flipped on its way to the flash) end
// in a failure with its reason; a SIGTERM during programming waits for the
// end; a second click and a second updater start nothing. Also the design
// names and dates of the pane.
#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "devicepanel/firmware/CVRDFirmwareInstallerThread.h"
#include "devicepanel/firmware/FirmwareDesigns.h"
#include "devicepanel/firmware/FirmwarePane.h"
#include "devicepanel/tests/DpWindowTestSupport.h"
#include "devicepanel/window/MainWindow.h"
#include "sdk/src/CVRDCard.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardRegistry.h"
#include "widgets/ZavComboBox.h"

using dptest::ProcessUntil;

namespace {

// Runs firmware updates against the flash image of a simulated board, with bitfiles generated into
// the test's own folder. An installer is either driven directly through Run, which answers 2 on
// success and a negative number on failure, or started by the pane's install button and followed
// with update(0) until IsInstalling is false. Substitute cards inject faults at register level,
// and the board's write log shows whether a refused file caused flash commands. Most checks end by
// comparing the flash image with the bitfile's bytes.
const char* kTolvan4 = "--design 'tolvan_4_quad;UserID=0XFFFFFFFF' --part 7k325tffg900 --pad 44";

// A file that cannot be opened gives an empty vector, not an error, so callers that depend on the
// content have to check for that.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class FirmwareUpdate : public dptest::WindowTest
{
protected:
    void SetUp() override
    {
        ::setenv("ZAV_SIMBOARD_FLASH_BUSY_US", "150,20", 1);
        dptest::WindowTest::SetUp();
        // mRoot is only known once the base SetUp has run, so the firmware folder and the settings
        // file are made after it.
        mFirmware = mRoot + "/firmware";
        zavtest::RunShell("mkdir -p '" + mFirmware + "' '" + mRoot + "/config/Zav'");
        // With XDG_CONFIG_HOME set to the config folder, this is where Qt keeps the settings of
        // organisation Zav, application Zav. The firmwarePath key leads the pane to the folder
        // MakeBitfile writes to. The temporary stream is closed at the end of the statement, so
        // the file is complete before a window opens.
        std::ofstream(mRoot + "/config/Zav/Zav.conf") << "[General]\nfirmwarePath=" << mFirmware << "\n";
    }
    void TearDown() override
    {
        // The log is a static pointer to a vector local to a test, so it is cleared before the
        // base class takes the boards down.
        ZAVSimBoard::SetWriteLog(nullptr);
        dptest::WindowTest::TearDown();
        ::unsetenv("ZAV_SIMBOARD_FLASH_BUSY_US");
    }
    // Builds a bitfile in the firmware folder and answers its path, also when the script fails,
    // which is recorded as a test failure. The options reach the shell as they are, so a value
    // containing a semicolon must bring its own quotes, as kTolvan4 does.
    std::string MakeBitfile(const std::string& name, const std::string& options)
    {
        const std::string path = mFirmware + "/" + name;
        const std::string cmd = std::string(ZAV_PYTHON) + " '" + std::string(ZAV_TEST_DIR) + "/../../sdk/tests/make_bitfile.py' '" +
                                path + "' " + options + " > /dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return path;
    }
    // Finds board 0 through the registry and asks it for its flash file. The answer is empty when
    // there is no registry, no such entry or no board to attach to, so a board must have been
    // opened before.
    static std::string FlashPath()
    {
        ZAVSimBoardRegistry registry;
        ZAVSimBoardRegistry::Entry e{};
        if (!registry.Attach() || !registry.Find(0, &e))
            return std::string();
        auto b = ZAVSimBoard::Attach(e.id, nullptr);
        return b ? b->FlashPath() : std::string();
    }
    // Describes the board that the base fixture configures by default: a Tolvan 4 at index 0.
    static VRDDeviceInfo Record()
    {
        VRDDeviceInfo info;
        info.deviceID = DEVICE_ID_TOLVAN4;
        info.boardIndex = 0;
        info.name = "Tolvan 4";
        return info;
    }
    // Makes the flash image exist and answers it.
    std::vector<uint8_t> FlashNow()
    {
        CVRDCard card(0);
        uint32_t length = 0;
        std::string date, time;
        // Called for its effect on the flash image; the length, date and time it fills in are not
        // used.
        card.GetInstalledBitfileInfo(length, date, time);
        return ReadFile(FlashPath());
    }
    // Compares only the bitfile's length, since the flash image may be longer. An empty file
    // matches anything, so the bitfile must be known to exist.
    static bool FlashStartsWith(const std::vector<uint8_t>& flash, const std::vector<uint8_t>& file)
    {
        return flash.size() >= file.size() && std::equal(file.begin(), file.end(), flash.begin());
    }
    // Any flash command that changes the flash (write enable, status write,
    // erase, page program) or data for it; reading words (11) is harmless.
    static std::string FlashChangesIn(const std::vector<ZAVSimBoard::WriteLogEntry>& log)
    {
        std::string out;
        for (const auto& e : log)
            if ((e.reg == 58 && e.value != 11) || e.reg == 60)
                out += std::to_string(e.reg) + "=" + std::to_string(e.value) + " ";
        return out;
    }

    std::string mFirmware;
};


// A card whose flash never stops being busy.
class StuckCard : public CVRDCard
{
public:
    // The busy bit never clears for this card, so each wait runs to its limit; 30 ms keeps the
    // test short.
    StuckCard() { m_flashBusyTimeoutMs = 30; }
    bool ReadRegister(uint32_t reg, uint32_t& value, uint32_t mask = 0xFFFFFFFF, uint32_t shift = 0) override
    {
        // Answers the busy word whatever mask and shift are asked for. Other registers, and all
        // writes, still reach the simulated board.
        if (reg == 58) {
            value = 0x100;
            return true;
        }
        return CVRDCard::ReadRegister(reg, value, mask, shift);
    }
};

// A card that flips one bit of the 100th data word on its way to the flash.
class FlippingCard : public CVRDCard
{
public:
    bool WriteRegister(uint32_t reg, uint32_t value, uint32_t mask = 0xFFFFFFFF, uint32_t shift = 0) override
    {
        // The count goes up only for writes to register 60 and is never reset, so exactly one word
        // per card is altered. The write still reports the board's own result, so the caller gets
        // no sign of the change.
        if (reg == 60 && ++mWords == 100)
            value ^= 0x00010000u;
        return CVRDCard::WriteRegister(reg, value, mask, shift);
    }
    using CVRDCard::ReadRegister;

private:
    uint32_t mWords = 0;
};

// Opens ReplaceCard to the tests so they can put in a faulty card, and turns the FileCopied step
// into a callback, which lets a test change the file on disk after the installer has read it.
class TestInstaller : public CVRDFirmwareInstallerThread
{
public:
    using CVRDFirmwareInstallerThread::CVRDFirmwareInstallerThread;
    using CVRDFirmwareInstallerThread::ReplaceCard;
    std::function<void()> onCopied;

protected:
    void FileCopied() override
    {
        if (onCopied)
            onCopied();
    }
};

} // namespace

TEST(FirmwareDesigns, DatesNamesAndMenuOrder)
{
    // Month first, no leading zeros and a two-digit year: 2014/10/03 becomes 10/3/14. The zero in
    // month 10 or day 10 must survive.
    EXPECT_EQ(FormatBitfileDate(QStringLiteral("2014/10/03")), QStringLiteral("10/3/14"));
    EXPECT_EQ(FormatBitfileDate(QStringLiteral("2015/03/15")), QStringLiteral("3/15/15"));
    EXPECT_EQ(FormatBitfileDate(QStringLiteral("2015/10/01")), QStringLiteral("10/1/15"));
    EXPECT_EQ(FormatBitfileDate(QStringLiteral("2015/01/10")), QStringLiteral("1/10/15"));
    EXPECT_EQ(FormatBitfileDate(QStringLiteral("2015/01/01")), QStringLiteral("1/1/15"));
    EXPECT_EQ(FormatBitfileDate(QStringLiteral("2015/12/24")), QStringLiteral("12/24/15"));
    // A one-digit day does not fit the expected layout and gives the placeholder instead of a
    // guessed date.
    EXPECT_EQ(FormatBitfileDate(QStringLiteral("2015/01/1")), QStringLiteral("---"));
    EXPECT_EQ(DesignDisplayName(DEVICE_ID_TOLVAN4UFC), QStringLiteral("Tolvan 4 (UFC Mode)"));
    EXPECT_EQ(AlternativeDesign(DEVICE_ID_TOLVAN4UFC), uint32_t(DEVICE_ID_TOLVAN4));
    // 0 means that the design has no alternative.
    EXPECT_EQ(AlternativeDesign(DEVICE_ID_VELMAR24), 0u);
}

TEST_F(FirmwareUpdate, PaneInstallsWalksTheStatesAndTheFlashEqualsTheFile)
{
    // The pane looks for a design under this file name, so the bitfile must be in place before the
    // window and InitUi fill the menu. Its date, 2026/12/24, comes back in the menu text as
    // 12/24/26.
    const std::string bit = MakeBitfile(DesignBitfileName(DEVICE_ID_TOLVAN4).toStdString(), std::string(kTolvan4) +
                                                           " --date 2026/12/24 --time 08:15:00 --stream 60000 --seed 3");
    MainWindow window(0);
    auto* pane = qobject_cast<FirmwarePane*>(window.pane(MainWindow::kTabFirmware));
    ASSERT_NE(pane, nullptr);
    window.SelectListItem(MainWindow::kTabFirmware);
    pane->InitUi();
    // Tolvan 4: the UFC design first, then its own.
    ASSERT_EQ(pane->designMenu()->count(), 2);
    EXPECT_TRUE(pane->designMenu()->itemText(0).startsWith(QStringLiteral("Tolvan 4 (UFC Mode) - ")));
    EXPECT_EQ(pane->designMenu()->itemText(1), QStringLiteral("Tolvan 4 (4K Mode) - 12/24/26"));
    pane->designMenu()->setCurrentIndex(1);
    pane->update(0); // the device is ready: Install goes on
    ASSERT_TRUE(pane->installButton()->isEnabled());

    QStringList titles;
    // Answers each message box in the user's place and notes its title. Continue or OK is taken
    // first, so Cancel is chosen only in a box that offers neither.
    pane->dialogHook = [&](QMessageBox& box) -> QAbstractButton* {
        titles << box.windowTitle();
        for (QAbstractButton* b : box.buttons())
            if (b->text() == QLatin1String("Continue") || b->text() == QLatin1String("OK"))
                return b;
        for (QAbstractButton* b : box.buttons())
            if (b->text() == QLatin1String("Cancel"))
                return b; // never shut the test machine down
        return nullptr;
    };
    pane->InstallButtonClicked();
    ASSERT_TRUE(pane->IsInstalling());
    EXPECT_FALSE(pane->installButton()->isEnabled());
    std::set<QString> states;
    // Calling update(0) here moves the pane along and lets the test collect each status text it
    // passes through.
    ASSERT_TRUE(ProcessUntil(
        [&] {
            pane->update(0);
            states.insert(pane->statusLabel()->text());
            return !pane->IsInstalling();
        },
        120000));
    EXPECT_EQ(pane->statusLabel()->text(), QStringLiteral("Firmware updated - You must power cycle your computer"));
    EXPECT_TRUE(titles.contains(QStringLiteral("Firmware Updated"))) << titles.join(QLatin1Char(',')).toStdString();
    // One of the three phases is enough, because a short phase can begin and end between two
    // polls.
    EXPECT_TRUE(states.count(QStringLiteral("Erasing...")) + states.count(QStringLiteral("Programming...")) +
                    states.count(QStringLiteral("Verifying...")) >= 1);
    EXPECT_TRUE(window.paneList()->isEnabled());
    EXPECT_TRUE(FlashStartsWith(ReadFile(FlashPath()), ReadFile(bit)));
    // The same comparison made by an outside tool, limited to the bitfile's size because the flash
    // image may go on after it.
    EXPECT_EQ(std::system(("cmp -n $(stat -c %s '" + bit + "') '" + bit + "' '" + FlashPath() + "'").c_str()), 0);
}

TEST_F(FirmwareUpdate, BadFilesNeverReachTheFlash)
{
    // Reading the flash first also makes sure the image exists; an empty vector here would make
    // the later comparisons meaningless.
    const std::vector<uint8_t> before = FlashNow();
    ASSERT_FALSE(before.empty());
    struct Row
    {
        const char* name;
        std::string options;
        // 0 leaves the file as generated. Otherwise the file is set to this length, and truncate
        // also lengthens: 17 * 1024 * 1024 bytes pads the small bitfile with zeros up to 17 MiB.
        long truncateTo;
    };
    const Row rows[] = {
        {"truncated stream", std::string(kTolvan4) + " --stream 4096 --truncate 1000", 0},
        {"wrong preamble", std::string(kTolvan4) + " --bad-preamble", 0},
        {"wrong design", "--design velmar_88 --part 7k325tffg900 --pad 44", 0},
        {"wrong part", "--design 'tolvan_4_quad;UserID=0XFFFFFFFF' --part 7a200tfbg676 --pad 44 --stream 4096", 0},
        {"longer than flash", std::string(kTolvan4) + " --stream 4096", 17 * 1024 * 1024},
        {"stream longer than declared file", std::string(kTolvan4) + " --stream 4096 --declared 9000", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bit = MakeBitfile("bad.bit", row.options);
        if (row.truncateTo) {
            ASSERT_EQ(::truncate(bit.c_str(), row.truncateTo), 0);
        }
        std::vector<ZAVSimBoard::WriteLogEntry> log;
        // Logging covers only the installer's run and stops before the vector is examined and goes
        // out of scope.
        ZAVSimBoard::SetWriteLog(&log);
        CVRDFirmwareInstallerThread installer(Record(), bit, false);
        EXPECT_LT(installer.Run(), 0);
        ZAVSimBoard::SetWriteLog(nullptr);
        EXPECT_FALSE(installer.Succeeded());
        EXPECT_FALSE(installer.failureReason().empty());
        EXPECT_EQ(FlashChangesIn(log), "") << "a flash command for a bad file";
        EXPECT_FALSE(log.empty()); // the log did record (the progress reset)
        // The whole image is compared, so a change beyond the bitfile's length would show as well.
        EXPECT_TRUE(ReadFile(FlashPath()) == before);
    }
}

TEST_F(FirmwareUpdate, FileReplacedAfterTheReadIsNotWhatGetsProgrammed)
{
    const std::string bit = MakeBitfile("t4.bit", std::string(kTolvan4) + " --stream 20000 --seed 1");
    const std::vector<uint8_t> original = ReadFile(bit);
    TestInstaller installer(Record(), bit, false);
    // Another seed with the same stream length gives a valid bitfile with other contents, so only
    // a comparison of the bytes can tell which one was programmed.
    installer.onCopied = [&] { MakeBitfile("t4.bit", std::string(kTolvan4) + " --stream 20000 --seed 2"); };
    EXPECT_EQ(installer.Run(), 2);
    // Proves that the file on disk really was replaced; without it the next check could pass with
    // no swap at all.
    ASSERT_NE(ReadFile(bit), original);
    EXPECT_TRUE(FlashStartsWith(ReadFile(FlashPath()), original));

    // Replaced by junk after the read: the checked copy is still what counts.
    TestInstaller second(Record(), bit, false);
    second.onCopied = [&] { std::ofstream(bit, std::ios::trunc) << "not a bitfile"; };
    EXPECT_EQ(second.Run(), 2);
}

TEST_F(FirmwareUpdate, DeviceFaultsFailWithTheirReason)
{
    const std::string bit = MakeBitfile("t4.bit", std::string(kTolvan4) + " --stream 20000");
    {
        // Each installer has its own block, so it is destroyed before the next one starts on the
        // same board.
        TestInstaller installer(Record(), bit, false);
        installer.ReplaceCard(new StuckCard());
        EXPECT_EQ(installer.Run(), -2);
        EXPECT_EQ(installer.failureReason(), "Firmware update failed");
    }
    {
        TestInstaller installer(Record(), bit, false);
        // The altered word is written without an error, so the fault can only come out when the
        // flash contents are checked.
        installer.ReplaceCard(new FlippingCard());
        EXPECT_EQ(installer.Run(), -2);
        EXPECT_FALSE(installer.Succeeded());
        EXPECT_EQ(installer.GetStateText(), "Done"); // the programmer says it stopped
    }
    // A good run afterwards works: the board was never left claimed or locked.
    CVRDFirmwareInstallerThread installer(Record(), bit, false);
    EXPECT_EQ(installer.Run(), 2);
}

TEST_F(FirmwareUpdate, PaneReportsAFailureWhileProgramming)
{
    const std::string bit = MakeBitfile(DesignBitfileName(DEVICE_ID_TOLVAN4).toStdString(), std::string(kTolvan4) + " --stream 40000");
    MainWindow window(0);
    auto* pane = qobject_cast<FirmwarePane*>(window.pane(MainWindow::kTabFirmware));
    ASSERT_NE(pane, nullptr);
    pane->InitUi();
    pane->designMenu()->setCurrentIndex(1);
    // Enabled by hand, because this test skips the update(0) that would find the device ready.
    pane->installButton()->setEnabled(true);
    // Replaces the installer the pane would create with one whose card spoils a data word, so the
    // failure takes the pane's normal path.
    pane->threadFactory = [](const VRDDeviceInfo& info, const std::string& path) {
        auto* t = new TestInstaller(info, path, false);
        t->ReplaceCard(new FlippingCard());
        return t;
    };
    QString failure;
    pane->dialogHook = [&](QMessageBox& box) -> QAbstractButton* {
        // Only the text of the failure box is kept, since other boxes pass through this hook too.
        if (box.windowTitle() == QLatin1String("Firmware Update Failed"))
            failure = box.text();
        for (QAbstractButton* b : box.buttons())
            if (b->text() == QLatin1String("Continue") || b->text() == QLatin1String("OK") ||
                b->text() == QLatin1String("&OK"))
                return b;
        return box.buttons().value(0);
    };
    pane->InstallButtonClicked();
    // The first tick sees it running (state 1) unless it already ended.
    pane->update(0);
    // The update runs beside the test, so it may already be over at the first tick. The checks at
    // the end depend on which case occurred.
    const bool sawRunning = pane->updateState() == 1;
    ASSERT_TRUE(ProcessUntil(
        [&] {
            pane->update(0);
            return !pane->IsInstalling();
        },
        120000));
    if (sawRunning) {
        EXPECT_TRUE(pane->statusLabel()->text().startsWith(QStringLiteral("Failed While ")));
        // After such a failure the installer's own state text is "Done", as
        // DeviceFaultsFailWithTheirReason checks, so the pane has to name the phase it was in
        // instead.
        EXPECT_NE(pane->statusLabel()->text(), QStringLiteral("Failed While Done"));
        EXPECT_TRUE(failure.contains(QStringLiteral("Do not switch off")));
    } else {
        EXPECT_TRUE(failure.contains(QStringLiteral("could not be done")));
    }
}

TEST_F(FirmwareUpdate, SecondClickAndSecondUpdaterStartNothing)
{
    const std::string bit = MakeBitfile(DesignBitfileName(DEVICE_ID_TOLVAN4).toStdString(), std::string(kTolvan4) + " --stream 20000");
    MainWindow window(0);
    auto* pane = qobject_cast<FirmwarePane*>(window.pane(MainWindow::kTabFirmware));
    ASSERT_NE(pane, nullptr);
    pane->InitUi();
    pane->designMenu()->setCurrentIndex(1);
    pane->installButton()->setEnabled(true);
    // Starts as true so that the check below also fails if no dialog ever appears.
    bool enabledDuringDialog = true;
    int dialogs = 0;
    pane->dialogHook = [&](QMessageBox& box) -> QAbstractButton* {
        ++dialogs;
        // Only the first box clicks again; the count keeps a nested box from repeating this
        // without end.
        if (dialogs == 1) {
            enabledDuringDialog = pane->installButton()->isEnabled();
            pane->InstallButtonClicked(); // the user clicks again while asked
        }
        for (QAbstractButton* b : box.buttons())
            if (b->text() == QLatin1String("Continue"))
                return b;
        return box.buttons().value(0);
    };
    pane->InstallButtonClicked();
    pane->InstallButtonClicked();
    EXPECT_FALSE(enabledDuringDialog);
    // Three clicks in all, one from inside the dialog and two direct, must start a single update.
    EXPECT_EQ(pane->startedUpdates(), 1);

    // Another updater of the same board, while this one holds it, is refused
    // before it touches anything.
    CVRDFirmwareInstallerThread other(Record(), bit, false);
    std::vector<ZAVSimBoard::WriteLogEntry> log;
    // The first update may end at any moment. The refusal is only certain if it was still active
    // both before and after the second Run, so the result is checked only then.
    if (pane->installer()->Active()) {
        const int result = other.Run();
        if (pane->installer()->Active()) {
            EXPECT_EQ(result, -12);
            EXPECT_NE(other.failureReason().find("locked"), std::string::npos);
        }
    }
    // The earlier hook falls back on a box's first button. The boxes at the end of the update get
    // this one, which looks for Cancel or OK first.
    pane->dialogHook = [](QMessageBox& box) -> QAbstractButton* {
        for (QAbstractButton* b : box.buttons())
            if (b->text() == QLatin1String("Cancel") || b->text() == QLatin1String("OK"))
                return b;
        return box.buttons().value(0);
    };
    // The update has to end before the window and the hook's captured variables go out of scope.
    ASSERT_TRUE(ProcessUntil(
        [&] {
            pane->update(0);
            return !pane->IsInstalling();
        },
        120000));
}

TEST_F(FirmwareUpdate, TerminationWaitsForTheEndOfProgramming)
{
    const std::string bit = MakeBitfile("t4.bit", std::string(kTolvan4) + " --stream 200000 --seed 9");
    const std::vector<uint8_t> file = ReadFile(bit);
    // Makes the flash image exist before the fork, so that parent and child start from the same
    // one.
    FlashNow();
    const pid_t child = ::fork();
    // The child leaves through _exit, so it never returns into the test runner or runs TearDown,
    // which would delete the folder the parent still uses.
    if (child == 0) {
        CVRDFirmwareInstallerThread installer(Record(), bit, false);
        const int result = installer.Run();
        ::_exit(result == 2 ? 0 : 3);
    }
    ASSERT_GT(child, 0);
    // Wait until the child programs (state 3), then ask it to end.
    CVRDCard watcher(0);
    bool signalled = false;
    for (int i = 0; i < 200000 && !signalled; ++i) {
        // Starts at 5, the state of a finished update, so a read that fills in nothing is not
        // mistaken for programming.
        uint32_t total = 0, done = 0, state = 5;
        watcher.GetFlashProgress(total, done, state);
        // State 4 counts as well, because polling about every 200 microseconds can miss state 3.
        if (state == 3 || state == 4) {
            ::kill(child, SIGTERM);
            signalled = true;
        } else {
            ::usleep(200);
        }
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child runs, so an early end is reported here
        // instead of after all the remaining polls.
        if (::waitpid(child, &status, WNOHANG) == child) {
            FAIL() << "child ended before it was signalled";
        }
    }
    ASSERT_TRUE(signalled);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // It died of the signal, but only after the flash was whole and verified.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(FlashStartsWith(ReadFile(FlashPath()), file));
    uint32_t total = 0, done = 0, state = 0;
    watcher.GetFlashProgress(total, done, state);
    // Progress is read from the board, not from the child, so it outlives the child. An update cut
    // short would have left another state or done below total.
    EXPECT_EQ(state, 5u);
    EXPECT_EQ(done, total);
}
