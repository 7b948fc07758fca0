// The remote-device client against a loopback server backed by a simulated
// board: the same register tests as for a local board, multi-reads,
// interrupt waits, Ringflow control and status, bitfile information, and
// clean failures when the server misbehaves.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sdk/include/VRDMessageRecords.h"
#include "sdk/src/CVRDWinDriverInterface.h"
#include "sdk/src/VRDNubClient.h"
#include "sdk/tests/NubTestServer.h"
#include "sdk/tests/SimBoardFixture.h"

using sdktest::NubTestServer;
using sdktest::SimBoards;

namespace {

// Registers with no function on the board, by number on purpose: plain
// storage that any process sees.
constexpr uint32_t kPlainRegister = 100, kSpareVirtualRegister = 10210, kSpareVirtualRegister2 = 10211,
                   kSpareVirtualRegister3 = 10212;

struct Remote : CVRDWinDriverInterface {
    bool OpenOn(uint32_t board) { return Open(board, false, BOARDTYPE_VRD, "127.0.0.1"); }
    VRDDeviceID DeviceID() const { return m_deviceID; }
    int Socket() const { return m_socket; }
};

}  // namespace

TEST_F(SimBoards, RemoteBoardAnswersLikeALocalOne) {
    NubTestServer server;
    ASSERT_TRUE(server.Ok());
    Remote r;
    ASSERT_TRUE(r.OpenOn(0));
    EXPECT_TRUE(r.IsRemote());
    EXPECT_EQ(r.GetRemoteProtocolVersion(), 3u);
    EXPECT_EQ(r.GetHostName(), "127.0.0.1");
    EXPECT_EQ(r.DeviceID(), DEVICE_ID_TOLVAN4);

    // A register written remotely is read locally and the other way round.
    CVRDWinDriverInterface local;
    ASSERT_TRUE(local.Open(0, false, BOARDTYPE_VRD, nullptr));
    ASSERT_TRUE(r.WriteRegister(kPlainRegister, 0x5A, 0xFF00, 8));
    uint32_t v = 0;
    ASSERT_TRUE(local.ReadRegister(kPlainRegister, v));
    EXPECT_EQ(v, 0x5A00u);
    ASSERT_TRUE(local.WriteRegister(kSpareVirtualRegister, 1234));
    ASSERT_TRUE(r.ReadRegister(kSpareVirtualRegister, v));
    EXPECT_EQ(v, 1234u);
    ASSERT_TRUE(r.ReadRegister(kPlainRegister, v, 0xFF00, 8));
    EXPECT_EQ(v, 0x5Au);
    EXPECT_FALSE(r.ReadRegister(9999, v));  // no such register: the remote side says no
    EXPECT_FALSE(r.WriteRegister(20000, 1));

    // Multi-read: all good, then one failing in the middle.
    VRDRegisterInfo recs[3] = {{50, 0, 0xFFFFFFFF, 0}, {100, 0, 0xFF00, 8}, {54, 0, 0xFFFFFFFF, 0}};
    uint32_t failing = 0;
    ASSERT_TRUE(r.ReadRegisterMulti(3, &failing, recs));
    EXPECT_EQ(recs[0].value, 0x10518400u);
    EXPECT_EQ(recs[1].value, 0x5Au);
    recs[1].registerNum = 9999;
    EXPECT_FALSE(r.ReadRegisterMulti(3, &failing, recs));
    EXPECT_EQ(failing, 9999u);

    // Ownership works over the remote board too.
    ASSERT_TRUE(r.ClaimBoardForApplication(VRDFourCC('Z', 'A', 'V', 'T'), getpid()));
    uint32_t code = 0;
    int32_t pid = 0;
    ASSERT_TRUE(local.GetBoardOwner(code, pid));
    EXPECT_EQ(pid, getpid());
    ASSERT_TRUE(r.ReleaseBoardForApplication(VRDFourCC('Z', 'A', 'V', 'T'), getpid()));

    // Interrupt waits are served by the remote side.
    EXPECT_TRUE(r.WaitForInterrupt(eOutput1, 200));
    EXPECT_TRUE(r.WaitForInterrupt(eInput2, 200));

    // Ringflow: init is local only; start, status and stop go remote. The
    // board's clock is held from here: a ring started waits for the next
    // frame ("starting").
    const std::unique_ptr<ZAVSimBoard> board = HeldBoard(0);
    ASSERT_TRUE(board);
    VRDRingflowCommand c{};
    c.command = 0;
    EXPECT_FALSE(r.Ringflow(&c));  // init is not carried by the protocol
    c.command = 5;
    EXPECT_FALSE(r.Ringflow(&c));
    c = VRDRingflowCommand{};
    c.command = 0;
    c.circulationCode = 1;
    c.value1 = 4;
    c.value2 = 8;
    c.value4 = 1;
    c.options[0] = 1;
    ASSERT_TRUE(local.Ringflow(&c));
    c.command = 1;
    ASSERT_TRUE(r.Ringflow(&c));
    uint8_t status[80] = {};
    c.command = 4;
    c.a = status;
    ASSERT_TRUE(r.Ringflow(&c));
    uint32_t words[5];
    std::memcpy(words, status, sizeof(words));
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 2u);
    EXPECT_EQ(words[2], 4u);
    EXPECT_EQ(words[3], 8u);
    EXPECT_EQ(status[68], 1);  // with audio
    c.command = 3;
    c.options[0] = 1;
    ASSERT_TRUE(r.Ringflow(&c));
    c.command = 2;
    ASSERT_TRUE(r.Ringflow(&c));
    c.command = 15;
    EXPECT_FALSE(r.Ringflow(&c));

    // Bitfile and build information.
    VRDBitFileInfo info;
    std::memset(&info, 0, sizeof(info));
    ASSERT_TRUE(r.DriverGetBitFileInformation(info, 0));
    EXPECT_EQ(info.bitfileType, 39u);
    EXPECT_EQ(info.recordSize, 1028u);
    EXPECT_STREQ(info.partName, "");  // the part name is not carried
    EXPECT_EQ(std::string(info.designName).substr(0, 11), "tolvan4_top");
    VRDBuildInfo build{};
    ASSERT_TRUE(r.DriverGetBuildInformation(build));
    EXPECT_EQ(build.word0, 0x0102u);
    EXPECT_STREQ(reinterpret_cast<char*>(build.text), "simulated nub");
    EXPECT_FALSE(local.DriverGetBuildInformation(build));  // local boards have none
    EXPECT_EQ(NubDownloadTestPattern(r.Socket(), 1, 3, 1, 2, 3, 4, 5), kVRDNubOK);
    EXPECT_EQ(NubDownloadTestPattern(r.Socket(), 1, 3, 1, 2, 3, 4, 50), kVRDNubFailed);

    EXPECT_TRUE(r.Close());
    EXPECT_FALSE(r.IsOpen());
    EXPECT_FALSE(r.IsRemote());
    EXPECT_FALSE(r.ReadRegister(50, v));
}

