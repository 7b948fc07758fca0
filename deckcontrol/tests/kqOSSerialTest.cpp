// The serial layer over a pseudo-terminal pair: every byte value passes
// unchanged both ways, and read time-outs end reads after the counts of
// bytes the interval and total limits allow (no wall-clock assertions).
#include "deckcontrol/kqOSSerial.h"
#include "deckcontrol/hbwBaseClass/kqConfig.h"

#include "DeckChannelSupport.h"
#include "DeckTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace decktest;

namespace {

const uint32_t kAll = 0xFFFFFFFFu;

// A pseudo-terminal pair whose device end is configured as port `port`.
class PtyPort {
public:
    explicit PtyPort(int32_t port)
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        device = ptsname(master);
        char path[KQ_MAX_PATH];
        std::snprintf(path, sizeof path, "%s", device.c_str());
        int32_t length = 0;
        std::string name = "COM" + std::to_string(port);
        kqConfigString(KQ_CONFIG_PROCESS, "HBW\\Ports", name.c_str(), path, &length, 1);
    }
    ~PtyPort()
    {
        if (master >= 0)
            ::close(master);
    }
    void send(const std::vector<uint8_t>& bytes) const
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
        }
        ::tcdrain(master);
    }
    std::vector<uint8_t> receive(size_t count) const
    {
        std::vector<uint8_t> out;
        while (out.size() < count) {
            pollfd pf{master, POLLIN, 0};
            if (::poll(&pf, 1, 5000) <= 0)
                break;
            uint8_t b[512];
            ssize_t n = ::read(master, b, std::min(sizeof b, count - out.size()));
            if (n <= 0)
                break;
            out.insert(out.end(), b, b + n);
        }
        return out;
    }
    int master = -1;
    std::string device;
};

std::vector<uint8_t> readSome(kqHandle h, uint32_t count)
{
    std::vector<uint8_t> b(count);
    uint32_t got = 0;
    EXPECT_NE(kqOSSerialRead(h, b.data(), count, &got), 0);
    b.resize(got);
    return b;
}

} // namespace

TEST(kqOSSerial, EveryByteValuePassesBothWays)
{
    PtyPort pty(5);
    ASSERT_GE(pty.master, 0);
    kqHandle h = kqOSSerialOpen(5);
    ASSERT_NE(h, 0);
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // Deck to port.
    kqOSSerialTimeouts(h, 0, 2000, 0, 100, 1);
    pty.send(all);
    EXPECT_EQ(readSome(h, 256), all);
    // Port to deck, twice, with the 9-pin flow-control bytes 0x11 and 0x13
    // and CR/LF in every position.
    for (int pass = 0; pass < 2; ++pass) {
        uint32_t written = 0;
        EXPECT_NE(kqOSSerialWrite(h, all.data(), 256, &written), 0);
        EXPECT_EQ(written, 256u);
        EXPECT_EQ(pty.receive(256), all);
    }
    EXPECT_EQ(kqOSSerialClose(h), 0);
}

