// The older device module: components by flags, the checked claim (another
// program's claim answers 2; an "auto" claim goes again at Close), the
// queries of the feature card, the serial port and playout components.
#include "media/devices/tests/DeviceTestSupport.h"

#include "media/core/RynDataBuffer.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynDataStamp.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataDeviceFeatures.h"
#include "media/core/data/RynDataFrame.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/devices/RynDeviceFactory.h"
#include "media/devices/RynDeviceVrd.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDWinDriverInterface.h"
#include "sdk/src/CVRDCard.h"

#include <memory>

namespace {

constexpr uint32_t kAuto = 0x6175746F;
constexpr uint32_t kZoRa = 0x5A6F5261;

class Older : public devtest::Boards {
protected:
    // Sets the record but does not open the module, so a test can probe it before Open or set a
    // fuller record first. The cast is unchecked and relies on CreateDevice(0, 0) giving the older
    // module.
    std::unique_ptr<RynDeviceVrd> Make(int64_t components, uint32_t signature = 0, int mode = 1, int64_t flags = 13) {
        std::unique_ptr<RynDeviceVrd> d(static_cast<RynDeviceVrd*>(RynDeviceFactory::CreateDevice(0, 0)));
        RynDataDevice record;
        record.SetType64(RynDataDevice::kBoardIndex, 0);
        record.SetType64(RynDataDevice::kOpenMode, components);
        record.SetType64(RynDataDevice::kSignature, signature);
        record.SetType64(RynDataDevice::kDirection, mode);
        record.SetType64(RynDataDevice::kTransfer, flags);
        d->Set(&record);
        return d;
    }
    // Reads the claim back through a card object of its own, independent of the module under test.
    // A process id of 0 means that the board has no owner.
    std::pair<uint32_t, int32_t> Owner() {
        CVRDCard card(0, false, 256);
        uint32_t code = 0;
        int32_t pid = 0;
        card.GetBoardOwner(code, pid);
        return {code, pid};
    }
};

TEST_F(Older, BeforeOpenAndBadRequests)
{
    auto d = Make(0x18, 0, 3);
    RynDataDevice record;
    // The feature card that answers this query is only made during Open, so the answer here is 7.
    EXPECT_EQ(d->Query(&record), 7);
    RynDataControl wait(RynDataControl::kCommand, RynDataControl::kWaitVertical);
    EXPECT_EQ(d->Write(&wait), 7);
    EXPECT_EQ(d->Open(uint8_t(0)), 3);  // mode 3, after the feature card was made
    // The failed Open leaves the feature card in place, so the query that answered 7 above now
    // succeeds.
    EXPECT_EQ(d->Query(&record), 0);
    EXPECT_EQ(d->Write(&wait), 7);  // no wait component
    RynDataFrame frame;
    EXPECT_EQ(d->TransferFrame(&frame, true), 3);
}

TEST_F(Older, FeatureCardAnswersTheDefaultDeviceFlag)
{
    auto board = Board(0);
    // The full mask with shift 0 replaces the whole register. This has to come before the lookup
    // and the queries that read the flag back.
    board->WriteRegister(kVRegIsDefaultDevice, 1, 0xFFFFFFFFu, 0);
    EXPECT_EQ(RynDeviceFactory::FindDefaultDevice(0), 0);
    auto d = Make(0x08);
    ASSERT_EQ(d->Open(uint8_t(0)), 0);
    RynDataDevice record;
    ASSERT_EQ(d->Query(&record), 0);
    EXPECT_EQ(record.Get64(RynDataDevice::kDefaultDevice), 1);
    RynDataDeviceFeatures features;
    ASSERT_EQ(d->Query(&features), 0);
    int64_t bits = 0;
    features.QueryType64(RynDataDeviceFeatures::kFeatures, &bits);
    EXPECT_EQ(bits & 0x200, 0);
    // Comparing with the mask itself requires all three bits, 0x40, 0x02 and 0x01; a nonzero test
    // would pass with just one of them.
    EXPECT_EQ(bits & 0x43, 0x43);
    RynDataStamp stamp;
    EXPECT_EQ(d->Query(&stamp), 0);
}

TEST_F(Older, AutoClaimIsReleasedAtCloseAndATakenBoardAnswers2)
{
    {
        auto d = Make(0x04 | 0x08, kAuto);
        ASSERT_EQ(d->Open(uint8_t(0)), 0);
        EXPECT_EQ(Owner().first, kAuto);
        // Closed explicitly, so that the release is seen while the module object still exists.
        d->Close();
        EXPECT_EQ(Owner().second, 0);
    }
    CVRDCard owner(0, false, 256);
    ASSERT_TRUE(owner.ClaimBoardForApplication(kZoRa, int32_t(getpid())));
    // A claim is recorded with a process id, so the competing Open has to run in another process;
    // its answer comes back as the child's result.
    const int child = devtest::InChild([&] {
        auto d = Make(0x04, kAuto);
        return d->Open(uint8_t(0));
    });
    EXPECT_EQ(child, 2);
    owner.ReleaseBoardForApplication(kZoRa, int32_t(getpid()));
}

TEST_F(Older, SerialPortAndPlayoutComponents)
{
    auto board = Board(0);
    auto d = Make(0x01 | 0x02 | 0x08 | 0x10 | 0x20, 0, 1, 15);
    RynDataDevice record;
    // Make has no parameter for the ring depth, so a second record repeats the components and
    // flags and adds it, still before Open.
    record.SetType64(RynDataDevice::kBoardIndex, 0);
    record.SetType64(RynDataDevice::kOpenMode, 0x01 | 0x02 | 0x08 | 0x10 | 0x20);
    record.SetType64(RynDataDevice::kDirection, RynDataDevice::kOutput);
    record.SetType64(RynDataDevice::kTransfer, 15);  // two channels, audio, time code
    record.SetType64(RynDataDevice::kRingDepth, 8);
    d->Set(&record);
    ASSERT_EQ(d->Open(uint8_t(0)), 0);
    uint8_t bytes[3] = {0x20, 0x01, 0x21};
    RynDataBuffer out;
    // The buffer record carries the address as a 64-bit integer, so the array must stay alive
    // until the call returns.
    out.SetType64(RynDataBuffer::kData, int64_t(reinterpret_cast<intptr_t>(bytes)));
    out.SetType64(RynDataBuffer::kSize, 3);
    ASSERT_EQ(d->Write(&out), 0);
    uint8_t sent[8] = {};
    // Room for 8 bytes lets surplus output show up as a count above 3.
    ASSERT_EQ(board->UartPeekTransmit(sent, sizeof sent), 3u);
    EXPECT_EQ(sent[2], 0x21);
    const uint8_t reply[2] = {0x10, 0x01};
    board->UartReceive(reply, 2);
    uint8_t in[4] = {};
    RynDataBuffer b;
    b.SetType64(RynDataBuffer::kData, int64_t(reinterpret_cast<intptr_t>(in)));
    // The size is the capacity going in. Only 2 bytes are waiting for these 4 places, and the
    // short read still answers 0 and reports 2 transferred.
    b.SetType64(RynDataBuffer::kSize, 4);
    ASSERT_EQ(d->Read(&b), 0);
    EXPECT_EQ(b.Get64(RynDataBuffer::kTransferred), 2);
    RynDataDevice q;
    ASSERT_EQ(d->Query(&q), 0);
    EXPECT_GE(q.Get64(RynDataDevice::kRingFrames), 1);
    // Flags 15 (binary 1111) have bit 1 set, so a depth of 3 gives 3 / 2 = 1 in whole frames;
    // Make's default of 13 (binary 1101) leaves that bit clear.
    RynDataControl reconfigure(RynDataControl::kCommand, RynDataControl::kConfigureDepth3);
    EXPECT_EQ(d->Write(&reconfigure), 0);
    ASSERT_EQ(d->Query(&q), 0);
    EXPECT_EQ(q.Get64(RynDataDevice::kRingFrames), 1);  // 3 frames halved by flags bit 1
    RynDataControl wait(RynDataControl::kCommand, RynDataControl::kWaitVertical);
    EXPECT_EQ(d->Write(&wait), 0);
    // With the same components the plain wait succeeds but this one answers 7, the code also given
    // when the wait component is absent.
    RynDataControl wait2(RynDataControl::kCommand, RynDataControl::kWaitVertical3);
    EXPECT_EQ(d->Write(&wait2), 7);
}

}  // namespace
