// The deck-status poller on its own thread: status every fourth turn (none
// while a capture runs), offsets only while the deck is online, and a stop
// requested before the loop starts.
#include "ingestdesk/engines/state/UvoDeckStatus.h"

#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "deck-status-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
}

// Runs a poller on its own thread as the viewer wires it, for a while.
struct Polling {
    std::mutex lock;
    std::vector<int> statuses;
    std::vector<int64_t> offsets;
    std::atomic<bool> finished{false};

    void run(UvoViewerState* state, int ms, bool stopFirst = false) {
        QThread thread;
        UvoDeckStatus poller(state);
        poller.moveToThread(&thread);
        QObject::connect(&poller, &UvoDeckStatus::started, &poller, &UvoDeckStatus::doWork);
        QObject::connect(&poller, &UvoDeckStatus::finished, &thread, &QThread::quit, Qt::DirectConnection);
        QObject::connect(&poller, &UvoDeckStatus::finished, [this] { finished = true; });
        QObject::connect(&poller, &UvoDeckStatus::statusUpdated, [this](QString, int status) {
            std::lock_guard<std::mutex> hold(lock);
            statuses.push_back(status);
        });
        QObject::connect(&poller, &UvoDeckStatus::offsetUpdated, [this](int64_t offset) {
            std::lock_guard<std::mutex> hold(lock);
            offsets.push_back(offset);
        });
        thread.start();
        if (stopFirst)
            poller.requestStop();
        else
            poller.start();
        if (stopFirst)
            QMetaObject::invokeMethod(&poller, "doWork", Qt::QueuedConnection);
        QThread::msleep(ms);
        poller.requestStop();
        EXPECT_TRUE(thread.wait(2000));
    }
};

}  // namespace

TEST(UvoDeckStatus, WithoutADeckReportsOfflineEveryFourthTurn)
{
    EnsureApp();
    UvoViewerState state(nullptr);
    Polling polling;
    polling.run(&state, 700);
    EXPECT_TRUE(polling.finished);
    // Turns of at least 50 ms: status at 0, 200, 400, 600 ms at most.
    EXPECT_GE(polling.statuses.size(), 2u);
    EXPECT_LE(polling.statuses.size(), 4u);
    for (int s : polling.statuses)
        EXPECT_EQ(s, 3);
    EXPECT_TRUE(polling.offsets.empty());
}

TEST(UvoDeckStatus, CaptureStopsStatusButNotOffsets)
{
    EnsureApp();
    UvoViewerState state(nullptr);
    state.vtrOnline = 1;
    UvoDataSingleton::setCapturing(true);
    Polling polling;
    polling.run(&state, 300);
    UvoDataSingleton::setCapturing(false);
    EXPECT_TRUE(polling.statuses.empty());
    ASSERT_FALSE(polling.offsets.empty());
    // No position was ever read: the offset stays -1.
    for (int64_t o : polling.offsets)
        EXPECT_EQ(o, -1);
}

TEST(UvoDeckStatus, StopBeforeTheLoopEndsAtOnce)
{
    EnsureApp();
    UvoViewerState state(nullptr);
    Polling polling;
    polling.run(&state, 100, true);
    EXPECT_TRUE(polling.finished);
    EXPECT_TRUE(polling.statuses.empty());
}
