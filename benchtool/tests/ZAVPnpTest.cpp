// ZAVPnp over the named add and remove events: a removal is reported at once,
// an addition one second later, the simulated board's tool drives it from
// another process, and after Uninstall no callback fires.
#include "BenchTestSupport.h"

#include "base/system/ZAVPnp.h"
#include "base/system/ZAVPnpImpl.h"

#include "base/system/ZAVEvent.h"
#include "sdk/tests/SimBoardFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Collects what the callback reports while the test thread looks on. The mutex guards events;
// inCallback is atomic so that a test can check for a running callback without taking the lock.
struct Calls {
    std::mutex mutex;
    std::vector<std::pair<int, Clock::time_point>> events;
    std::atomic<int> inCallback{0};
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int(events.size());
    }
};

// The refcon given to Install must point to a Calls that outlives the installation. The event is
// stored before inCallback drops, so once a call is no longer counted as running, its entry is
// already in the list.
void record(int event, void *refcon)
{
    auto *calls = static_cast<Calls *>(refcon);
    ++calls->inCallback;
    // Holds inCallback above zero for at least 20 ms, long enough for a 5 ms poll to catch it. The
    // recorded time therefore lies about 20 ms after the call began.
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a callback that takes a moment
    {
        std::lock_guard<std::mutex> lock(calls->mutex);
        calls->events.emplace_back(event, Clock::now());
    }
    --calls->inCallback;
}

// Polls every 5 ms and tests the condition before the deadline, so a condition that already holds
// succeeds even with a timeout of 0.
bool waitFor(const std::function<bool()> &done, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Opens the event by name through an object of its own; the name is the only link to the ZAVPnp
// under test.
void signalEvent(const char *name)
{
    ZAVEvent event(false, name);
    event.Signal();
}

class ZAVPnpTest : public sdktest::SimBoards
{
};

} // namespace

TEST_F(ZAVPnpTest, RemovalAtOnceAdditionAfterOneSecond)
{
    // Declared before pnp and so destroyed after it, which keeps the refcon valid while pnp is
    // being torn down.
    Calls calls;
    ZAVPnp pnp;
    EXPECT_EQ(pnp.Install(&record, &calls, 1), 2);
    EXPECT_EQ(pnp.GetPnpCallback(), &record);
    EXPECT_EQ(pnp.GetRefCon(), &calls);
    EXPECT_EQ(pnp.GetFlags(), 1u);

    // Taken before the signal, so the measured time can't come out shorter than the real delay.
    auto start = Clock::now();
    signalEvent(ZAVPnpImpl::kRemoveEventName);
    ASSERT_TRUE(waitFor([&] { return calls.count() == 1; }, 3000));
    // Code 1 is a removal and 0 an addition. Reading events without the mutex relies on no other
    // signal being pending that could make record append.
    EXPECT_EQ(calls.events[0].first, 1);
    // 900 ms leaves room for a slow machine and the callback's own sleep, yet stays below the
    // one-second delay of an addition.
    EXPECT_LT(calls.events[0].second - start, std::chrono::milliseconds(900));

    start = Clock::now();
    signalEvent(ZAVPnpImpl::kAddEventName);
    ASSERT_TRUE(waitFor([&] { return calls.count() == 2; }, 5000));
    EXPECT_EQ(calls.events[1].first, 0);
    EXPECT_GE(calls.events[1].second - start, std::chrono::milliseconds(1000));

    EXPECT_EQ(pnp.Uninstall(), 2);
    EXPECT_EQ(pnp.GetPnpCallback(), nullptr);
    EXPECT_EQ(pnp.GetRefCon(), nullptr);
    EXPECT_EQ(pnp.GetFlags(), 0u);
}

TEST_F(ZAVPnpTest, SignalsInQuickSuccessionAreReportedOnce)
{
    Calls calls;
    ZAVPnp pnp;
    pnp.Install(&record, &calls, 0);
    signalEvent(ZAVPnpImpl::kAddEventName);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the waiter is in its one-second delay
    signalEvent(ZAVPnpImpl::kAddEventName);
    signalEvent(ZAVPnpImpl::kAddEventName);
    // The first report is due about one second after the first signal and the next about a second
    // later, so each wait allows more than twice that.
    ASSERT_TRUE(waitFor([&] { return calls.count() >= 1; }, 5000));
    // The two later signals left the auto-reset event signalled once: one more report.
    waitFor([&] { return calls.count() >= 2; }, 2500);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A count of 1 would mean that signals arriving during the delay were lost, 3 that each had
    // been queued separately.
    EXPECT_EQ(calls.count(), 2);
}

TEST_F(ZAVPnpTest, NoCallbackAfterUninstallReturns)
{
    Calls calls;
    ZAVPnp pnp;
    for (int round = 0; round < 3; ++round) {
        pnp.Install(&record, &calls, 0);
        // A removal whose callback is running, and an addition in its delay.
        signalEvent(ZAVPnpImpl::kAddEventName);
        signalEvent(ZAVPnpImpl::kRemoveEventName);
        waitFor([&] { return calls.inCallback.load() > 0 || calls.count() > 0; }, 2000);
        const auto start = Clock::now();
        pnp.Uninstall();
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900)); // does not sit out the add delay
        // Uninstall must have waited for a running callback to finish, not merely prevented new
        // ones.
        EXPECT_EQ(calls.inCallback.load(), 0);
        const int after = calls.count();
        signalEvent(ZAVPnpImpl::kAddEventName);
        signalEvent(ZAVPnpImpl::kRemoveEventName);
        // Longer than the one-second add delay plus the 20 ms callback, so a late report would be
        // counted before the check.
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        EXPECT_EQ(calls.count(), after);
        // Leave the events unsignalled for the next round.
        ZAVEvent(false, ZAVPnpImpl::kAddEventName).Clear();
        ZAVEvent(false, ZAVPnpImpl::kRemoveEventName).Clear();
    }
    // Install again after Uninstall works.
    pnp.Install(&record, &calls, 0);
    // The same Calls has served all rounds, so the check is made relative to the count so far.
    const int before = calls.count();
    signalEvent(ZAVPnpImpl::kRemoveEventName);
    EXPECT_TRUE(waitFor([&] { return calls.count() == before + 1; }, 3000));
}

TEST_F(ZAVPnpTest, TheBoardToolSignalsArrivalAndRemovalFromAnotherProcess)
{
    const std::string tool = std::string(ZAV_BINARY_DIR) + "/simboard/simboardctl";
    if (access(tool.c_str(), X_OK) != 0)
        GTEST_SKIP() << "simboardctl not built";
    Calls calls;
    ZAVPnp pnp;
    pnp.Install(&record, &calls, 0);
    // Starts at a failing value, so a status that is never filled in can't pass for success.
    int status = -1;
    zavtest::RunShell("'" + tool + "' remove 0 >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(waitFor([&] { return calls.count() == 1; }, 3000));
    EXPECT_EQ(calls.events[0].first, 1);
    zavtest::RunShell("'" + tool + "' signal add", &status);
    ASSERT_TRUE(waitFor([&] { return calls.count() == 2; }, 5000));
    EXPECT_EQ(calls.events[1].first, 0);
}
