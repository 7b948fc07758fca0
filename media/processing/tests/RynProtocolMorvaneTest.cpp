// Serial callbacks of the deck protocols over a scripted serial module at
// link 1: attach, counts read and written, failures, purge's read limits,
// a link cleared while transfers run, and a port reopen racing a Read.
#include "media/processing/RynProtocolMorvane.h"

#include "deckcontrol/CExt.h"
#include "media/core/RynDataBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The library's callback types take these functions as they are.
const hbwAttachCallback kAttach = &RynProtocolMorvane::SerialAttach;
const hbwReleaseCallback kDetach = &RynProtocolMorvane::SerialDetach;
const hbwPurgeCallback kPurge = &RynProtocolMorvane::SerialPurgeCallback;
const hbwReadCallback kRead = &RynProtocolMorvane::SerialReadCallback;
const hbwWriteCallback kWrite = &RynProtocolMorvane::SerialWriteCallback;

// A serial module that answers with a fixed result and moves a fixed count.
class ScriptedPort : public RynLib {
public:
    int Read(RynData* data) override { return Move(data, false); }
    int Write(RynData* data) override { return Move(data, true); }

    int answer = 0;
    int64_t moves = 0;
    std::atomic<int> reads{0}, writes{0};
    std::vector<uint8_t> written;

private:
    int Move(RynData* data, bool writing)
    {
        auto* buffer = dynamic_cast<RynDataBuffer*>(data);
        if (!buffer)
            return 3;
        (writing ? writes : reads).fetch_add(1);
        const int64_t n = std::min(moves, buffer->GetSize());
        if (writing)
            written.assign(buffer->GetData(), buffer->GetData() + n);
        else
            std::memset(buffer->GetData(), 0x5A, static_cast<size_t>(n));
        buffer->SetType64(RynDataBuffer::kTransferred, moves);
        return answer;
    }
};

// A protocol module whose lock a test can hold the way Read does, and that
// tells when something looks link 1 up.
class HeldProtocol : public RynProtocolMorvane {
public:
    void Hold() { m_lock.Lock(); }
    void Release() { m_lock.Unlock(); }
    RynLib* GetLib(unsigned index) override
    {
        if (index == 1 && watching.load())
            lookingUp.store(true);
        return RynProtocolMorvane::GetLib(index);
    }
    std::atomic<bool> watching{false}, lookingUp{false};
};

bool WaitFor(const std::atomic<bool>& flag, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!flag.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag.load();
}

} // namespace

TEST(RynProtocolMorvane, AttachTakesLinkOneAndDetachChangesNothing) {
    RynProtocolMorvane protocol;
    EXPECT_EQ(kDetach(&protocol), 1);
    EXPECT_EQ(kAttach(&protocol), 0);
    EXPECT_EQ(protocol.GetSerialLink(), nullptr);
    ScriptedPort port;
    ASSERT_EQ(protocol.AttachLib(&port, 1), 0);
    EXPECT_EQ(kAttach(&protocol), 1);
    EXPECT_EQ(protocol.GetSerialLink(), &port);
    EXPECT_EQ(kDetach(&protocol), 1);
    EXPECT_EQ(protocol.GetSerialLink(), &port);
    EXPECT_STREQ(protocol.TypeName(), "RynProtocolMorvane");
}

TEST(RynProtocolMorvane, ReadReportsTheCountMoved) {
    RynProtocolMorvane protocol;
    ScriptedPort port;
    protocol.AttachLib(&port, 1);
    ASSERT_EQ(kAttach(&protocol), 1);
    port.moves = 4;
    uint8_t bytes[10] = {};
    uint32_t got = 99;
    EXPECT_EQ(kRead(&protocol, bytes, 10, &got), 1);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(bytes[3], 0x5A);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(kRead(&protocol, bytes, 10, nullptr), 1);
    port.answer = 5;
    got = 99;
    EXPECT_EQ(kRead(&protocol, bytes, 10, &got), 0);
    EXPECT_EQ(got, 0u);
    // A link that claims more than was asked is held to the count asked.
    port.answer = 0;
    port.moves = 50;
    EXPECT_EQ(kRead(&protocol, bytes, 10, &got), 1);
    EXPECT_EQ(got, 10u);
}

