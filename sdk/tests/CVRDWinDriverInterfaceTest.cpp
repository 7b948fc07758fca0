// The driver boundary over simulated boards: opening, register access shared
// between processes, interrupts, memory, DMA, Ringflow commands, bitfile
// information and what Close releases.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "sdk/include/VRDRegisterNames.h"
#include "sdk/include/VRDRegisterReadMsg.h"
#include "sdk/include/VRDRingflowStatusMsg.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/CVRDWinDriverInterface.h"
#include "sdk/tests/SimBoardFixture.h"

using sdktest::InChild;
using sdktest::SimBoards;

namespace {

// Registers with no function on the board, by number on purpose: plain
// storage that any process sees.
constexpr uint32_t kPlainRegister = 100, kSpareVirtualRegister = 10210;

// Exposes the members the tests look at.
class Card : public CVRDWinDriverInterface {
public:
    using CVRDWinDriverInterface::m_eventCounts;
    using CVRDWinDriverInterface::m_eventHandles;
    using CVRDWinDriverInterface::m_memoryWindow2;
    // Fixes every argument of Open but the board number, so cards in these tests differ only in
    // the board they open and in a share mode set beforehand.
    bool OpenLocal(uint32_t board) { return Open(board, false, BOARDTYPE_VRD, nullptr); }
    VRDDeviceID DeviceID() const { return m_deviceID; }
};

}  // namespace

TEST_F(SimBoards, OpensBoardsInOrderAndNotPastTheLast) {
    Card a, b, c;
    ASSERT_TRUE(a.OpenLocal(0));
    EXPECT_TRUE(a.IsOpen());
    EXPECT_EQ(a.DeviceID(), DEVICE_ID_TOLVAN4);
    EXPECT_FALSE(a.IsRemote());
    ASSERT_TRUE(b.OpenLocal(1));
    EXPECT_EQ(b.DeviceID(), DEVICE_ID_VELMAR88);
    // The fixture simulates boards 0 and 1, so 2 is the first number with nothing behind it. A
    // failed open must leave the card closed, not half open.
    EXPECT_FALSE(c.OpenLocal(2));
    EXPECT_FALSE(c.IsOpen());
    // The frame-buffer values follow from the model and the channel-1 defaults.
    EXPECT_EQ(a.GetFrameBufferBytes(), GetFrameBufferSize(DEVICE_ID_TOLVAN4, VRD_FG_1920x1080, VRDFrameBufferFormat(0)));
    EXPECT_EQ(a.GetFrameBufferCount(), GetNumFrameBuffers(DEVICE_ID_TOLVAN4, VRD_FG_1920x1080, VRDFrameBufferFormat(0)));
    // Frame buffers are numbered from zero, so the last one is the count minus one. A card that
    // was never opened answers -1, which is no buffer's number.
    EXPECT_EQ(a.GetLastFrameBuffer(), static_cast<int32_t>(a.GetFrameBufferCount()) - 1);
    uint32_t v = 0;
    ASSERT_TRUE(a.GetDriverVersionRegister(&v));
    EXPECT_NE(v & 0x2000u, 0u);
    ASSERT_TRUE(a.ReadRegister(kVRegPciCode, v));
    EXPECT_EQ(v, 0u);  // no "DB" code in a simulated board's identifier by default
    EXPECT_TRUE(a.Close());
    EXPECT_FALSE(a.IsOpen());
    // Once closed, the card refuses register reads, yet a second Close still succeeds, so callers
    // may close without tracking whether they already have.
    EXPECT_FALSE(a.ReadRegister(50, v));
    EXPECT_TRUE(a.Close());
    Card closed;
    EXPECT_EQ(closed.GetLastFrameBuffer(), -1);
}

// The code is "DB" plus two digits, read as hexadecimal, with other text allowed on both sides:
// "DB11x" gives 0xDB11. Zero means no code, and it is the answer for a pair that is not accepted
// (DB12, DB0A) as well as for a string that ends too soon.
TEST(DriverBoundary, PciCodeFromTheInstanceIdentifier) {
    struct {
        const char* id;
        uint32_t code;
    } cases[] = {{"PCI\\VEN_10CF&DEV_DB07&SUBSYS", 0xDB07}, {"x DB01", 0xDB01}, {"DB10", 0xDB10}, {"DB11x", 0xDB11},
                 {"DEV_DB12", 0},  {"DEV_DB0A", 0}, {"no code", 0}, {"DB", 0}, {"DB0", 0}};
    for (const auto& c : cases) EXPECT_EQ(CVRDWinDriverInterface::PciCodeFromInstanceId(c.id), c.code) << c.id;
}