TEST_F(SimBoards, ReopeningTheSameHostReusesTheConnection) {
    NubTestServer server;
    ASSERT_TRUE(server.Ok());
    Remote r;
    ASSERT_TRUE(r.OpenRemote(0, false, BOARDTYPE_VRD, "127.0.0.1"));
    ASSERT_TRUE(r.OpenRemote(0, false, BOARDTYPE_VRD, "127.0.0.1"));
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(server.OpenRequests(), 2);
    EXPECT_FALSE(r.OpenRemote(0, false, BOARDTYPE_VRD, nullptr));
    EXPECT_EQ(r.Socket(), -1);
    Remote none;
    EXPECT_FALSE(none.OpenOn(5));  // the server has no board 5: invalid handle
}

TEST_F(SimBoards, NoServerMeansNoRemoteBoard) {
    // A port this test holds without listening: connections to it are
    // refused, and no other program can start a server there meanwhile.
    const int held = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(held, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    socklen_t len = sizeof(a);
    ASSERT_EQ(getsockname(held, reinterpret_cast<sockaddr*>(&a), &len), 0);
    setenv("ZAV_NUB_PORT", std::to_string(ntohs(a.sin_port)).c_str(), 1);
    Remote r;
    EXPECT_FALSE(r.OpenOn(0));
    EXPECT_FALSE(r.IsOpen());
    Remote bad;
    EXPECT_FALSE(bad.Open(0, false, BOARDTYPE_VRD, "no-such-host.invalid"));
    unsetenv("ZAV_NUB_PORT");
    close(held);
}

// Each misbehaviour after the open (whose identity reads and write are five
// requests) and two good requests: the request fails, and so does every
// later one.
class Misbehaving : public SimBoards, public ::testing::WithParamInterface<NubTestServer::Mode> {};

TEST_P(Misbehaving, LaterRequestsFailCleanly) {
    NubTestServer server(GetParam(), 7);
    ASSERT_TRUE(server.Ok());
    Remote r;
    ASSERT_TRUE(r.OpenOn(0));
    uint32_t v = 0;
    ASSERT_TRUE(r.WriteRegister(kPlainRegister, 7));
    ASSERT_TRUE(r.ReadRegister(kPlainRegister, v));
    EXPECT_FALSE(r.ReadRegister(kPlainRegister, v));
    EXPECT_FALSE(r.WriteRegister(kPlainRegister, 8));
    EXPECT_FALSE(r.WaitForInterrupt(eOutput1, 10));
    VRDRegisterInfo rec{50, 0, 0xFFFFFFFF, 0};
    uint32_t failing = 0;
    EXPECT_FALSE(r.ReadRegisterMulti(1, &failing, &rec));
    r.Close();  // false when the connection is already gone
    EXPECT_FALSE(r.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Server, Misbehaving,
                         ::testing::Values(NubTestServer::kCloseAfter, NubTestServer::kGarbageAfter,
                                           NubTestServer::kShortAfter, NubTestServer::kOversizedAfter,
                                           NubTestServer::kWrongNameAfter, NubTestServer::kBadHandleAfter));

// A reply that does not come in time ends the connection: it may still
// arrive and would then be read as the answer to the next request.
TEST_F(SimBoards, SilentServerTimesOutAndTheConnectionEnds) {
    NubTestServer server(NubTestServer::kSilentAfter, 5);
    ASSERT_TRUE(server.Ok());
    Remote r;
    ASSERT_TRUE(r.OpenOn(0));  // the open and its identity requests are answered
    ASSERT_GE(r.Socket(), 0);
    uint32_t v = 0;
    EXPECT_FALSE(r.ReadRegister(50, v));
    EXPECT_EQ(r.Socket(), -1);
    EXPECT_FALSE(r.ReadRegister(50, v));
}

// One reply comes after the client gave up waiting: no later request is
// answered with it (before, every read after it was one reply behind).
TEST_F(SimBoards, LateReplyNeverAnswersTheNextRequest) {
    NubTestServer server(NubTestServer::kLateOnceAfter, 5);
    ASSERT_TRUE(server.Ok());
    Remote r;
    ASSERT_TRUE(r.OpenOn(0));
    CVRDWinDriverInterface local;
    ASSERT_TRUE(local.Open(0, false, BOARDTYPE_VRD, nullptr));
    ASSERT_TRUE(local.WriteRegister(kSpareVirtualRegister, 1111));
    ASSERT_TRUE(local.WriteRegister(kSpareVirtualRegister2, 2222));
    uint32_t v = 0;
    int answered = 0;
    for (int i = 0; i < 6; ++i) {
        const uint32_t reg = i % 2 == 0 ? kSpareVirtualRegister : kSpareVirtualRegister2;
        v = 0;
        if (r.ReadRegister(reg, v)) {
            ++answered;
            EXPECT_EQ(v, reg == kSpareVirtualRegister ? 1111u : 2222u) << "read " << i;
        }
    }
    EXPECT_LT(answered, 6) << "the late reply was not noticed";
}

// Every reply comes twice: each request still gets its own answer (before,
// a read answered with the value of the register read before it), for
// reads of changing and of unchanging registers, writes, multi-reads and
// Ringflow status in between.
TEST_F(SimBoards, RepeatedRepliesNeverAnswerTheNextRequest) {
    NubTestServer server(NubTestServer::kTwiceAfter, 0);
    ASSERT_TRUE(server.Ok());
    Remote r;
    ASSERT_TRUE(r.OpenOn(0));
    CVRDWinDriverInterface local;
    ASSERT_TRUE(local.Open(0, false, BOARDTYPE_VRD, nullptr));
    for (uint32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(local.WriteRegister(kSpareVirtualRegister, 1000 + i));
        ASSERT_TRUE(local.WriteRegister(kSpareVirtualRegister2, 2000 + i));
        uint32_t v = 0;
        ASSERT_TRUE(r.ReadRegister(kSpareVirtualRegister, v));
        EXPECT_EQ(v, 1000 + i);
        ASSERT_TRUE(r.ReadRegister(kSpareVirtualRegister2, v));
        EXPECT_EQ(v, 2000 + i);
        ASSERT_TRUE(r.ReadRegister(kSpareVirtualRegister2, v));   // the same request twice running
        EXPECT_EQ(v, 2000 + i);
        ASSERT_TRUE(r.WriteRegister(kSpareVirtualRegister3, 3000 + i));
        ASSERT_TRUE(local.ReadRegister(kSpareVirtualRegister3, v));
        EXPECT_EQ(v, 3000 + i);
        EXPECT_FALSE(r.ReadRegister(9999, v));   // refused, and not by an earlier answer
        VRDRegisterInfo records[2] = {{kSpareVirtualRegister, 0, 0xFFFFFFFF, 0},
                                      {kSpareVirtualRegister3, 0, 0xFFFFFFFF, 0}};
        uint32_t failing = 0;
        ASSERT_TRUE(r.ReadRegisterMulti(2, &failing, records));
        EXPECT_EQ(records[0].value, 1000 + i);
        EXPECT_EQ(records[1].value, 3000 + i);
        ASSERT_TRUE(r.ReadRegister(kSpareVirtualRegister, v));
        EXPECT_EQ(v, 1000 + i);
    }
    EXPECT_EQ(server.Connections(), 1) << "the connection held throughout";
}

// Copies of replies that come late (a few milliseconds after the reply,
// after the next request went out) or stand before the next reply: a read
// answers its own register's value or fails, never another register's
// (before, 5 of 6 reads answered the value of the register read before).
// Reads of two registers in turn, one read twice running, and a
// multi-read; most are answered.
class StaleCopies : public SimBoards, public ::testing::WithParamInterface<NubTestServer::Mode> {};

TEST_P(StaleCopies, AReadNeverAnswersAnotherRegistersValue) {
    NubTestServer server(GetParam(), 0);
    ASSERT_TRUE(server.Ok());
    Remote r;
    ASSERT_TRUE(r.OpenOn(0));
    CVRDWinDriverInterface local;
    ASSERT_TRUE(local.Open(0, false, BOARDTYPE_VRD, nullptr));
    ASSERT_TRUE(local.WriteRegister(kSpareVirtualRegister, 1111));
    ASSERT_TRUE(local.WriteRegister(kSpareVirtualRegister2, 2222));
    int reads = 0, answered = 0;
    for (int i = 0; i < 24; ++i) {
        const uint32_t reg =
            (i / 2) % 2 == 0 ? kSpareVirtualRegister : kSpareVirtualRegister2; // each register twice running, in turn
        const uint32_t want = reg == kSpareVirtualRegister ? 1111u : 2222u;
        uint32_t v = 0;
        ++reads;
        if (r.ReadRegister(reg, v)) {
            ++answered;
            EXPECT_EQ(v, want) << "read " << i << " of register " << reg;
        }
        if (i % 6 == 5) {
            VRDRegisterInfo records[2] = {{kSpareVirtualRegister2, 0, 0xFFFFFFFF, 0},
                                          {kSpareVirtualRegister, 0, 0xFFFFFFFF, 0}};
            uint32_t failing = 0;
            ++reads;
            if (r.ReadRegisterMulti(2, &failing, records)) {
                ++answered;
                EXPECT_EQ(records[0].value, 2222u);
                EXPECT_EQ(records[1].value, 1111u);
            }
        }
    }
    EXPECT_GE(answered, reads * 3 / 4) << answered << " of " << reads << " reads answered";
}

INSTANTIATE_TEST_SUITE_P(Server, StaleCopies,
                         ::testing::Values(NubTestServer::kCopyLateAfter, NubTestServer::kStaleBeforeAfter));

// Fuzz: replies mangled at random (seeded) never crash the client or hand
// it garbage: each request either succeeds with a value the board really
// has, or fails; a broken connection makes the board reopen.
TEST_F(SimBoards, MangledRepliesFailCleanly) {
    NubTestServer server(NubTestServer::kMangleAfter, 5);
    ASSERT_TRUE(server.Ok());
    CVRDWinDriverInterface local;
    ASSERT_TRUE(local.Open(0, false, BOARDTYPE_VRD, nullptr));
    ASSERT_TRUE(local.WriteRegister(kSpareVirtualRegister, 4242));
    int answered = 0, failed = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; round < 40 && std::chrono::steady_clock::now() < end; ++round) {
        Remote r;
        if (!r.OpenOn(0))
            continue;   // an identity request of the open was mangled
        for (int i = 0; i < 12 && r.IsOpen(); ++i) {
            uint32_t v = 0;
            if (r.ReadRegister(kSpareVirtualRegister, v)) {
                ++answered;
                EXPECT_EQ(v, 4242u);
            } else {
                ++failed;
            }
            VRDRegisterInfo rec{kSpareVirtualRegister, 0, 0xFFFFFFFF, 0};
            uint32_t failing = 0;
            if (r.ReadRegisterMulti(1, &failing, &rec)) {
                EXPECT_EQ(rec.value, 4242u);
            }
        }
        r.Close();
    }
    EXPECT_GT(answered, 0);
    EXPECT_GT(failed, 0);
}

// A server whose accept queue is full never completes the connection: the
// open gives up after a bounded time instead of the system's minutes.
TEST(NubClient, ConnectTimeIsBounded) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t len = sizeof(a);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    // Fill the accept queue; nobody accepts.
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        fillers.push_back(s);
    }
    usleep(100000);
    setenv("ZAV_NUB_PORT", std::to_string(ntohs(a.sin_port)).c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    int sock = -1;
    const int rc = ConnectToNub("127.0.0.1", &sock);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    unsetenv("ZAV_NUB_PORT");
    if (sock >= 0) close(sock);
    for (int s : fillers) close(s);
    close(listener);
    EXPECT_NE(rc, 0);
    EXPECT_LT(seconds, 20.0);
}

