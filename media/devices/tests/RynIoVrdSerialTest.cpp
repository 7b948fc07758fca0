// The card's RS-422 port as an I/O module: bytes go out through the board's
// UART to the simulated 9-pin deck and its replies come back; short reads
// report what arrived; the module closes the device module it opened.
#include "media/devices/tests/DeckCable.h"
#include "media/devices/tests/DeviceTestSupport.h"

#include "deckcontrol/tests/SimDeck.h"
#include "media/core/RynDataBuffer.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataSerial.h"
#include "media/devices/RynIoVrdSerial.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using devtest::Cable;

// Runs the serial I/O module against the simulated board, with bytes crossing the board's UART.
// The fixture's helpers carry the common path: settings go in before the port is opened, outgoing
// frames get a checksum, and replies are gathered over as many reads as they need. One test joins
// the UART to a simulated deck and checks both the replies and the deck's state; another feeds the
// UART directly. The rest pin down the status codes without an open port and the board's opener
// count across open and close.
class Serial : public devtest::Boards {
protected:
    // The board index has to be set before Open, which is where a missing board is reported. A
    // failed ASSERT ends only this helper, so the calling test goes on with a port that may not be
    // open.
    void OpenSerial(RynIoVrdSerial& s, int64_t board = 0) {
        RynDataSerial settings;
        settings.SetType64(RynDataSerial::kBoardIndex, board);
        settings.SetType64(RynDataSerial::kBaudRate, 115200);
        ASSERT_EQ(s.Set(&settings), 0);
        ASSERT_EQ(s.Open(uint8_t(1)), 0);
    }
    // Appends the 8-bit sum of the frame's bytes, so {0x20, 0x01} leaves as 20 01 21. The frame is
    // taken by value because the checksum is added to it.
    static int Send(RynIoVrdSerial& s, std::vector<uint8_t> frame) {
        uint8_t sum = 0;
        for (uint8_t b : frame) sum = uint8_t(sum + b);
        frame.push_back(sum);
        RynDataBuffer b;
        // The buffer object gets a bare address, taken after push_back because that call may move
        // the vector's storage.
        b.SetType64(RynDataBuffer::kData, int64_t(reinterpret_cast<intptr_t>(frame.data())));
        b.SetType64(RynDataBuffer::kSize, int64_t(frame.size()));
        const int r = s.Write(&b);
        EXPECT_EQ(b.Get64(RynDataBuffer::kTransferred), int64_t(frame.size()));
        return r;
    }
    // Reads until `count` bytes came or a second passed.
    static std::vector<uint8_t> Receive(RynIoVrdSerial& s, size_t count) {
        std::vector<uint8_t> got;
        // The limit is two seconds and is checked only between reads. On expiry the caller gets
        // the bytes that came, so a lost reply shows up as a short vector.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (got.size() < count && std::chrono::steady_clock::now() < until) {
            // Each pass asks only for what is still missing: with 2 of 7 bytes in hand, the next
            // buffer holds 5.
            std::vector<uint8_t> buf(count - got.size());
            RynDataBuffer b;
            b.SetType64(RynDataBuffer::kData, int64_t(reinterpret_cast<intptr_t>(buf.data())));
            b.SetType64(RynDataBuffer::kSize, int64_t(buf.size()));
            EXPECT_EQ(s.Read(&b), 0);
            got.insert(got.end(), buf.begin(), buf.begin() + b.Get64(RynDataBuffer::kTransferred));
        }
        return got;
    }
};

TEST_F(Serial, CommandsReachTheDeckAndRepliesComeBack)
{
    auto board = Board(0);
    simdeck::SimDeck deck;
    // Locals are destroyed in reverse order, so the cable goes before the deck and the board
    // reference it was given.
    Cable cable(*board, deck);
    RynIoVrdSerial serial;
    OpenSerial(serial);
    // PLAY: acknowledged, and the deck plays.
    ASSERT_EQ(Send(serial, {0x20, 0x01}), 0);
    EXPECT_EQ(Receive(serial, 3), (std::vector<uint8_t>{0x10, 0x01, 0x11}));
    EXPECT_EQ(deck.State(), simdeck::Transport::Play);
    // STATUS SENSE of 4 bytes: a 0x74 0x20 reply with a valid checksum.
    ASSERT_EQ(Send(serial, {0x61, 0x20, 0x04}), 0);
    // Seven bytes are the two command bytes, the four status bytes asked for and the checksum.
    const auto status = Receive(serial, 7);
    ASSERT_EQ(status.size(), 7u);
    EXPECT_EQ(status[0], 0x74);
    EXPECT_EQ(status[1], 0x20);
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < status.size(); ++i) sum = uint8_t(sum + status[i]);
    EXPECT_EQ(sum, status.back());
    EXPECT_EQ(status[3] & 0x01, 0x01) << "play bit";
    // STOP.
    ASSERT_EQ(Send(serial, {0x20, 0x00}), 0);
    EXPECT_EQ(Receive(serial, 3), (std::vector<uint8_t>{0x10, 0x01, 0x11}));
    EXPECT_EQ(deck.State(), simdeck::Transport::Stop);
    const auto transcript = deck.Transcript();
    // Each of the three exchanges adds at least a command and a reply to the transcript, hence six
    // entries.
    ASSERT_GE(transcript.size(), 6u);
    EXPECT_EQ(transcript[0], "> 20 01 21");
    EXPECT_EQ(transcript[1], "< 10 01 11");
}