// The same fixture with a board whose identifier carries a code. The default boards have none, and
// there the register reads 0.
class PciBoard : public SimBoards {
    std::string Config() const override { return "tolvan4 pci=DB07"; }
};

TEST_F(PciBoard, OpenWritesThePciCodeToItsVirtualRegister) {
    Card a;
    ASSERT_TRUE(a.OpenLocal(0));
    uint32_t v = 0;
    ASSERT_TRUE(a.ReadRegister(kVRegPciCode, v));
    EXPECT_EQ(v, 0xDB07u);
}

TEST_F(SimBoards, RegistersWrittenByOneProcessAreReadByAnother) {
    Card a;
    ASSERT_TRUE(a.OpenLocal(0));
    // The child reports by number which step failed: 1 for the open, 2 for the masked write, 3 for
    // the virtual register. The parent's card is opened before the child writes, so the values
    // must reach a handle that already exists.
    ASSERT_EQ(InChild([] {
                  Card b;
                  if (!b.OpenLocal(0)) return 1;
                  // A write shifts the value up and then masks it: 0x5A << 8 is 0x5A00, inside
                  // 0xFF00. The masked read below undoes this and gives 0x5A again, while a read
                  // of the whole register shows 0x5A00.
                  if (!b.WriteRegister(kPlainRegister, 0x5A, 0xFF00, 8)) return 2;
                  return b.WriteRegister(kSpareVirtualRegister, 77) ? 0 : 3;
              }),
              0);
    uint32_t v = 0;
    ASSERT_TRUE(a.ReadRegister(kPlainRegister, v));
    EXPECT_EQ(v, 0x5A00u);
    ASSERT_TRUE(a.ReadRegister(kPlainRegister, &v, 0xFF00, 8));
    EXPECT_EQ(v, 0x5Au);
    ASSERT_TRUE(a.ReadRegister(kSpareVirtualRegister, v));
    EXPECT_EQ(v, 77u);
    // The cast selects the pointer overload; a null destination is answered with false.
    EXPECT_FALSE(a.ReadRegister(kPlainRegister, static_cast<uint32_t*>(nullptr)));
}

TEST_F(SimBoards, ReadRegisterMultiStopsAtTheFirstFailure) {
    Card a;
    ASSERT_TRUE(a.OpenLocal(0));
    // Each record holds register, value, mask and shift. The 7 in the last one is a marker that a
    // read of register 55 would be expected to overwrite.
    VRDRegisterInfo recs[4] = {{50, 0, 0xFFFFFFFF, 0}, {54, 0, 0xFF, 0}, {9999, 0, 0xFFFFFFFF, 0}, {55, 7, 0xFFFFFFFF, 0}};
    uint32_t failing = 0;
    EXPECT_FALSE(a.ReadRegisterMulti(4, &failing, recs));
    // The failure is reported as the register number, not as the record's index, which would be 2.
    // Records before it keep the values already read.
    EXPECT_EQ(failing, 9999u);
    EXPECT_EQ(recs[0].value, 0x10518400u);
    EXPECT_EQ(recs[1].value, static_cast<uint32_t>('Z'));
    EXPECT_EQ(recs[3].value, 7u);  // not read
    EXPECT_TRUE(a.ReadRegisterMulti(0, &failing, nullptr));
    // The batched message form of the same reads.
    VRDRegisterReadMsg msg({50, 9999, 54});
    // Unlike ReadRegisterMulti, the message carries on past a bad register: 9999 is left out of
    // the results and the send still succeeds.
    ASSERT_TRUE(a.SendMessage(&msg.header));
    std::map<uint32_t, uint32_t> values;
    ASSERT_TRUE(msg.GetResults(values));
    // The size is checked before the lookup because operator[] on a map would add a missing key.
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(values[50], 0x10518400u);
}