TEST(RynProtocolMorvane, WriteReportsTheCountWrittenNotTheCountAsked) {
    RynProtocolMorvane protocol;
    ScriptedPort port;
    protocol.AttachLib(&port, 1);
    ASSERT_EQ(kAttach(&protocol), 1);
    port.moves = 6;
    const uint8_t command[10] = {0x20, 0x01, 0x21, 3, 4, 5, 6, 7, 8, 9};
    uint32_t sent = 99;
    EXPECT_EQ(kWrite(&protocol, command, 10, &sent), 1);
    EXPECT_EQ(sent, 6u);
    EXPECT_EQ(port.written, std::vector<uint8_t>(command, command + 6));
    port.answer = 1;
    EXPECT_EQ(kWrite(&protocol, command, 10, &sent), 0);
    EXPECT_EQ(sent, 0u);
    EXPECT_EQ(kWrite(&protocol, command, 10, nullptr), 0);
}

TEST(RynProtocolMorvane, PurgeReadsAtMostThreeTimes) {
    struct Case {
        int answer;
        int64_t moves;
        int reads;
    } cases[] = {{0, 3, 3}, {0, 0, 1}, {7, 3, 1}, {0, 1, 3}};
    for (const Case& c : cases) {
        RynProtocolMorvane protocol;
        ScriptedPort port;
        port.answer = c.answer;
        port.moves = c.moves;
        protocol.AttachLib(&port, 1);
        ASSERT_EQ(kAttach(&protocol), 1);
        EXPECT_EQ(kPurge(&protocol, 1, 1), 0);
        EXPECT_EQ(port.reads.load(), c.reads) << c.answer << " " << c.moves;
    }
}

TEST(RynProtocolMorvane, WithoutALinkNothingIsReadOrWritten) {
    RynProtocolMorvane protocol;
    ScriptedPort port;
    port.moves = 3;
    protocol.AttachLib(&port, 1);
    ASSERT_EQ(kAttach(&protocol), 1);
    protocol.SetSerialLink(nullptr);   // as Close leaves it
    uint8_t bytes[4];
    uint32_t count = 99;
    EXPECT_EQ(kRead(&protocol, bytes, 4, &count), 0);
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_EQ(kWrite(&protocol, bytes, 4, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(kPurge(&protocol, 1, 1), 0);
    EXPECT_EQ(port.reads.load(), 0);
    EXPECT_EQ(port.writes.load(), 0);
    EXPECT_EQ(kAttach(nullptr), 0);
    EXPECT_EQ(kRead(nullptr, bytes, 4, &count), 0);
}

TEST(RynProtocolMorvane, LinkClearedWhileTransfersRun) {
    RynProtocolMorvane protocol;
    ScriptedPort port;
    port.moves = 2;
    protocol.AttachLib(&port, 1);
    ASSERT_EQ(kAttach(&protocol), 1);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        uint8_t bytes[4];
        while (!stop.load()) {
            uint32_t count = 99;
            const int32_t answer = kRead(&protocol, bytes, 4, &count);
            if (!((answer == 1 && count == 2) || (answer == 0 && count == 0)))
                bad.fetch_add(1);
        }
    });
    for (int i = 0; i < 2000; ++i) protocol.SetSerialLink(i % 2 ? &port : nullptr);
    stop.store(true);
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}

// The library reopens its port (attach) under its port lock while a thread
// inside Read holds the module lock and then asks the library for that port
// lock. The reader takes the module lock first, waits until the reopen is
// either done or looking link 1 up (the reopen then holds the port lock),
// then sends a command. A deadlock ends the test process with a failure
// after a few seconds instead of hanging it.
TEST(RynProtocolMorvane, PortReopenWhileReadHoldsTheModule) {
    HeldProtocol protocol;
    ScriptedPort port;
    port.answer = 3;
    ASSERT_EQ(protocol.AttachLib(&port, 1), 0);
    ASSERT_EQ(protocol.Open(), 0);
    ASSERT_EQ(protocol.GetSerialLink(), &port);
    protocol.watching.store(true);
    std::atomic<bool> held{false}, reopened{false}, readDone{false};
    std::thread reader([&] {
        protocol.Hold();
        held.store(true);
        while (!protocol.lookingUp.load() && !reopened.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int32_t value = 0;
        protocol.GetValue(RynProtocolMorvane::kLocal, &value);
        protocol.Release();
        readDone.store(true);
    });
    std::thread reopener([&] {
        WaitFor(held, std::chrono::seconds(5));
        protocol.SetValue(RynProtocolMorvane::kPort, 0);   // port 0: close, then attach again
        reopened.store(true);
    });
    if (!WaitFor(readDone, std::chrono::seconds(5)) || !WaitFor(reopened, std::chrono::seconds(5))) {
        ADD_FAILURE() << "deadlock: the reopen's attach waits for the module lock the reader holds";
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);   // both threads are stuck for good; nothing can be joined
    }
    reader.join();
    reopener.join();
    EXPECT_EQ(protocol.GetSerialLink(), &port);
    EXPECT_EQ(protocol.Close(), 0);
}
