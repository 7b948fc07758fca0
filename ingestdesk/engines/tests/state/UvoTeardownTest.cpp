// The list of work the end of the process finishes: newest first, each entry
// once, an entry gone with its owner is not run, and an owner going while
// its entry runs on another thread waits for it.
#include "ingestdesk/engines/state/UvoTeardown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

TEST(UvoTeardown, EntriesRunNewestFirstAndOnce)
{
    std::string ran;
    auto a = std::make_unique<UvoTeardown::Entry>([&ran] { ran += "a"; });
    auto b = std::make_unique<UvoTeardown::Entry>([&ran] { ran += "b"; });
    auto c = std::make_unique<UvoTeardown::Entry>([&ran] { ran += "c"; });
    b.reset();
    EXPECT_TRUE(UvoTeardown::pending());
    UvoTeardown::finishAll();
    EXPECT_EQ(ran, "ca");
    EXPECT_FALSE(UvoTeardown::pending());
    UvoTeardown::finishAll();
    EXPECT_EQ(ran, "ca");
    a.reset();
    c.reset();
    EXPECT_FALSE(UvoTeardown::pending());
}

TEST(UvoTeardown, AnOwnerGoingWhileItsEntryRunsWaitsForIt)
{
    std::atomic<bool> running{false}, done{false};
    auto entry = std::make_unique<UvoTeardown::Entry>([&] {
        running = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        done = true;
    });
    std::thread finisher([] { UvoTeardown::finishAll(); });
    while (!running)
        std::this_thread::yield();
    entry.reset();
    EXPECT_TRUE(done.load());
    finisher.join();
}