TEST_F(SimBoards, SubscriptionsAndWaits) {
    Card a;
    ASSERT_TRUE(a.OpenLocal(0));
    VRDEventHandle h = 0;
    // Without a subscription a wait sleeps out its time and answers false.
    EXPECT_FALSE(a.WaitForInterrupt(eOutput1, 20));
    ASSERT_TRUE(a.ConfigureInterrupt(true, eOutput1));
    // Enabling the interrupt and subscribing to it are separate steps, and a wait needs both: the
    // subscription supplies the event, the enable lets the board signal it.
    ASSERT_TRUE(a.ConfigureSubscription(true, eOutput1, h));
    ASSERT_NE(h, 0u);
    VRDEventHandle again = 0;
    ASSERT_TRUE(a.ConfigureSubscription(true, eOutput1, again));
    EXPECT_EQ(again, h);  // one event per type
    uint32_t before = 0, after = 0;
    ASSERT_TRUE(a.getInterruptCount(eOutput1, &before));
    const int waits = 12;
    for (int i = 0; i < waits; ++i) EXPECT_TRUE(a.WaitForInterrupt(eOutput1, 200));
    ASSERT_TRUE(a.getInterruptCount(eOutput1, &after));
    EXPECT_EQ(a.m_eventCounts[eOutput1], static_cast<uint32_t>(waits));
    // One interrupt may already be pending when the first count is taken, so 12 waits guarantee
    // only 11 further counts. There is no upper limit because the board may raise more interrupts
    // than are waited for.
    EXPECT_GE(after - before, static_cast<uint32_t>(waits - 1));
    // A new subscription restarts the event count.
    ASSERT_TRUE(a.ConfigureSubscription(false, eOutput1, h));
    EXPECT_EQ(h, 0u);
    ASSERT_TRUE(a.ConfigureSubscription(true, eOutput1, h));
    EXPECT_EQ(a.m_eventCounts[eOutput1], 0u);
    EXPECT_TRUE(a.WaitForInterrupt(eOutput1, 200));
    EXPECT_FALSE(a.ConfigureInterrupt(true, static_cast<VRDInterruptEnum>(41)));
}

TEST_F(SimBoards, CloseReleasesEverythingThisProcessOpened) {
    Card a;
    ASSERT_TRUE(a.OpenLocal(0));
    VRDEventHandle h = 0;
    // A type that the usual close list leaves out, and memory window 2.
    ASSERT_TRUE(a.ConfigureSubscription(true, eUart2Rx, h));
    // This overwrites the first handle in h. Nothing is lost, since the card keeps its own handle
    // for each type in m_eventHandles, and Close works from the card's state.
    ASSERT_TRUE(a.ConfigureSubscription(true, eInput3, h));
    ASSERT_TRUE(a.MapMemoryWindow2());
    ASSERT_NE(a.m_memoryWindow2, nullptr);
    ASSERT_TRUE(a.MapFrameBuffers());
    ASSERT_TRUE(a.ConfigureInterrupt(true, eInput1));
    ASSERT_TRUE(a.Close());
    for (int t = 0; t < eNumInterruptTypes; ++t) EXPECT_EQ(a.m_eventHandles[t], 0u) << t;
    EXPECT_EQ(a.m_memoryWindow2, nullptr);
    // The interrupt enable went with the handle: another opener's wait is not fed by it.
    Card b;
    ASSERT_TRUE(b.OpenLocal(0));
    // This card subscribes but deliberately does not enable the interrupt. If the enable made by
    // the first card had outlived its Close, the wait below would succeed.
    ASSERT_TRUE(b.ConfigureSubscription(true, eInput1, h));
    EXPECT_FALSE(b.WaitForInterrupt(eInput1, 60));
}

