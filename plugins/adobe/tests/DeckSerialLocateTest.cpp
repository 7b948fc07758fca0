// Locate and the print seek against a deck that never arrives, and a locate
// whose pre-roll reaches before the start of the tape: the plug-in clamps the
// target, compares positions signed and gives up after its time limit, so the
// host's thread is never held for ever. Run in-process with short limits.
#include "media/devices/tests/DeckCable.h"

#include "base/system/ZAVDebug.h"
#include "deckcontrol/CExt422.h"
#include "plugins/adobe/deckserial/DeckSerial.h"

#include <chrono>
#include <cstdlib>

namespace {

int gLive = 0;
int gAbortCalls = 0;

struct Block {
    char* data;
    int64_t size;
};

DeviceHandleMem NewHandle(int64_t size)
{
    auto* b = new Block{static_cast<char*>(std::calloc(1, size_t(size))), size};
    ++gLive;
    return &b->data;
}

int64_t HandleSize(DeviceHandleMem h)
{
    return reinterpret_cast<Block*>(h)->size;
}

void DisposeHandle(DeviceHandleMem h)
{
    auto* b = reinterpret_cast<Block*>(h);
    std::free(b->data);
    delete b;
    --gLive;
}

int32_t NeverAbort()
{
    ++gAbortCalls;
    return 0;
}

class DeckSerialLocate : public devtest::Boards {
protected:
    void SetUp() override {
        devtest::Boards::SetUp();
        CExt422::SetPluginBuild(true);
        saved_ = deckserial::Times();
        deckserial::Times().locateLimitMs = 700;
        deckserial::Times().seekPollMs = 20;
        board_ = Board(0);
        ASSERT_NE(board_, nullptr);
        memory_.newHandle = &NewHandle;
        memory_.getHandleSize = &HandleSize;
        memory_.disposeHandle = &DisposeHandle;
        DevicePut<void*>(&suites_, offsetof(DeviceHostSuites, memoryFuncs), &memory_);
        record_ = static_cast<DeviceRec*>(std::calloc(1, sizeof(DeviceRec)));
        DEVICE_PUT(record_, suites, static_cast<void*>(&suites_));
        DEVICE_PUT(record_, abortCheck, DeviceAbortProc(&NeverAbort));
    }
    void TearDown() override {
        deckserial::xDevice(dsCleanup, &record_);
        EXPECT_EQ(gLive, 0);
        std::free(record_);
        cable_.reset();
        deck_.reset();
        board_.reset();
        deckserial::Times() = saved_;
        CExt422::SetPluginBuild(false);
        devtest::Boards::TearDown();
    }
    void Start(const simdeck::Profile& profile) {
        deck_.reset(new simdeck::SimDeck(profile));
        cable_.reset(new devtest::Cable(*board_, *deck_));
        ASSERT_EQ(deckserial::xDevice(dsInit, &record_), 0);
    }
    int16_t Command(int16_t command) {
        DEVICE_PUT(record_, command, command);
        return int16_t(deckserial::xDevice(dsExecute, &record_));
    }
    deckserial::Timing saved_;
    std::unique_ptr<ZAVSimBoard> board_;
    std::unique_ptr<simdeck::SimDeck> deck_;
    std::unique_ptr<devtest::Cable> cable_;
    DeviceMemoryFuncs memory_{};
    DeviceHostSuites suites_{};
    DeviceRec* record_ = nullptr;
};

TEST_F(DeckSerialLocate, ADeckThatNeverArrivesEndsTheLocateWithAFailure)
{
    simdeck::Profile slow;
    slow.cueSettleMs = 600000;  // the cue never settles within the test
    Start(slow);
    deck_->SetPosition(100);
    DEVICE_PUT(record_, timecode, int32_t(5000));
    DEVICE_PUT(record_, preroll, int16_t(30));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Command(cmdLocate), dmDeviceNotFound);
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(700));
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_GT(gAbortCalls, 0);
}

TEST_F(DeckSerialLocate, APrerollBeforeTheTapeStartCuesToFrameZero)
{
    Start(simdeck::Profile());
    deck_->SetPosition(4000);
    // Wait until the deck's position is known (a cue to where the deck
    // already stands only halts it).
    for (int i = 0; i < 200 && DEVICE_GET(record_, timecode) != 4000; ++i) {
        Command(cmdStatus);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(DEVICE_GET(record_, timecode), 4000);
    deck_->ClearTranscript();
    DEVICE_PUT(record_, timecode, int32_t(10));
    DEVICE_PUT(record_, preroll, int16_t(150));
    // 10 - 150 as an unsigned position would be a target four billion frames
    // away that the rolling check never reaches.
    EXPECT_EQ(Command(cmdLocate), 0);
    bool cuedToZero = false;
    for (const std::string& l : deck_->Transcript())
        cuedToZero = cuedToZero || l.compare(0, 19, "> 24 31 00 00 00 00") == 0;
    EXPECT_TRUE(cuedToZero);
}

TEST_F(DeckSerialLocate, APrintSeekThatNeverArrivesIsCancelled)
{
    simdeck::Profile slow;
    slow.cueSettleMs = 600000;
    Start(slow);
    deck_->SetPosition(100);
    EXPECT_EQ(Command(cmdInsertEdit), 0);
    DEVICE_PUT(record_, mode, int16_t(modeInsertEdit));
    DEVICE_PUT(record_, timecode, int32_t(5000));
    DEVICE_PUT(record_, xtimecode, int32_t(100));
    DEVICE_PUT(record_, preroll, int16_t(30));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(deckserial::PrintProc(&record_, setupWaitProc), dmUserAborted);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    EXPECT_EQ(deckserial::State().editState, deckserial::InsertEditStateCancelled);
    // The next insert-edit command returns the state to its start.
    EXPECT_EQ(Command(cmdInsertEdit), dmExportToTapeFinished);
    EXPECT_EQ(deckserial::State().editState, deckserial::InsertEditStateInitial);
}

TEST_F(DeckSerialLocate, RestartsOpenTheDebugClientOnce)
{
    if (deckserial::State().debugOpen || ZAVDebug::GroupWords())
        GTEST_SKIP() << "the process opened the debug ring before";
    Start(simdeck::Profile());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(deckserial::xDevice(dsRestart, &record_), 0);
    EXPECT_NE(ZAVDebug::GroupWords(), nullptr);
    // One client: giving it back once unmaps the ring.
    ZAVDebug::Close();
    EXPECT_EQ(ZAVDebug::GroupWords(), nullptr);
    deckserial::State().debugOpen = false;
}

} // namespace
