// Frame ring: selection by age, owner/ready bookkeeping, stale slots, and a
// three-stage hand-over under threads that must keep order and lose nothing.
#include "ingestdesk/engines/FrameRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// Fills a slot with sequence number seq and hands it to mask's consumers.
RynDataFrame* Put(FrameRing& r, int64_t seq, int32_t readyBits, bool overwrite = false)
{
    RynDataFrame* f = r.acquireFree(1, overwrite);
    if (f) {
        f->SetValue1(seq);
        r.release(f, 1, readyBits, true);
    }
    return f;
}
}  // namespace

TEST(FrameRing, FramesCarryThreeItems)
{
    FrameRing r(4);
    ASSERT_EQ(r.count(), 4u);
    EXPECT_EQ(r.frameAt(4), nullptr);
    RynDataFrame* f = r.frameAt(0);
    EXPECT_NE(f->FindItem("RynDataVideoImage", 0), nullptr);
    EXPECT_NE(f->FindItem("RynDataBlip", 0), nullptr);
    EXPECT_NE(f->FindItem("RynDataAncillary", 0), nullptr);
}

TEST(FrameRing, TakeOldestFollowsSequenceNotSlot)
{
    FrameRing r(4);
    // Slots filled in order 0..3 but numbered out of slot order.
    for (int64_t seq : {7, 3, 9, 5})
        ASSERT_NE(Put(r, seq, 1), nullptr);
    EXPECT_EQ(r.acquireFree(1, false), nullptr);   // all ready for mask 1
    std::vector<int64_t> got;
    while (RynDataFrame* f = r.takeOldest(1)) {
        got.push_back(f->GetValue64());
        r.release(f, 1, 1, false);
    }
    EXPECT_EQ(got, (std::vector<int64_t>{3, 5, 7, 9}));
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(r.ownersOf(i), 0);
        EXPECT_EQ(r.readyOf(i), 0);
    }
}

TEST(FrameRing, AcquireOverwritesOldestUnheld)
{
    FrameRing r(3);
    Put(r, 1, 1);
    Put(r, 2, 1);
    Put(r, 3, 1);
    RynDataFrame* held = r.takeOldest(2 | 1);   // seq 1 held: cannot be overwritten
    ASSERT_EQ(held->GetValue64(), 1);
    EXPECT_EQ(r.acquireFree(1, false), nullptr);
    RynDataFrame* f = r.acquireFree(1, true);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetValue64(), 2);
    EXPECT_EQ(r.readyOf(1), 0);
}

TEST(FrameRing, ReleaseOnlyByHolderAndStaleEmpties)
{
    FrameRing r(2);
    Put(r, 1, 3);
    RynDataFrame* f = r.takeOldest(1);
    r.release(f, 2, 3, false);   // not held by 2: nothing
    EXPECT_EQ(r.readyOf(0), 3);
    EXPECT_EQ(r.ownersOf(0), 1);
    r.invalidate();
    EXPECT_TRUE(r.staleOf(0));
    EXPECT_EQ(r.readyOf(0), 0);
    r.release(f, 1, 1, true);    // stale: emptied although asked to set
    EXPECT_FALSE(r.staleOf(0));
    EXPECT_EQ(r.readyOf(0), 0);
    EXPECT_EQ(r.ownersOf(0), 0);
}

TEST(FrameRing, TakeSkippingClearsOlderOnes)
{
    FrameRing r(5);
    for (int64_t seq = 1; seq <= 4; ++seq)
        Put(r, seq, 3);
    RynDataFrame* f = r.takeSkipping(2, 2);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetValue64(), 3);
    EXPECT_EQ(r.readyOf(0), 1);   // bit 2 of seq 1 and 2 cleared, bit 1 kept
    EXPECT_EQ(r.readyOf(1), 1);
    r.release(f, 2, 2, false);
    // Skipping more than there are keeps the newest.
    f = r.takeSkipping(2, 50);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetValue64(), 4);
}

TEST(FrameRing, FlushAndScreenSelection)
{
    FrameRing r(5);
    for (int64_t seq = 10; seq <= 14; ++seq)
        Put(r, seq, 1);
    RynDataFrame* held = r.takeOldest(2);   // nothing ready for 2
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(r.takeAtOrBelow(1, 9), nullptr);      // every frame is newer
    RynDataFrame* f = r.takeAtOrBelow(1, 12);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetValue64(), 12);
    EXPECT_EQ(r.takeAtOrBelow(1, 100)->GetValue64(), 14);   // newest below
    r.emptyUpTo(f);   // 10, 11, 12 emptied; 13 stays, 14 is held
    EXPECT_EQ(r.readyOf(0) | r.readyOf(1) | r.readyOf(2), 0);
    EXPECT_EQ(r.readyOf(3), 1);
    EXPECT_EQ(r.ownersOf(4), 1);
    r.flushOthers(r.frameAt(4), 1);
    EXPECT_EQ(r.readyOf(3), 0);
    EXPECT_EQ(r.readyOf(4), 1);   // own slot kept
}

// What the playback engine's start waits for: frames ready for the transfer
// (bit 1) that it does not hold yet; frames only the preview waits for, held
// ones and invalidated ones do not count.
TEST(FrameRing, ReadyCountCountsReadyUnheldSlots)
{
    FrameRing r(6);
    EXPECT_EQ(r.readyCount(1), 0u);
    Put(r, 1, 1);
    Put(r, 2, 1);
    Put(r, 3, 3);
    Put(r, 4, 2);
    EXPECT_EQ(r.readyCount(1), 3u);
    EXPECT_EQ(r.readyCount(2), 2u);
    RynDataFrame* f = r.takeOldest(1);   // held by the transfer
    EXPECT_EQ(r.readyCount(1), 2u);
    r.release(f, 1, 1, false);           // handed over
    EXPECT_EQ(r.readyCount(1), 2u);
    r.invalidate();
    EXPECT_EQ(r.readyCount(1), 0u);
    EXPECT_EQ(r.readyCount(2), 0u);
}

// A producer, a consumer with two readers (bits 1 and 2) and shared masks:
// every frame arrives once per reader, in order, under real threads.
TEST(FrameRing, ThreadedHandOverKeepsOrder)
{
    FrameRing in(10), out(10);
    const int64_t total = 3000;
    std::atomic<bool> fail{false};
    std::thread producer([&] {
        for (int64_t seq = 0; seq < total;) {
            if (RynDataFrame* f = in.acquireFree(1, false)) {
                f->SetValue1(seq++);
                in.release(f, 1, 1, true);
            } else {
                std::this_thread::yield();
            }
        }
    });
    std::thread modify([&] {
        for (int64_t n = 0; n < total;) {
            RynDataFrame* src = in.takeOldest(1);
            if (!src) {
                std::this_thread::yield();
                continue;
            }
            RynDataFrame* dst = out.acquireFree(3, false);
            if (!dst) {
                in.release(src, 1, 1, true);
                std::this_thread::yield();
                continue;
            }
            dst->Swap(src);
            out.release(dst, 3, 3, true);
            in.release(src, 1, 1, false);
            ++n;
        }
    });
    auto reader = [&](int32_t bit) {
        int64_t expect = 0;
        while (expect < total) {
            RynDataFrame* f = out.takeOldest(bit);
            if (!f) {
                std::this_thread::yield();
                continue;
            }
            if (f->GetValue64() != expect)
                fail = true;
            ++expect;
            out.release(f, bit, bit, false);
        }
    };
    std::thread t1(reader, 1), t2(reader, 2);
    producer.join();
    modify.join();
    t1.join();
    t2.join();
    EXPECT_FALSE(fail.load());
}
