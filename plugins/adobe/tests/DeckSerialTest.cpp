// The deck plug-in loaded by the test host, against the simulated 9-pin deck
// on the simulated board's RS-422 port (through the UART directly and through
// the board's pseudo-terminal bridge): exports and resources, the selectors,
// status polling, goto, locate, shuttle, eject, print to tape, release,
// restart and clean up, a deck that goes silent, and an SR deck.
#include "base/tests/support/ShellCommand.h"
#include "media/devices/tests/DeckCable.h"

#include "plugins/adobe/tests/DeckSerialHost.h"
#include "simboard/ZAVSimUartBridge.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Carries bytes between a pseudo-terminal's slave end and a deck.
class PtyCable {
public:
    PtyCable(const std::string& path, simdeck::SimDeck& deck) : m_deck(deck) {
        m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd >= 0) {
            termios t{};
            tcgetattr(m_fd, &t);
            cfmakeraw(&t);
            tcsetattr(m_fd, TCSANOW, &t);
            m_thread = std::thread([this] { Run(); });
        }
    }
    ~PtyCable() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) close(m_fd);
    }
    bool Ok() const { return m_fd >= 0; }

private:
    void Run() {
        uint8_t buf[256];
        while (!m_stop) {
            const ssize_t n = read(m_fd, buf, sizeof buf);
            if (n > 0) m_deck.Receive(buf, size_t(n));
            const size_t m = m_deck.Send(buf, sizeof buf);
            if (m) {
                size_t at = 0;
                while (at < m && !m_stop) {
                    const ssize_t w = write(m_fd, buf + at, m - at);
                    if (w > 0) at += size_t(w);
                    else std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    simdeck::SimDeck& m_deck;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class DeckSerial : public devtest::Boards {
protected:
    void SetUp() override {
        devtest::Boards::SetUp();
        setenv("ZAV_DIALOG_LOG", (dir_ + "/dialog.log").c_str(), 1);
        unsetenv("ZAV_DIALOG_SCRIPT");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        board_ = Board(0);
        ASSERT_NE(board_, nullptr);
    }
    void TearDown() override {
        host_.reset();
        ptyCable_.reset();
        if (bridge_) bridge_->Stop();
        bridge_.reset();
        cable_.reset();
        board_.reset();
        unsetenv("ZAV_DIALOG_SCRIPT");
        unsetenv("ZAV_DIALOG_LOG");
        devtest::Boards::TearDown();
    }
    void Wire(const simdeck::Profile& profile = simdeck::Profile()) {
        deck_.reset(new simdeck::SimDeck(profile));
        cable_.reset(new devtest::Cable(*board_, *deck_));
    }
    void WireThroughPty() {
        deck_.reset(new simdeck::SimDeck());
        ZAVSimBoardRegistry registry;
        ASSERT_TRUE(registry.Attach());
        ZAVSimBoardRegistry::Entry entry;
        ASSERT_TRUE(registry.Find(0, &entry));
        bridge_.reset(new ZAVSimUartBridge());
        std::string error;
        ASSERT_TRUE(bridge_->Start(entry.id, &error)) << error;
        ptyCable_.reset(new PtyCable(bridge_->SlavePath(), *deck_));
        ASSERT_TRUE(ptyCable_->Ok());
    }
    void Load() {
        host_.reset(new DeckSerialHost(DECKSERIAL_PLUGIN));
        ASSERT_TRUE(host_->Loaded()) << dlerror();
    }
    // Initialises and waits for the deck to be seen stopped.
    void InitOnline() {
        Load();
        ASSERT_EQ(host_->Call(dsInit), dmNoError);
        for (int i = 0; i < 100 && Mode() != modeStop; ++i) {
            host_->Command(cmdStatus);
            if (Mode() != modeStop) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        ASSERT_EQ(Mode(), modeStop);
    }
    int16_t Mode() { return DEVICE_GET(&host_->Record(), mode); }
    int32_t Timecode() { return DEVICE_GET(&host_->Record(), timecode); }
    template <typename P>
    bool WaitFor(P predicate, int ms = 3000) {
        const auto t0 = Clock::now();
        while (!predicate()) {
            if (MsSince(t0) > ms) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    bool TranscriptHas(const std::string& prefix) {
        for (const std::string& l : deck_->Transcript())
            if (l.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    }

    std::unique_ptr<ZAVSimBoard> board_;
    std::unique_ptr<simdeck::SimDeck> deck_;
    std::unique_ptr<devtest::Cable> cable_;
    std::unique_ptr<ZAVSimUartBridge> bridge_;
    std::unique_ptr<PtyCable> ptyCable_;
    std::unique_ptr<DeckSerialHost> host_;
};

TEST(DeckSerialExports, EntryPointAndDeckTimeClassesAreExported)
{
    int exitCode = -1;
    const std::string out = zavtest::RunShell(std::string("nm -DC --defined-only '") + DECKSERIAL_PLUGIN + "'", &exitCode);
    ASSERT_EQ(exitCode, 0) << out;
    for (const char* name : {" T xDevice\n", "CHBWPos::CHBWPos()", "CHBWSpeed::", "CHBWTransTC::SetTC(int)",
                             "CHBWTransTC2::", " DeckSerialPiPL\n", " DeckSerialText\n"})
        EXPECT_NE(out.find(name), std::string::npos) << name;
    // Nothing of the media framework or the deck channel leaks out.
    EXPECT_EQ(out.find("RynProtocol"), std::string::npos);
    EXPECT_EQ(out.find("CExt422"), std::string::npos);
    EXPECT_EQ(out.find("deckserial::"), std::string::npos);
}

TEST_F(DeckSerial, PropertyListAndNameResource)
{
    Load();
    uint32_t n = 0;
    const uint8_t* pipl = host_->PropertyList(&n);
    ASSERT_NE(pipl, nullptr);
    // Checked by Python's struct module as a host would read it.
    std::string hex;
    for (uint32_t i = 0; i < n; ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", pipl[i]);
        hex += b;
    }
    const std::string script = dir_ + "/pipl.py";
    std::ofstream(script) << "import struct,sys\n"
                             "b=bytes.fromhex(sys.argv[1])\n"
                             "one,zero,count=struct.unpack_from('<HII',b,0)\n"
                             "at=10;out=[]\n"
                             "for i in range(count):\n"
                             "  v,k,z,n=struct.unpack_from('<4s4sII',b,at);at+=16\n"
                             "  d=b[at:at+n];at+=(n+3)//4*4\n"
                             "  out.append('%s.%s=%s'%(v[::-1].decode(),k[::-1].decode(),d.hex()))\n"
                             "print(one,zero,count,at==len(b));print('\\n'.join(out))\n";
    const std::string out = zavtest::RunShell("python3 " + script + " " + hex);
    const std::string name = "125a41562053657269616c20436f6e74726f6c00";  // 18, "ZAV Serial Control", 0
    EXPECT_EQ(out, "1 0 6 True\n8BIM.kind=43766544\n8BIM.name=" + name + "\n8BIM.eMNA=" + name +
                       "\n8BIM.ePVR=02000100\n8BIM.eSVR=03000000\n8BIM.eVER=00003000\n");
    const uint8_t* text = host_->TextResource(&n);
    ASSERT_EQ(n, 2u + 19u);
    EXPECT_EQ(text[0] | text[1], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(text + 2), "ZAV Serial Control");
}

TEST_F(DeckSerial, SelectorsWithoutRecordAndUnknownOnes)
{
    Wire();
    Load();
    auto entry = reinterpret_cast<DeviceEntryProc>(dlsym(dlopen(DECKSERIAL_PLUGIN, RTLD_NOW | RTLD_NOLOAD), "xDevice"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(dsInit, nullptr), -1);
    DeviceRec* none = nullptr;
    EXPECT_EQ(entry(dsInit, &none), -1);
    // A handle of the wrong size is replaced by a fresh one with defaults.
    DeviceRec& r = host_->Record();
    {
        DeviceMemoryFuncs* memory = static_cast<DeviceMemoryFuncs*>(
            DeviceGet<void*>(DEVICE_GET(&r, suites), offsetof(DeviceHostSuites, memoryFuncs)));
        DEVICE_PUT(&r, settings, memory->newHandle(100));
    }
    EXPECT_EQ(host_->Call(7), 0);
    EXPECT_EQ(host_->Call(-3), 0);
    EXPECT_EQ(host_->liveHandles, 1);
    ASSERT_NE(host_->Settings(), nullptr);
    EXPECT_EQ(host_->Settings()[0], 512u);
    EXPECT_EQ(host_->Settings()[5], 5u);
    EXPECT_EQ(host_->Settings()[128 + 13], 2u);
    // One of exactly 1,024 bytes keeps its content; selector 0 resets it.
    host_->Settings()[5] = 3;
    EXPECT_EQ(host_->Call(dsHasOptions), 0);
    EXPECT_EQ(host_->Settings()[5], 3u);
    // Without a deck chain every command answers dmDeviceNotFound.
    EXPECT_EQ(host_->Command(cmdStatus), dmDeviceNotFound);
    EXPECT_EQ(host_->Command(cmdGetDeviceDisplayName), dmDeviceNotFound);
    EXPECT_EQ(host_->Call(dsInit), dmNoError);
    EXPECT_EQ(host_->Settings()[5], 5u);
    for (int c : {6, 7, 9, 11, 14, 15, -2})
        EXPECT_EQ(host_->Command(int16_t(c)), dmUnsupported) << c;
    EXPECT_EQ(host_->Command(cmdSetDropness), dmNoError);
    EXPECT_EQ(host_->Command(cmdGetDeviceDisplayName), dmNoError);
    EXPECT_STREQ(host_->displayName, "Standard VTR");
    EXPECT_EQ(host_->Call(dsCleanup), dmNoError);
}

TEST_F(DeckSerial, AnsweringDeckThroughTheUart)
{
    Wire();
    InitOnline();
    // Features: the fixed bits and one mask bit per audio channel of the card.
    EXPECT_EQ(host_->Command(cmdGetFeatures), 0);
    EXPECT_EQ(DEVICE_GET(&host_->Record(), features), 0x2F07FFECu | 0x180000u);
    EXPECT_NE(DEVICE_GET(&host_->Record(), audioChannelMask), 0u);
    EXPECT_EQ(DEVICE_GET(&host_->Record(), timerate), 30);
    // Goto: modeGoto until the deck stands on the target, then modePause.
    DEVICE_PUT(&host_->Record(), timecode, int32_t(900));
    EXPECT_EQ(host_->Command(cmdGoto), 0);
    EXPECT_EQ(Mode(), modeGoto);
    EXPECT_TRUE(WaitFor([&] { host_->Command(cmdStatus); return Mode() == modePause; }));
    EXPECT_EQ(Timecode(), 900);
    // Play and status polling at 30 Hz.
    EXPECT_EQ(host_->NewMode(modePlay), 0);
    EXPECT_TRUE(WaitFor([&] { return deck_->State() == simdeck::Transport::Play; }));
    double longest = 0;
    const std::vector<int16_t> modes = host_->PollStatus(700, &longest);
    EXPECT_EQ(modes.back(), modePlay);
    EXPECT_GT(Timecode(), 900);
    EXPECT_LT(longest, 500.0);
    // The last status's position is traced in the per-user store.
    std::ifstream trace(dir_ + "/xdgconfig/Zav/deckserial");
    std::string traced((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
    EXPECT_EQ(traced.compare(0, 16, "StatusTimeStamp="), 0) << traced;
    // Transport modes reach the deck.
    struct M {
        int16_t mode;
        simdeck::Transport state;
        int32_t speed;
    };
    const M table[] = {
        {modePause, simdeck::Transport::Still, 0},
        {modeFastFwd, simdeck::Transport::Shuttle, 655200},
        {modeRewind, simdeck::Transport::Shuttle, -655200},
        {modePlayRev, simdeck::Transport::Shuttle, -65520},
        {modeStop, simdeck::Transport::Stop, 0},
    };
    for (const M& m : table) {
        EXPECT_EQ(host_->NewMode(m.mode), 0);
        EXPECT_TRUE(WaitFor([&] { return deck_->State() == m.state && deck_->Speed() == m.speed; })) << m.mode;
    }
    // Shuttle: the mode field is half the speed in percent (50 -> play speed).
    DEVICE_PUT(&host_->Record(), mode, int16_t(50));
    EXPECT_EQ(host_->Command(cmdShuttle), 0);
    EXPECT_TRUE(WaitFor([&] { return deck_->Speed() == 65520; }));
    host_->NewMode(modeStop);
    // Status reports what the deck does.
    EXPECT_TRUE(WaitFor([&] { host_->Command(cmdStatus); return Mode() == modeStop; }));
    // Locate: cue before the target, roll into it, report positions.
    deck_->ClearTranscript();
    DEVICE_PUT(&host_->Record(), timecode, int32_t(3000));
    DEVICE_PUT(&host_->Record(), preroll, int16_t(30));
    host_->positions.clear();
    EXPECT_EQ(host_->Command(cmdLocate), 0);
    ASSERT_FALSE(host_->positions.empty());
    EXPECT_GE(host_->positions.back(), 2975);
    EXPECT_EQ(host_->positionUsers.back(), 0x1234567890LL);
    EXPECT_TRUE(TranscriptHas("> 24 31 00 39 01 00"));  // cue to 2970 = 00:01:39:00
    EXPECT_TRUE(WaitFor([&] { return deck_->State() == simdeck::Transport::Play; }));
    // Locate with the user's cancel after three checks.
    host_->NewMode(modeStop);
    host_->abortAfter = 3;
    host_->abortCalls = 0;
    DEVICE_PUT(&host_->Record(), timecode, int32_t(9000));
    EXPECT_EQ(host_->Command(cmdLocate), 0);
    EXPECT_EQ(host_->abortCalls, 3);
    host_->abortAfter = -1;
    // Eject.
    EXPECT_EQ(host_->Command(cmdEject), 0);
    EXPECT_TRUE(WaitFor([&] { return deck_->State() == simdeck::Transport::Eject; }));
    EXPECT_TRUE(WaitFor([&] { host_->Command(cmdStatus); return Mode() == modeTapeOut; }));
    // Release, restart, clean up with every handle and suite returned.
    EXPECT_EQ(host_->Call(dsQuiet), 0);
    EXPECT_EQ(host_->Command(cmdStatus), dmDeviceNotFound);
    EXPECT_EQ(host_->Call(dsRestart), 0);
    EXPECT_EQ(Mode(), modeLocal);
    EXPECT_EQ(host_->Command(cmdStatus), 0);
    EXPECT_EQ(host_->suitesAcquired, 4);  // App Info and Error, at init and at restart
    EXPECT_EQ(host_->suitesReleased, 2);
    EXPECT_EQ(host_->Call(dsCleanup), 0);
    EXPECT_EQ(host_->liveHandles, 0);
    EXPECT_EQ(host_->suitesReleased, host_->suitesAcquired);
    EXPECT_EQ(DEVICE_GET(&host_->Record(), settings), nullptr);
}

TEST_F(DeckSerial, InsertEditWithThePrintProcedure)
{
    Wire();
    InitOnline();
    DeviceRec& r = host_->Record();
    host_->Command(cmdGetFeatures);
    EXPECT_EQ(host_->Command(cmdInsertEdit), 0);
    ASSERT_NE(DEVICE_GET(&r, printProc), nullptr);
    // A second insert-edit command ends the print without touching the deck.
    deck_->ClearTranscript();
    EXPECT_EQ(host_->Command(cmdInsertEdit), dmExportToTapeFinished);
    EXPECT_EQ(host_->Command(cmdInsertEdit), 0);
    DEVICE_PUT(&r, mode, int16_t(modeInsertEdit));
    DEVICE_PUT(&r, timecode, int32_t(2000));
    DEVICE_PUT(&r, xtimecode, int32_t(300));
    DEVICE_PUT(&r, preroll, int16_t(29));  // frames: one second with the extra frame
    DEVICE_PUT(&r, editFlags, uint8_t(0x01));
    const auto t0 = Clock::now();
    EXPECT_EQ(host_->Print(setupWaitProc), 0);
    EXPECT_LT(MsSince(t0), 15000.0);
    EXPECT_EQ(deck_->InPoint(), 2000);
    EXPECT_EQ(deck_->OutPoint(), 2300);
    // The set-up ends with the deck rolling into the in point.
    ASSERT_FALSE(host_->positions.empty());
    EXPECT_GE(host_->positions.back(), 2000 - 4);
    EXPECT_EQ(host_->Print(idle), 0);
    host_->abortAfter = 0;
    EXPECT_EQ(host_->Print(idle), dmUserAborted);
    host_->abortAfter = -1;
    EXPECT_EQ(host_->Print(idle), dmUserAborted);  // cancelled stays until the next print
    EXPECT_EQ(host_->Print(complete), dmExportToTapeFinished);
    EXPECT_EQ(host_->Print(9), dmUnsupported);
    // A print to video from the transport: no seek, the record countdown
    // runs the pre-roll's frames as seconds at the deck's rate.
    DEVICE_PUT(&r, preroll, int16_t(15));
    DEVICE_PUT(&r, xtimecode, int32_t(0));
    deck_->ClearTranscript();
    const auto t1 = Clock::now();
    EXPECT_EQ(host_->NewMode(modeRecord), 0);
    const double took = MsSince(t1);
    EXPECT_GE(took, 450.0);
    EXPECT_LT(took, 5000.0);
    EXPECT_TRUE(TranscriptHas("> 20 02 22"));  // record
    EXPECT_EQ(host_->Print(idle), dmExportToTapeFinished);
    EXPECT_EQ(host_->Call(dsCleanup), 0);
    EXPECT_EQ(host_->liveHandles, 0);
}

TEST_F(DeckSerial, SilentDeckAtInitAndADeckThatStopsAnswering)
{
    Wire();
    deck_->SetDead(true);
    Load();
    const auto t0 = Clock::now();
    EXPECT_EQ(host_->Call(dsInit), dmNoError);
    // The plug-in waits up to five seconds for the deck, then goes on.
    EXPECT_LT(MsSince(t0), 8000.0);
    double longest = 0;
    host_->PollStatus(300, &longest);
    EXPECT_EQ(Mode(), modeLocal);
    EXPECT_EQ(Timecode(), 0);
    EXPECT_LT(longest, 1500.0);
    // The deck wakes up: it is seen within a few polls.
    deck_->SetDead(false);
    EXPECT_TRUE(WaitFor([&] { host_->Command(cmdStatus); return Mode() == modeStop; }, 5000));
    // It falls silent again: offline within a second, and no call hangs.
    deck_->SetDead(true);
    const auto t1 = Clock::now();
    EXPECT_TRUE(WaitFor([&] { host_->Command(cmdStatus); return Mode() == modeLocal; }, 3000));
    EXPECT_LT(MsSince(t1), 3000.0);
    host_->PollStatus(300, &longest);
    EXPECT_LT(longest, 1500.0);
    // Commands fail fast rather than hang.
    DEVICE_PUT(&host_->Record(), timecode, int32_t(100));
    const auto t2 = Clock::now();
    EXPECT_EQ(host_->Command(cmdGoto), 1);
    EXPECT_EQ(host_->Command(cmdLocate), 1);
    EXPECT_LT(MsSince(t2), 5000.0);
    EXPECT_EQ(host_->Call(dsCleanup), 0);
}

TEST_F(DeckSerial, DeckThroughThePseudoTerminalBridge)
{
    WireThroughPty();
    InitOnline();
    EXPECT_EQ(host_->NewMode(modePlay), 0);
    EXPECT_TRUE(WaitFor([&] { return deck_->State() == simdeck::Transport::Play; }));
    EXPECT_TRUE(WaitFor([&] { host_->Command(cmdStatus); return Mode() == modePlay; }));
    EXPECT_EQ(host_->NewMode(modeStop), 0);
    EXPECT_TRUE(WaitFor([&] { return deck_->State() == simdeck::Transport::Stop; }));
    EXPECT_EQ(host_->Call(dsCleanup), 0);
}

// The mode the status reports in each transport state the deck can be in,
// from the deck's status bits (a deck still on its cue point is paused, not
// stopped; reverse play at play speed is reverse play, not rewind).
TEST_F(DeckSerial, StatusReportsEachTransportState)
{
    Wire();
    InitOnline();
    DeviceRec& r = host_->Record();
    const auto reports = [&](int16_t mode) {
        return WaitFor([&] { host_->Command(cmdStatus); return Mode() == mode; });
    };
    // Play.
    ASSERT_EQ(host_->NewMode(modePlay), 0);
    EXPECT_TRUE(reports(modePlay));
    // Pause: the deck stills.
    ASSERT_EQ(host_->NewMode(modePause), 0);
    ASSERT_TRUE(WaitFor([&] { return deck_->State() == simdeck::Transport::Still; }));
    EXPECT_TRUE(reports(modePause));
    // Cue complete: after a goto the deck stands still on the target.
    DEVICE_PUT(&r, timecode, int32_t(1800));
    ASSERT_EQ(host_->Command(cmdGoto), 0);
    EXPECT_TRUE(reports(modePause));
    EXPECT_EQ(Timecode(), 1800);
    for (int i = 0; i < 10; ++i) {
        host_->Command(cmdStatus);
        EXPECT_EQ(Mode(), modePause) << "poll " << i << " after the cue";
    }
    // Reverse play at play speed.
    ASSERT_EQ(host_->NewMode(modePlayRev), 0);
    ASSERT_TRUE(WaitFor([&] { return deck_->Speed() == -65520; }));
    EXPECT_TRUE(reports(modePlayRev));
    // Shuttle: -50 is reverse at play speed, 25 forward at half of it.
    ASSERT_EQ(host_->NewMode(modeStop), 0);
    EXPECT_TRUE(reports(modeStop));
    DEVICE_PUT(&r, mode, int16_t(-50));
    ASSERT_EQ(host_->Command(cmdShuttle), 0);
    ASSERT_TRUE(WaitFor([&] { return deck_->Speed() == -65520; }));
    EXPECT_TRUE(reports(modePlayRev));
    DEVICE_PUT(&r, mode, int16_t(25));
    ASSERT_EQ(host_->Command(cmdShuttle), 0);
    ASSERT_TRUE(WaitFor([&] { return deck_->Speed() == 32760; }));
    EXPECT_TRUE(reports(modePlay1_5));
    // Stop.
    ASSERT_EQ(host_->NewMode(modeStop), 0);
    EXPECT_TRUE(reports(modeStop));
    EXPECT_EQ(host_->Call(dsCleanup), 0);
}

// The mode right after initialisation with a healthy deck is the deck's
// (stopped), never local; and the status right after a pause is paused
// (it used to report play for over half a second while the library kept
// reading time code and polled no status), also after the deck has played
// long enough for the library to measure its frame timing.
TEST_F(DeckSerial, ModeRightAfterInitialisationAndAfterAPause)
{
    Wire();
    Load();
    ASSERT_EQ(host_->Call(dsInit), dmNoError);
    EXPECT_EQ(Mode(), modeStop) << "the record right after initialisation";
    host_->Command(cmdStatus);
    EXPECT_EQ(Mode(), modeStop) << "the first status after initialisation";
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(host_->NewMode(modePlay), 0);
        ASSERT_TRUE(WaitFor([&] { host_->Command(cmdStatus); return Mode() == modePlay; }));
        // Play on for a while: the library measures the frame start meanwhile.
        host_->PollStatus(300 + 250 * round, nullptr);
        ASSERT_EQ(host_->NewMode(modePause), 0);
        host_->Command(cmdStatus);
        EXPECT_EQ(Mode(), modePause) << "the first status after the pause";
        const std::vector<int16_t> modes = host_->PollStatus(300, nullptr);
        for (size_t i = 0; i < modes.size(); ++i)
            EXPECT_EQ(modes[i], modePause) << "status " << i << " after the pause";
    }
    EXPECT_EQ(host_->Call(dsCleanup), 0);
}

// What the deck receives while the plug-in brings it up is 9-pin commands,
// every one well-formed (its checksum right): a 9-pin deck is never sent
// SR framing, which it reads as blocks with bad checksums (three of them,
// each answered with a checksum NAK). A deck that takes both is driven in
// 9-pin; one under SR control still ends up on SR.
TEST_F(DeckSerial, InitialisationSendsOnlyWellFormedCommands)
{
    for (bool alsoSr : {false, true}) {
        SCOPED_TRACE(alsoSr ? "9-pin and SR deck" : "9-pin deck");
        simdeck::Profile profile;
        profile.sr = alsoSr;
        cable_.reset();
        Wire(profile);
        InitOnline();
        EXPECT_GT(deck_->HostFrames(), 5u);
        EXPECT_EQ(deck_->MalformedFrames(), 0u);
        for (const std::string& line : deck_->Transcript())
            EXPECT_EQ(line.find("bad checksum"), std::string::npos) << line;
        // Driven in 9-pin: play goes out as the 9-pin PLAY command.
        deck_->ClearTranscript();
        EXPECT_EQ(host_->NewMode(modePlay), 0);
        EXPECT_TRUE(WaitFor([&] { return deck_->State() == simdeck::Transport::Play; }));
        EXPECT_TRUE(TranscriptHas("> 20 01 21"));
        EXPECT_EQ(deck_->MalformedFrames(), 0u);
        EXPECT_EQ(host_->Call(dsCleanup), 0);
        host_.reset();
    }
}

// Status answers from what the deck library already knows: within a frame,
// also while the deck changes transport and the library measures the
// deck's frame timing (which used to hold status calls for up to 0.75 s,
// one in ten over a frame). A loaded test machine also delays calls that do
// nothing at all, so each status call is paired with one of those (the
// display name): status may be over a frame no more often than that, give
// or take one call in fifty, and never for as long as the library's hold.
TEST_F(DeckSerial, StatusReturnsWithinAFrameAroundTransportChanges)
{
    Wire();
    InitOnline();
    const double frame = 1000.0 / 29.97;
    size_t calls = 0, slowStatus = 0, slowControl = 0;
    double longestStatus = 0, longestControl = 0;
    auto poll = [&](int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            auto t0 = Clock::now();
            host_->Command(cmdStatus);
            const double status = MsSince(t0);
            t0 = Clock::now();
            host_->Command(cmdGetDeviceDisplayName);
            const double control = MsSince(t0);
            ++calls;
            slowStatus += status > frame ? 1 : 0;
            slowControl += control > frame ? 1 : 0;
            longestStatus = std::max(longestStatus, status);
            longestControl = std::max(longestControl, control);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    for (int16_t mode : {modePlay, modePause, modePlayRev, modePlay, modeStop}) {
        ASSERT_EQ(host_->NewMode(mode), 0);
        poll(500);
    }
    ASSERT_GT(calls, 40u);
    EXPECT_LE(slowStatus, slowControl + calls / 50)
        << "status over a frame " << slowStatus << " times, a call doing nothing " << slowControl << " times, of "
        << calls;
    EXPECT_LT(longestStatus, std::max(400.0, longestControl + 100.0));
    EXPECT_EQ(host_->Call(dsCleanup), 0);
}

TEST_F(DeckSerial, SrDeckIsRecognisedAndDriven)
{
    simdeck::Profile sr;
    sr.sr = true;
    sr.srOnly = true;
    Wire(sr);
    InitOnline();
    deck_->ClearTranscript();
    EXPECT_EQ(host_->NewMode(modePlay), 0);
    // Play goes out as SR variable play at 1000 thousandths of play speed.
    EXPECT_TRUE(WaitFor([&] { return deck_->Speed() == 65520; }));
    EXPECT_TRUE(TranscriptHas("> 30 04 19 12 01 E8 03 00 4B"));
    EXPECT_TRUE(WaitFor([&] { host_->Command(cmdStatus); return Mode() == modePlay; }));
    EXPECT_EQ(host_->NewMode(modeStop), 0);
    EXPECT_TRUE(WaitFor([&] { return deck_->State() == simdeck::Transport::Stop; }));
    EXPECT_TRUE(TranscriptHas("> 30 01 19 00 01"));  // SR stop
    EXPECT_EQ(host_->Call(dsCleanup), 0);
}

TEST_F(DeckSerial, MissingBoard)
{
    Wire();
    Load();
    ASSERT_EQ(host_->Call(dsInit), dmNoError);
    host_->Settings()[2] = 7;  // no such board
    EXPECT_EQ(host_->Call(dsRestart), dmNoError);  // the open chain stays
    host_->Call(dsQuiet);
    EXPECT_EQ(host_->Call(dsRestart), dmDeviceNotFound);
    EXPECT_EQ(host_->Command(cmdStatus), dmDeviceNotFound);
    EXPECT_EQ(host_->Call(dsCleanup), 0);
    EXPECT_EQ(host_->liveHandles, 0);
}

TEST_F(DeckSerial, SetupOkAndCancelThroughTheDialog)
{
    Wire();
    InitOnline();
    setenv("ZAV_DIALOG_SCRIPT", "select 5003 2; select 5005 0; click 5006; click 5008", 1);
    EXPECT_EQ(host_->Call(dsSetup), 0);
    EXPECT_EQ(host_->Settings()[5], 5u);
    EXPECT_EQ(host_->Settings()[6], 2u);
    EXPECT_EQ(host_->Settings()[4], 0u);
    EXPECT_EQ(host_->Command(cmdStatus), 0);  // the deck chain stays
    setenv("ZAV_DIALOG_SCRIPT", "select 5003 2; select 5005 0; click 5006; click 5007", 1);
    EXPECT_EQ(host_->Call(dsSetup), 0);
    EXPECT_EQ(host_->Settings()[5], 2u);
    EXPECT_EQ(host_->Settings()[6], 0u);
    EXPECT_EQ(host_->Settings()[4], 1u);
    EXPECT_EQ(host_->Settings()[0], 512u);
    EXPECT_TRUE(WaitFor([&] { host_->Command(cmdStatus); return Mode() == modeStop; }, 6000));
    // A block with a broken header shows the defaults.
    host_->Settings()[0] = 7;
    setenv("ZAV_DIALOG_SCRIPT", "click 5007", 1);
    EXPECT_EQ(host_->Call(dsSetup), 0);
    EXPECT_EQ(host_->Settings()[0], 512u);
    EXPECT_EQ(host_->Settings()[5], 5u);
    std::ifstream log(dir_ + "/dialog.log");
    std::string seen((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(seen.find("ZAV Device Control"), std::string::npos) << seen;
    EXPECT_EQ(host_->Call(dsCleanup), 0);
}

TEST_F(DeckSerial, HostWithoutTheErrorSuiteLeavesTheHolderEmpty)
{
    Wire();
    Load();
    host_->deniedSuites.insert("Premiere Error Suite");
    EXPECT_EQ(host_->Call(dsInit), dmNoError);
    EXPECT_EQ(host_->suitesAcquired, 1);
    EXPECT_EQ(host_->suitesReleased, 1);
    EXPECT_EQ(host_->Call(dsCleanup), dmNoError);
    EXPECT_EQ(host_->suitesReleased, 1);
    EXPECT_EQ(host_->liveHandles, 0);
}

} // namespace