TEST(kqOSSerial, ReadTimeoutsEndReadsByCount)
{
    PtyPort pty(6);
    ASSERT_GE(pty.master, 0);
    kqHandle h = kqOSSerialOpen(6);
    ASSERT_NE(h, 0);

    // Total limit: fewer bytes than asked come back when it runs out.
    kqOSSerialTimeouts(h, 0, 60, 0, 0, 0);
    pty.send({1, 2, 3});
    EXPECT_EQ(readSome(h, 10), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(readSome(h, 10).empty()); // nothing at all

    // A read asked for fewer bytes than are waiting takes exactly those.
    pty.send({4, 5, 6, 7, 8});
    EXPECT_EQ(readSome(h, 3), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(readSome(h, 5), (std::vector<uint8_t>{7, 8}));

    // "Return at once": whatever is waiting, possibly nothing.
    kqOSSerialTimeouts(h, kAll, 0, 0, 0, 0);
    EXPECT_TRUE(readSome(h, 4).empty());
    pty.send({9, 10});
    EXPECT_EQ(readSome(h, 4), (std::vector<uint8_t>{9, 10}));

    // Interval limit: a pause between two bursts ends the read after the
    // first burst; with no total limit the read waits for the first byte.
    kqOSSerialTimeouts(h, 40, 0, 0, 0, 0);
    std::thread deck([&pty] {
        pty.send({11, 12, 13, 14});
        ::usleep(400000);
        pty.send({15, 16, 17, 18});
    });
    EXPECT_EQ(readSome(h, 8), (std::vector<uint8_t>{11, 12, 13, 14}));
    EXPECT_EQ(readSome(h, 8), (std::vector<uint8_t>{15, 16, 17, 18}));
    deck.join();

    // Interval and total per byte, the channel's own setting: a complete
    // reply arrives whole.
    kqOSSerialTimeouts(h, 11, 11, 11, 6, 2);
    pty.send({0x10, 0x01, 0x11});
    EXPECT_EQ(readSome(h, 3), (std::vector<uint8_t>{0x10, 0x01, 0x11}));

    // First byte within the constant, then return with what has come.
    kqOSSerialTimeouts(h, kAll, 2000, kAll, 0, 0);
    std::thread late([&pty] {
        ::usleep(50000);
        pty.send({19});
    });
    EXPECT_EQ(readSome(h, 4), (std::vector<uint8_t>{19}));
    late.join();

    // Purge drops what was received.
    pty.send({20, 21, 22});
    kqOSSerialTimeouts(h, 0, 200, 0, 0, 0);
    EXPECT_EQ(readSome(h, 1), (std::vector<uint8_t>{20}));
    EXPECT_EQ(kqOSSerialPurge(h, 0, 1), 0); // the receive side, whatever the flags
    kqOSSerialTimeouts(h, kAll, 0, 0, 0, 0);
    EXPECT_TRUE(readSome(h, 4).empty());
    kqOSSerialClose(h);
}

TEST(kqOSSerial, LineSettings)
{
    PtyPort pty(7);
    ASSERT_GE(pty.master, 0);
    kqHandle h = kqOSSerialOpen(7);
    ASSERT_NE(h, 0);
    kqSerialLine line{};
    ASSERT_EQ(kqOSSerialGetLine(h, &line), 0);
    EXPECT_EQ(line.baudRate, 38400); // the 9-pin line of a freshly opened port
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_EQ(line.stopBits, 1);
    struct Row {
        int32_t parity, stop, wantParity, wantStop;
    } rows[] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {0, 1, 0, 1}, {7, 3, 1, 1}};
    for (const Row& r : rows) {
        EXPECT_EQ(kqOSSerialSetup(h, 9600, 8, r.parity, r.stop), 0);
        ASSERT_EQ(kqOSSerialGetLine(h, &line), 0);
        EXPECT_EQ(line.baudRate, 9600);
        EXPECT_EQ(line.stopBits, r.wantStop) << r.stop;
        // A pseudo-terminal keeps no parity, so the settings are checked as
        // the layer computes them for a real line.
        termios t{};
        ASSERT_TRUE(kqOSSerialLineToTermios(&t, 9600, 8, r.parity, r.stop));
        int32_t parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 1 : 2) : 0;
        EXPECT_EQ(parity, r.wantParity) << r.parity;
        EXPECT_EQ((t.c_cflag & CSTOPB) ? 2 : 1, r.wantStop);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | INPCK | ISTRIP), 0u);
    }
    EXPECT_EQ(kqOSSerialSetup(h, 12345, 8, 1, 1), -1); // no such rate here
    EXPECT_EQ(kqOSSerialSetup(0, 9600, 8, 1, 1), -1);
    termios t;
    ASSERT_EQ(tcgetattr(pty.master, &t), 0);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    kqOSSerialClose(h);
}

// The 9-pin default (odd parity) set up again after the open, as a channel
// does, succeeds on a pseudo-terminal; so does a second open of a shared
// port whose line another open has already set.
TEST(kqOSSerial, DefaultLineSetUpAgainOnAPseudoTerminal)
{
    PtyPort pty(15);
    ASSERT_GE(pty.master, 0);
    LogCapture log;
    kqHandle h = kqOSSerialOpen(15);
    ASSERT_NE(h, 0);
    EXPECT_EQ(kqOSSerialSetup(h, 38400, 8, 1, 1), 0);
    EXPECT_EQ(kqOSSerialSetup(h, 38400, 8, 1, 1), 0);
    EXPECT_EQ(kqOSSerialSetup(h, 38400, 8, 0, 1), 0);
    EXPECT_EQ(kqOSSerialSetup(h, 38400, 8, 1, 1), 0);
    kqHandle second = kqOSSerialOpen(15);
    ASSERT_NE(second, 0);
    EXPECT_EQ(kqOSSerialSetup(second, 38400, 8, 1, 1), 0);
    EXPECT_EQ(kqOSSerialSetup(second, 38400, 8, 1, 2), 0);
    EXPECT_TRUE(log.Contains("kqOSSerialSetup(COM15): a pseudo-terminal carries no parity")) << log.Text();
    EXPECT_FALSE(log.Contains("FAIL")) << log.Text();
    // Bytes still pass both ways.
    uint8_t out[3] = {0x20, 0x01, 0x21};
    uint32_t done = 0;
    EXPECT_NE(kqOSSerialWrite(second, out, 3, &done), 0);
    EXPECT_EQ(pty.receive(3), std::vector<uint8_t>(out, out + 3));
    kqOSSerialClose(second);
    kqOSSerialClose(h);
}