TEST_F(SimBoards, ProtocolVersion1CarriesRingflowControlAsType8) {
    NubTestServer server(NubTestServer::kNormal, 0, 1);
    ASSERT_TRUE(server.Ok());
    Remote r;
    ASSERT_TRUE(r.OpenOn(0));
    EXPECT_EQ(r.GetRemoteProtocolVersion(), 1u);
    uint32_t v = 0;
    ASSERT_TRUE(r.ReadRegister(50, v));
    EXPECT_EQ(server.LastName(), VRDNubPacketName(1, kNubRead1Q));
    VRDRingflowCommand c{};
    c.command = 9;
    c.circulationCode = 0;
    EXPECT_TRUE(r.Ringflow(&c));
    EXPECT_EQ(server.LastHeaderType(), 8u);
    EXPECT_EQ(server.LastName(), VRDNubPacketName(1, kNubRFCtrlQ));
    VRDBuildInfo build{};
    EXPECT_FALSE(r.DriverGetBuildInformation(build));  // type 22 needs protocol 3
}

TEST(NubClient, PacketNamesByVersion) {
    EXPECT_EQ(VRDNubPacketName(3, kNubRead1Q), "Read1Q");
    EXPECT_EQ(VRDNubPacketName(2, kNubRFCtrlR), "RFCtrlR");
    EXPECT_EQ(VRDNubPacketName(2, kNubGetBIQ), "");
    EXPECT_EQ(VRDNubPacketName(3, kNubGetBIR), "GetBIR");
    EXPECT_EQ(VRDNubPacketName(3, kNubOpenQ), VRDNubPacketName(2, kNubOpenQ));
    EXPECT_NE(VRDNubPacketName(1, kNubRead1Q), "Read1Q");
    EXPECT_EQ(VRDNubHeaderType(1, kNubRFCtrlQ), 8u);
    EXPECT_EQ(VRDNubHeaderType(1, kNubRFCtrlR), 9u);
    EXPECT_EQ(VRDNubHeaderType(3, kNubRFCtrlQ), 20u);
    EXPECT_EQ(VRDNubPacketName(4, kNubRead1Q), "");
    uint32_t v = 0;
    EXPECT_EQ(NubReadRegister(-1, 1, 3, 50, &v, 0xFFFFFFFF, 0), kVRDNubFailed);  // no socket
}