TEST_F(SimBoards, DmaAndBufferLocking) {
    Card a;
    ASSERT_TRUE(a.OpenLocal(0));
    std::vector<uint8_t> out(1024), in(1024);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i ^ 0x5A);
    ASSERT_TRUE(a.DmaTransfer(1, false, 3, out.data(), 64, 1024, true));
    // The second argument gives the direction: false above wrote to the board, true reads back.
    // The input buffer starts as zeros, so it can match the pattern only if the data made the
    // round trip.
    ASSERT_TRUE(a.DmaTransfer(1, true, 3, in.data(), 64, 1024, true));
    EXPECT_EQ(in, out);
    // It landed where frame 3 lies in the mapped frame memory.
    ASSERT_TRUE(a.MapFrameBuffers());
    uint8_t* base = nullptr;
    {
        struct Peek : CVRDWinDriverInterface {
            using CVRDWinDriverInterface::m_frameBufferBase;
        };
        base = static_cast<uint8_t*>(static_cast<Peek&>(static_cast<CVRDWinDriverInterface&>(a)).m_frameBufferBase);
    }
    ASSERT_NE(base, nullptr);
    // The address is three whole frames plus the transfer's offset of 64 bytes. The ull suffix
    // makes the multiplication at least 64 bits wide, so large frames cannot overflow it.
    EXPECT_EQ(std::memcmp(base + 3ull * a.GetFrameBufferBytes() + 64, out.data(), 1024), 0);
    EXPECT_FALSE(a.DmaTransfer(1, true, 100000, in.data(), 0, 1024, true));
    // Locking and unlocking; unlocking a buffer never locked still succeeds.
    ASSERT_TRUE(a.DmaLock(out.data(), 1024));
    EXPECT_TRUE(a.DmaUnlock(in.data()));
    EXPECT_TRUE(a.DmaUnlock(out.data()));
    // Both buffers are unlocked by now, so this also shows that having nothing left to release
    // counts as success.
    EXPECT_TRUE(a.DmaUnlockAll());
    EXPECT_TRUE(a.DmaTransferSegmented(2, false, 0, out.data(), 0, 16, 4, 32, 64, true));
    CHANNEL_P2P_STRUCT p2p{};
    EXPECT_FALSE(a.DmaP2P(1, 0, false, 0, 0, 0, 0, 0, 0, nullptr));
    EXPECT_FALSE(a.DmaP2P(1, 0, false, 0, 0, 0, 0, 0, 0, &p2p));  // size not 32
}

TEST_F(SimBoards, RingflowCommandsReachTheBoard) {
    Card a;
    ASSERT_TRUE(a.OpenLocal(0));
    // A ring started waits for the next frame ("starting").
    const std::unique_ptr<ZAVSimBoard> board = HeldBoard(0);
    ASSERT_TRUE(board);
    VRDRingflowCommand c{};
    c.command = 15;
    EXPECT_TRUE(a.Ringflow(&c));  // above 14: answered without the driver
    c = VRDRingflowCommand{};
    c.command = 0;
    c.circulationCode = 0;
    c.value1 = 2;
    c.value2 = 9;
    c.value3 = 0;
    c.value4 = 1;
    c.options[0] = 1;
    // Command 0 stores the ring's settings: value1 and value2, here 2 and 9, come back as words 2
    // and 3 of the status record.
    ASSERT_TRUE(a.Ringflow(&c));
    c.command = 1;
    ASSERT_TRUE(a.Ringflow(&c));
    uint8_t status[80] = {};
    c.command = 4;
    c.a = status;
    ASSERT_TRUE(a.Ringflow(&c));
    uint32_t words[5];
    // The status arrives as plain bytes, so it is copied into words instead of being read through
    // a cast pointer, which would break alignment and aliasing rules.
    std::memcpy(words, status, sizeof(words));
    EXPECT_EQ(words[1], 2u);  // starting
    EXPECT_EQ(words[2], 2u);
    EXPECT_EQ(words[3], 9u);
    c.a = nullptr;
    EXPECT_FALSE(a.Ringflow(&c));  // status needs its record
    VRDRingflowStatusMsg stat(0);
    ASSERT_TRUE(a.SendMessage(&stat.header));
    EXPECT_EQ(stat.state, 2u);
    EXPECT_EQ(stat.audioSystem, 0u);
    // A transfer whose audio byte count is 6 is refused before the driver.
    VRDRingflowTransferDescriptor descriptor{};
    VRDRingflowTransferResult result{};
    descriptor.audioBytes = 6;
    c.command = 8;
    c.a = &descriptor;
    c.b = &result;
    EXPECT_FALSE(a.Ringflow(&c));
    c.command = 2;
    // The pointers from the refused transfer are cleared because command 2 needs neither record.
    c.a = c.b = nullptr;
    EXPECT_TRUE(a.Ringflow(&c));
}