// Every failed open and set-up says why.
TEST(kqOSSerial, FailuresAreLoggedWithTheirReason)
{
    LogCapture log;
    char missing[KQ_MAX_PATH];
    std::snprintf(missing, sizeof missing, "%s", scratch("no-such-device").c_str());
    int32_t length = 0;
    kqConfigString(KQ_CONFIG_PROCESS, "HBW\\Ports", "COM16", missing, &length, 1);
    EXPECT_EQ(kqOSSerialOpen(16), 0);
    EXPECT_TRUE(log.Contains("kqOSSerialOpen(COM16," + scratch("no-such-device") + ")-FAIL: " +
                             std::strerror(ENOENT)))
        << log.Text();
    std::string file = scratch("plain-file");
    writeFile(file, "x");
    char plain[KQ_MAX_PATH];
    std::snprintf(plain, sizeof plain, "%s", file.c_str());
    kqConfigString(KQ_CONFIG_PROCESS, "HBW\\Ports", "COM17", plain, &length, 1);
    EXPECT_EQ(kqOSSerialOpen(17), 0);
    EXPECT_TRUE(log.Contains("kqOSSerialOpen(COM17," + file + ")-FAIL: not a terminal device")) << log.Text();
    PtyPort pty(4);
    kqHandle a = kqOSSerialOpen(4);
    ASSERT_NE(a, 0);
    EXPECT_EQ(kqOSSerialOpen(4), 0);
    EXPECT_TRUE(log.Contains("kqOSSerialOpen(COM4," + pty.device + ")-FAIL: in use by another open")) << log.Text();
    EXPECT_EQ(kqOSSerialSetup(a, 12345, 8, 1, 1), -1);
    EXPECT_TRUE(log.Contains("kqOSSerialSetup(COM4,12345,8,1,1)-FAIL: ")) << log.Text();
    kqOSSerialClose(a);
}

TEST(kqOSSerial, PortsMapToDevicesThroughTheSettings)
{
    char path[KQ_MAX_PATH];
    EXPECT_EQ(kqOSSerialPortPath(12, path), 0);
    EXPECT_STREQ(path, "/dev/ttyS11");
    char stored[KQ_MAX_PATH] = {0};
    int32_t length = 0;
    EXPECT_EQ(kqConfigString(KQ_CONFIG_PROCESS, "HBW\\Ports", "COM12", stored, &length, 0), 0);
    EXPECT_STREQ(stored, "/dev/ttyS11");
    // A path that is no terminal is not a port; listing never opens one.
    std::string file = scratch("not-a-port");
    writeFile(file, "x");
    std::snprintf(stored, sizeof stored, "%s", file.c_str());
    kqConfigString(KQ_CONFIG_PROCESS, "HBW\\Ports", "COM9", stored, &length, 1);
    EXPECT_FALSE(kqOSSerialPortPresent(9));
    EXPECT_EQ(kqOSSerialOpen(9), 0);
    EXPECT_EQ(kqOSSerialOpen(0), 0);
    PtyPort pty(3);
    EXPECT_TRUE(kqOSSerialPortPresent(3));
    // Ports 1 to 4 are not shared; higher ports are.
    kqHandle a = kqOSSerialOpen(3);
    ASSERT_NE(a, 0);
    EXPECT_EQ(kqOSSerialOpen(3), 0);
    kqOSSerialClose(a);
    PtyPort shared(8);
    kqHandle b = kqOSSerialOpen(8);
    kqHandle c = kqOSSerialOpen(8);
    EXPECT_NE(b, 0);
    EXPECT_NE(c, 0);
    kqOSSerialClose(b);
    kqOSSerialClose(c);
}