TEST_F(Serial, AShortReadReportsTheBytesThatCame)
{
    auto board = Board(0);
    RynIoVrdSerial serial;
    OpenSerial(serial);
    const uint8_t three[3] = {1, 2, 3};
    ASSERT_TRUE(board->UartReceive(three, 3));
    std::vector<uint8_t> buf(10, 0);
    RynDataBuffer b;
    b.SetType64(RynDataBuffer::kData, int64_t(reinterpret_cast<intptr_t>(buf.data())));
    b.SetType64(RynDataBuffer::kSize, 10);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(serial.Read(&b), 0);
    EXPECT_EQ(b.Get64(RynDataBuffer::kTransferred), 3);
    EXPECT_EQ(buf[2], 3);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
}

TEST_F(Serial, WithoutDeviceModuleAndWrongObjects)
{
    RynIoVrdSerial serial;
    EXPECT_TRUE(serial.IsName("RynIoVrdSerial"));
    std::vector<uint8_t> buf(4);
    RynDataBuffer b;
    b.SetType64(RynDataBuffer::kData, int64_t(reinterpret_cast<intptr_t>(buf.data())));
    b.SetType64(RynDataBuffer::kSize, 4);
    // The count starts at 9 so that the zero expected below proves the module reset it even though
    // the call failed.
    b.SetType64(RynDataBuffer::kTransferred, 9);
    EXPECT_EQ(serial.Read(&b), 6);
    EXPECT_EQ(b.Get64(RynDataBuffer::kTransferred), 0);
    b.SetType64(RynDataBuffer::kTransferred, 9);
    EXPECT_EQ(serial.Write(&b), 6);
    EXPECT_EQ(b.Get64(RynDataBuffer::kTransferred), 0);
    RynDataControl control(RynDataControl::kCommand, RynDataControl::kWaitVertical);
    EXPECT_EQ(serial.Write(&control), 6);
    RynDataDevice device;
    // An object of the wrong kind gives 3, not the 6 of a missing device module, although nothing
    // is open here either.
    EXPECT_EQ(serial.Read(&device), 3);
    EXPECT_EQ(serial.Do(nullptr, nullptr), 3);
    // A board that is not there: the true status, and no device module.
    RynDataSerial settings;
    settings.SetType64(RynDataSerial::kBoardIndex, 9);
    serial.Set(&settings);
    EXPECT_EQ(serial.Open(uint8_t(1)), 3);
    EXPECT_EQ(serial.Read(&b), 6);
    RynDataSerial back;
    // The settings can be read back without an open port, and the failed Open has not changed the
    // board index.
    EXPECT_EQ(serial.Query(&back), 0);
    EXPECT_EQ(back.Get64(RynDataSerial::kBoardIndex), 9);
}

TEST_F(Serial, QueryReachesTheBoardAndCloseReleasesTheDeviceModule)
{
    auto board = Board(0);
    // A baseline is taken because the board may already have openers; only the change counts.
    const uint32_t before = board->OpenerCount();
    RynIoVrdSerial serial;
    OpenSerial(serial);
    EXPECT_GT(board->OpenerCount(), before);
    RynDataDevice device;
    ASSERT_EQ(serial.Query(&device), 0);
    EXPECT_EQ(device.Get64(RynDataDevice::kBoardIndex), 0);
    EXPECT_NE(device.Get64(RynDataDevice::kVideoFormat), 0) << "the board's video format";
    EXPECT_EQ(serial.Close(), 0);
    EXPECT_EQ(board->OpenerCount(), before);
    EXPECT_EQ(serial.Query(&device), 3);
}

}  // namespace
