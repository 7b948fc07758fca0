// The locked 608 data queue.
#include "captions/CVRDCaption608DataQueue.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

// Checks the first-in, first-out order of the queue, its counters and the exact log text, then
// passes pairs between two threads. An entry holds two bytes and a flag that tells whether the
// pair carried data. The constructor's field number shows up in the log prefix.
TEST(DataQueue, PopOnEmpty)
{
    CVRDCaption608DataQueue queue(1);
    uint8_t b1 = 0, b2 = 0;
    bool got = true;
    EXPECT_FALSE(queue.Pop608Data(b1, b2, got));
    // The outputs are written even when nothing is popped: 0x80 is a zero byte with odd parity.
    EXPECT_EQ(0x80, b1);
    EXPECT_EQ(0x80, b2);
    EXPECT_FALSE(got);
    EXPECT_EQ(0, queue.GetPopCount());
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(DataQueue, PushPopAndStatistics)
{
    CVRDCaption608DataQueue queue(2);
    std::ostringstream log;
    queue.SetLogStream(&log);
    queue.SetLogMask(0x4000000);
    EXPECT_TRUE(queue.Push608Data(0x94, 0x2C, true));
    // An entry without data still takes a place in the queue and counts as a push.
    EXPECT_TRUE(queue.Push608Data(0, 0, false));
    EXPECT_EQ(2, queue.GetQueueDepth());
    uint8_t b1, b2;
    bool got;
    EXPECT_TRUE(queue.Pop608Data(b1, b2, got));
    EXPECT_EQ(0x94, b1);
    EXPECT_EQ(0x2C, b2);
    EXPECT_TRUE(got);
    EXPECT_TRUE(queue.Pop608Data(b1, b2, got));
    EXPECT_FALSE(got);
    EXPECT_EQ(2, queue.GetPushCount());
    EXPECT_EQ(2, queue.GetPopCount());
    EXPECT_EQ(2, queue.GetMaxQueueDepth());
    queue.Push608Data(1, 2, true);
    queue.Flush();
    EXPECT_TRUE(queue.IsEmpty());
    // Flush empties the queue but does not reset the push count.
    EXPECT_EQ(3, queue.GetPushCount());
    queue.Pop608Data(b1, b2, got);
    const std::string p = "## " + queue.GetName() + "[F2]:  ";
    EXPECT_EQ(p + "Push608Data:  byte1=0x94, byte2=0x2C, depth=1\n" + p + "Push608Data:  noData, depth=2\n" + p +
                  "Pop608Data:  byte1=0x94, byte2=0x2C, depth=1\n" + p + "Pop608Data:  noData, depth=0\n" + p +
                  "Push608Data:  byte1=0x01, byte2=0x02, depth=1\n" + p + "Flush:  depth=0\n" + p +
                  "Pop608Data:  queue empty\n",
              log.str());
}

TEST(DataQueue, UnknownFieldName)
{
    CVRDCaption608DataQueue queue(7);
    std::ostringstream log;
    queue.SetLogStream(&log);
    queue.SetLogMask(0x4000000);
    queue.Flush();
    EXPECT_EQ("## " + queue.GetName() + "[]:  Flush:  depth=0\n", log.str());
    EXPECT_EQ(0u, queue.GetName().find("Caption608DataQueue-"));
}

TEST(DataQueue, PushAndPopFromTwoThreads)
{
    CVRDCaption608DataQueue queue(1);
    const int count = 2000;
    std::thread producer([&] {
        // The number is split over both bytes, low byte first: 1000 (0x3E8) goes in as 0xE8, 0x03.
        for (int i = 0; i < count; ++i)
            queue.Push608Data(uint8_t(i), uint8_t(i >> 8), true);
    });
    int popped = 0, expected = 0;
    bool inOrder = true;
    while (popped < count)
    {
        uint8_t b1, b2;
        bool got;
        // A failed pop only means the producer is behind, so the loop yields and tries again.
        if (queue.Pop608Data(b1, b2, got))
        {
            inOrder = inOrder && (b1 | b2 << 8) == expected;
            ++expected;
            ++popped;
        }
        else
            std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(count, queue.GetPopCount());
}
