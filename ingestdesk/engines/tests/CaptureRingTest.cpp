// The capture ring's slot states: free, held, ready; takes by sequence
// number; the strictly in-order take that waits for a held predecessor;
// and a hand-over between threads that keeps capture order.
#include "ingestdesk/engines/CaptureRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(CaptureRing, FramesComeWithTheirItemsAndStartFree)
{
    CaptureRing ring(3);
    ASSERT_EQ(ring.count(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(ring.stateOf(i), CaptureRing::kFree);
        RynDataFrame* f = ring.frameAt(i);
        EXPECT_NE(f->FindItem("RynDataVideoImage", 0), nullptr);
        EXPECT_NE(f->FindItem("RynDataBlip", 0), nullptr);
        EXPECT_NE(f->FindItem("RynDataAncillary", 0), nullptr);
    }
    EXPECT_EQ(ring.frameAt(3), nullptr);
}

TEST(CaptureRing, TakesFollowStateAndSequence)
{
    CaptureRing ring(3);
    RynDataFrame* a = ring.acquireFree();
    RynDataFrame* b = ring.acquireFree();
    RynDataFrame* c = ring.acquireFree();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(ring.acquireFree(), nullptr);
    EXPECT_EQ(ring.takeReady(), nullptr);
    // Sequence numbers, not keys: the frames come out in this order.
    a->SetValue4(7);
    b->SetValue4(5);
    c->SetValue4(6);
    ring.markReady(a);
    ring.markReady(b);
    EXPECT_EQ(ring.countReady(), 2u);
    // c (6) is held: the in-order take waits for it even though 5 is ready.
    ring.setSequence(c, 6);
    EXPECT_EQ(ring.takeReadyInOrder(), b);
    ring.free(b);
    EXPECT_EQ(ring.takeReadyInOrder(), nullptr);
    ring.markReady(c);
    EXPECT_EQ(ring.takeReady(), c);
    EXPECT_EQ(ring.takeReady(), a);
    EXPECT_EQ(ring.countReady(), 0u);
    ring.markReady(ring.acquireFree());   // the free slot b, sequence 5 still on it
    ring.setAll(CaptureRing::kFree);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(ring.stateOf(i), CaptureRing::kFree);
    // markReady and free of a frame of another ring change nothing here.
    CaptureRing other(1);
    RynDataFrame* foreign = other.acquireFree();
    ring.markReady(foreign);
    EXPECT_EQ(ring.countReady(), 0u);
}

TEST(CaptureRing, ThreadsHandOverInCaptureOrder)
{
    CaptureRing first(10), second(8);
    constexpr int kFrames = 2000;
    std::vector<int64_t> seen;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int64_t n = 0; n < kFrames;) {
            if (RynDataFrame* f = first.acquireFree()) {
                f->SetValue4(n++);
                first.markReady(f);
            } else {
                std::this_thread::yield();
            }
        }
    });
    std::thread middle([&] {
        for (int moved = 0; moved < kFrames;) {
            RynDataFrame* in = first.takeReady();
            if (!in) {
                std::this_thread::yield();
                continue;
            }
            RynDataFrame* out = second.acquireFree();
            if (!out) {
                first.markReady(in);
                std::this_thread::yield();
                continue;
            }
            second.setSequence(out, in->GetValue4());
            out->Swap(in);
            first.free(in);
            second.markReady(out);
            ++moved;
        }
    });
    std::thread consumer([&] {
        while (static_cast<int>(seen.size()) < kFrames) {
            if (RynDataFrame* f = second.takeReadyInOrder()) {
                seen.push_back(f->GetValue4());
                second.free(f);
            } else {
                std::this_thread::yield();
            }
        }
        done = true;
    });
    producer.join();
    middle.join();
    consumer.join();
    ASSERT_EQ(seen.size(), size_t(kFrames));
    for (int i = 0; i < kFrames; ++i)
        ASSERT_EQ(seen[size_t(i)], i);
}

}  // namespace