TEST_F(SimBoards, BitfileInformationComesFromTheFlash) {
    Card a;
    ASSERT_TRUE(a.OpenLocal(0));
    VRDBitFileInfo info;
    // Filling the record with 0x11 first means that the zero words and the string ends checked
    // below must have been written by the call.
    std::memset(&info, 0x11, sizeof(info));
    ASSERT_TRUE(a.DriverGetBitFileInformation(info, 0));
    EXPECT_EQ(info.bitfileType, 39u);  // Tolvan 4
    EXPECT_EQ(info.recordSize, 1028u);
    EXPECT_EQ(info.word0, 0u);
    EXPECT_EQ(info.word88, 0u);
    EXPECT_STREQ(info.designName, "tolvan4_top.ncd;Use");
    EXPECT_STREQ(info.partName, "7k325tffg900");
    EXPECT_STREQ(info.date, "2026/12/01");
    EXPECT_EQ(info.bitstreamLength, 0x00A00000u);
    EXPECT_TRUE(a.SwitchBitfile(DEVICE_ID_TOLVAN4, 0));
}

TEST(DriverBoundary, BitstreamHeaderSyncWordPlaceFollowsThePart) {
    // Builds a 256-byte file header: a 13-byte preamble, four tagged texts, then tag 'e' with the
    // length. syncAfterE counts from the 'e' to the four 0xFF bytes before the sync word, so 5
    // means no padding, since the tag and its length take five bytes.
    auto build = [](const std::string& part, size_t syncAfterE) {
        std::vector<uint8_t> b = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
        auto field = [&b](char tag, const std::string& t) {
            b.push_back(static_cast<uint8_t>(tag));
            b.push_back(0);
            // The length counts the closing zero, so "design" is stored as 7. The high byte is
            // fixed at 0, which limits a text to 254 characters.
            b.push_back(static_cast<uint8_t>(t.size() + 1));
            b.insert(b.end(), t.begin(), t.end());
            b.push_back(0);
        };
        field('a', "design");
        field('b', part);
        field('c', "2001/02/03");
        field('d', "04:05:06");
        size_t e = b.size();
        b.insert(b.end(), {'e', 0, 0, 1, 0});
        while (b.size() < e + syncAfterE) b.push_back(0x20);
        b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66});
        b.resize(256, 0);
        return b;
    };
    struct {
        const char* part;
        size_t at;
    } good[] = {{"6vlx130t", 49}, {"5vlx", 49}, {"7k160t", 49}, {"6slx45t", 17}, {"7a100t", 17}, {"3s1400a", 5}};
    for (const auto& g : good) {
        VRDBitFileInfo info{};
        auto b = build(g.part, g.at);
        ASSERT_TRUE(CVRDDriverInterface::ParseBitstreamHeader(b.data(), b.size(), info)) << g.part;
        EXPECT_STREQ(info.partName, g.part);
        EXPECT_EQ(info.bitstreamLength, 256u);
        // Puts the sync word where a different part would have it. The parser must refuse this, so
        // it has to check the one place that belongs to the part and not search for the word.
        auto wrong = build(g.part, g.at == 5 ? 17 : 5);
        EXPECT_FALSE(CVRDDriverInterface::ParseBitstreamHeader(wrong.data(), wrong.size(), info)) << g.part;
    }
    auto b = build("6slx", 17);
    // The preamble fills bytes 0 to 12, so byte 13 is the tag 'a' of the first field.
    b[13] = 'x';
    VRDBitFileInfo info{};
    EXPECT_FALSE(CVRDDriverInterface::ParseBitstreamHeader(b.data(), b.size(), info));
    b = build("6slx", 17);
    // Byte 14 is the high half of the first field's length, which turns 7 into 0xFF07, or 65287,
    // in a buffer of 256 bytes.
    b[14] = 0xFF;  // a length running past the buffer
    EXPECT_FALSE(CVRDDriverInterface::ParseBitstreamHeader(b.data(), b.size(), info));
}

TEST_F(SimBoards, ExclusiveOpenKeepsOtherOpenersOut) {
    Card a, b;
    // The share mode is set before the open it applies to. It survives Close, which is why the
    // last open below is still an exclusive one and fails.
    ASSERT_TRUE(a.SetShareMode(false));
    ASSERT_TRUE(a.OpenLocal(1));
    EXPECT_FALSE(b.OpenLocal(1));
    ASSERT_TRUE(a.Close());
    EXPECT_TRUE(b.OpenLocal(1));
    EXPECT_FALSE(a.OpenLocal(1));  // and now the shared opener keeps the exclusive one out
}
