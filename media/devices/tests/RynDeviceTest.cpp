// The device module base, the format maps, the factory and the card device
// module's open, claim, query and configuration on the simulated board.
#include "media/devices/tests/DeviceTestSupport.h"

#include "media/core/RynDataControl.h"
#include "media/core/RynDataStamp.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataDeviceFeatures.h"
#include "media/devices/RynDevice.h"
#include "media/devices/RynDevice2Vrd.h"
#include "media/devices/RynDeviceFactory.h"
#include "media/devices/ZAVPixelFormatVrd.h"
#include "media/devices/ZAVVideoFormatVrd.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDVideoFormats.h"

#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kZoRa = 0x5A6F5261;  // 'ZoRa'

using devtest::Boards;

// Frames a second of the SDK's frame-rate codes, indexed by the code.
double FramesPerSecond(VRDFrameRate rate)
{
    // Codes 2, 4, 7, 10, 12 and 14 are the rates divided by 1.001, so code 4 is 29.97. The
    // position in the table is the code, so the order must stay as it is.
    static const double kFps[16] = {0,  60, 60 / 1.001, 30, 30 / 1.001, 25, 24, 24 / 1.001, 50, 48, 48 / 1.001,
                                    120, 120 / 1.001, 15, 15 / 1.001, 19};
    const int code = int(rate);
    // A code outside 0-15 gives 0, which makes the rate comparison fail instead of reading past
    // the table.
    return code >= 0 && code < 16 ? kFps[code] : 0;
}

TEST(FormatMaps, CardAndFrameworkNumbersBothWays)
{
    struct Case { int card, framework; };
    // The map is not one to one: card formats 18 and 23 both give framework format 29. Card
    // numbers without a counterpart, such as 999 and 0, give 0.
    for (const Case& c : {Case{32, 2}, Case{34, 1}, Case{999, 0}, Case{0, 0}, Case{18, 29}, Case{23, 29}, Case{105, 77},
                          Case{110, 44}, Case{33, 7}})
        EXPECT_EQ(ZAVVideoFormatVrd::FrameworkIndex(c.card), c.framework) << c.card;
    EXPECT_EQ(ZAVVideoFormatVrd(32).GetIndex(), 2);
    EXPECT_STREQ(ZAVVideoFormatVrd(32).GetName(), ZAVVideoFormat(2).GetName());
    EXPECT_EQ(ZAVVideoFormatVrd::CardFormat(2), 32);
    EXPECT_EQ(ZAVVideoFormatVrd::CardFormat(29), 23);  // first row of the pair
    // Framework formats 2 and 3 share card format 32, but the way back from 32 gives 2.
    EXPECT_EQ(ZAVVideoFormatVrd::CardFormat(3), 32);
    EXPECT_EQ(ZAVVideoFormatVrd::CardFormat(68), 0);
    // Every framework format the card runs has the card format's frame rate
    // and line count (525p59.94 borrows 525 59.94's card format as the table
    // has it: a card without 525p runs it interlaced at the same frame count).
    for (int index = 1; index <= 77; ++index) {
        const int card = ZAVVideoFormatVrd::CardFormat(index);
        if (card == 0 || index == 3)
            continue;
        const ZAVVideoFormat framework(index);
        const double fps = framework.GetFrameRate();
        const double cardFps = FramesPerSecond(GetVideoFormatFrameRate(VRDVideoFormat(card)));
        // The tolerance must stay below 0.024, the gap between 24 and 23.976, or a format mapped
        // to the wrong one of the two would pass.
        EXPECT_NEAR(cardFps, fps, 0.01) << framework.GetName() << " on card format " << card;
    }
    struct Pix { int card, id; };
    // The two directions are separate maps here as well: card format 26 gives 0, while format 25
    // below leads to card format 26.
    for (const Pix& p : {Pix{22, 24}, Pix{21, 0}, Pix{0, 1}, Pix{20, 21}, Pix{24, 31}, Pix{25, 32}, Pix{23, 0},
                         Pix{26, 0}})
        EXPECT_EQ(ZAVPixelFormatVrd::PixelFormatId(p.card), p.id) << p.card;
    EXPECT_EQ(ZAVPixelFormatVrd(22).GetId(), 24);
    EXPECT_EQ(ZAVPixelFormatVrd::CardFormat(2), 1);
    EXPECT_EQ(ZAVPixelFormatVrd::CardFormat(25), 26);
    // Code 4 is 29.97 and code 1 is 60 in the table of FramesPerSecond; 17 has no card rate and
    // gives 0.
    EXPECT_EQ(RynRateToVRDFrameRate(10), 4);
    EXPECT_EQ(RynRateToVRDFrameRate(16), 1);
    EXPECT_EQ(RynRateToVRDFrameRate(17), 0);
}

TEST(RynDeviceBase, RecordAccessorsAndDefaults)
{
    RynDevice device;
    EXPECT_TRUE(device.IsName("RynDevice"));
    EXPECT_TRUE(device.GetCaptionsEnabled());
    RynDataDevice record;
    ASSERT_EQ(device.Query(&record), 0);
    EXPECT_EQ(record.Get64(RynDataDevice::kRingDepth), 8);
    EXPECT_EQ(record.Get64(RynDataDevice::kBoardIndex), -1);
    // 78 is one past the last framework format. It is refused with 8, and the next check shows
    // that the stored format is left at 0.
    EXPECT_EQ(device.SetVideoFormat(78), 8);
    EXPECT_EQ(device.GetVideoFormat(), 0);
    EXPECT_EQ(device.SetVideoFormat(16), 0);
    EXPECT_EQ(device.GetVideoFormat(), 16);
    EXPECT_EQ(device.SetPixelFormat(37), 8);
    EXPECT_EQ(device.SetMode(2), 0);
    EXPECT_EQ(device.GetMode(), 2);
    EXPECT_EQ(device.SetRateMultiplier(2), 0);
    EXPECT_EQ(device.GetRateMultiplier(), 2u);
    EXPECT_EQ(device.SetCaptionsEnabled(false), 0);
    EXPECT_FALSE(device.GetCaptionsEnabled());
    // The base module has no card behind it: configuring answers 1, while Open still answers 0.
    EXPECT_EQ(device.ConfigureChannel(0), 1);
    EXPECT_EQ(device.Open(uint8_t(1)), 0);
    RynDataStamp stamp;
    EXPECT_EQ(device.Query(&stamp), 3);
    EXPECT_EQ(device.Read(&record), 3);
}

TEST_F(Boards, FactoryCountsNamesAndCreates)
{
    EXPECT_EQ(RynDeviceFactory::GetDeviceCount(), 2u);
    // The default configuration has two boards, so index 2 is the first one that does not exist.
    EXPECT_EQ(RynDeviceFactory::CreateDevice(2, 1), nullptr);
    std::unique_ptr<RynDevice> card(RynDeviceFactory::CreateDevice(1, 1));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->IsName("RynDevice2Vrd"));
    // The second argument selects the module class: 1 makes RynDevice2Vrd and 0 makes
    // RynDeviceVrd. The caller owns the object.
    std::unique_ptr<RynDevice> older(RynDeviceFactory::CreateDevice(0, 0));
    ASSERT_NE(older, nullptr);
    EXPECT_TRUE(older->IsName("RynDeviceVrd"));

    char name[64];
    RynDeviceFactory::GetDeviceName(name, sizeof name, 0);
    const std::string full = name;
    ASSERT_FALSE(full.empty());
    char exact[64];
    // The size counts the ending zero, so length plus one is the smallest buffer that works. One
    // byte less gives an empty text, not a cut one.
    RynDeviceFactory::GetDeviceName(exact, unsigned(full.size() + 1), 0);
    EXPECT_EQ(full, exact);
    char tooSmall[64] = "x";
    RynDeviceFactory::GetDeviceName(tooSmall, unsigned(full.size()), 0);
    EXPECT_STREQ(tooSmall, "");
    char beyond[8] = "x";
    RynDeviceFactory::GetDeviceName(beyond, sizeof beyond, 5);
    EXPECT_STREQ(beyond, "");
    RynDeviceFactory::GetDeviceName(nullptr, 10, 0);
}

TEST_F(Boards, FindDefaultDeviceReadsTheFlagOfEachBoard)
{
    // No board has the flag set yet, which answers -1. The write below goes through a separate
    // attachment to board 1, so the factory has to read the register of the board itself.
    EXPECT_EQ(RynDeviceFactory::FindDefaultDevice(1), -1);
    auto second = Board(1);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->WriteRegister(kVRegIsDefaultDevice, 1, 0xFFFFFFFFu, 0));
    EXPECT_EQ(RynDeviceFactory::FindDefaultDevice(1), 1);
}

class CardModule : public Boards {
protected:
    // Prepares a module for board 0 but does not open it, because Open needs the board index and
    // signature from the record. The cast holds only while CreateDevice(0, 1) makes a
    // RynDevice2Vrd.
    std::unique_ptr<RynDevice2Vrd> Make(uint32_t signature, int mode = 1, int64_t flags = 13) {
        std::unique_ptr<RynDevice2Vrd> d(static_cast<RynDevice2Vrd*>(RynDeviceFactory::CreateDevice(0, 1)));
        RynDataDevice record;
        record.SetType64(RynDataDevice::kBoardIndex, 0);
        record.SetType64(RynDataDevice::kSignature, signature);
        record.SetType64(RynDataDevice::kDirection, mode);
        record.SetType64(RynDataDevice::kTransfer, flags);
        d->Set(&record);
        return d;
    }
};

TEST_F(CardModule, OpenWithoutSignatureNeitherClaimsNorQueriesFeatures)
{
    auto d = Make(0);
    EXPECT_EQ(d->Open(uint8_t(1)), 0);
    EXPECT_FALSE(d->IsClaimed());
    RynDataDeviceFeatures features;
    ASSERT_EQ(d->Query(&features), 0);
    // Starts at -1 so that a query which leaves the value untouched fails the check for 0.
    int64_t bits = -1;
    features.QueryType64(RynDataDeviceFeatures::kFeatures, &bits);
    EXPECT_EQ(bits, 0);
    auto board = Board(0);
    uint32_t owner = 0;
    board->ReadRegister(kVRegOwnerCode, 0xFFFFFFFFu, 0, &owner);
    EXPECT_EQ(owner, 0u);
}

TEST_F(CardModule, BadBoardIndexAndQueriesBeforeOpen)
{
    RynDevice2Vrd d;
    RynDataDevice record;
    RynDataStamp stamp;
    EXPECT_EQ(d.Query(&record), 3);
    EXPECT_EQ(d.Query(&stamp), 3);
    EXPECT_EQ(d.Open(uint8_t(1)), 3);  // key 1 is -1
    // The index is valid as a number, but the test has only boards 0 and 1. Open fails as it does
    // for the unset index.
    record.SetType64(RynDataDevice::kBoardIndex, 7);
    d.Set(&record);
    EXPECT_EQ(d.Open(uint8_t(1)), 3);
    RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
    EXPECT_EQ(d.Write(&configure), 3);
}

TEST_F(CardModule, ClaimFeaturesAndASecondProcessIsRefused)
{
    auto d = Make(kZoRa);
    ASSERT_EQ(d->Open(uint8_t(1)), 0);
    EXPECT_TRUE(d->IsClaimed());
    RynDataDeviceFeatures features;
    ASSERT_EQ(d->Query(&features), 0);
    int64_t bits = 0;
    features.QueryType64(RynDataDeviceFeatures::kFeatures, &bits);
    // 0x43 is bits 0, 1 and 6; the mask lets the model report further features without failing the
    // test.
    EXPECT_EQ(bits & 0x43, 0x43);  // capture, playout, RS-422 port on this model
    EXPECT_EQ(features.GetPath(RynDataDeviceFeatures::kName).IsEmpty(), false);
    int64_t videoCount = 0;
    features.QueryType64(RynDataDeviceFeatures::kList5Count, &videoCount);
    EXPECT_GT(videoCount, 10);
    auto board = Board(0);
    uint32_t flag = 0;
    board->ReadRegister(kVReg10374, 0xFFFFFFFFu, 0, &flag);
    EXPECT_EQ(flag, 1u);

    // Another process of the same application: the board is taken.
    const int child = devtest::InChild([&] {
        auto other = Make(kZoRa);
        const int r = other->Open(uint8_t(1));
        const bool claimed = other->IsClaimed();
        RynDataDevice record;
        const int q = other->Query(&record);  // still open without a claim
        other->Close();
        return (r == 2 && !claimed && q == 0) ? 0 : 10 + r;
    });
    EXPECT_EQ(child, 0);
    uint32_t ownerPid = 0;
    board->ReadRegister(kVRegOwnerPid, 0xFFFFFFFFu, 0, &ownerPid);
    // The refused child has called Close by now. The owner must still be this process, so closing
    // without a claim must not release another's.
    EXPECT_EQ(ownerPid, uint32_t(getpid()));

    d->Close();
    EXPECT_FALSE(d->IsClaimed());
    board->ReadRegister(kVRegOwnerPid, 0xFFFFFFFFu, 0, &ownerPid);
    EXPECT_EQ(ownerPid, 0u);
    board->ReadRegister(kVReg10374, 0xFFFFFFFFu, 0, &flag);
    EXPECT_EQ(flag, 0u);
}

TEST_F(CardModule, ConfigureBuildsTheRingOnceUnlessForced)
{
    auto d = Make(kZoRa, 2, 13);
    ASSERT_EQ(d->Open(uint8_t(1)), 0);
    RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
    ASSERT_EQ(d->Write(&configure), 0);
    RynDataDevice record;
    ASSERT_EQ(d->Query(&record), 0);
    // 14 is the reference for the steps below, where changed transfer flags must give another
    // ring.
    EXPECT_EQ(record.Get64(RynDataDevice::kRingFrames), 14);  // capture on this model: frames 0-13
    EXPECT_EQ(d->GetMode(), 2);
    std::vector<ZAVSimBoard::WriteLogEntry> log;
    ZAVSimBoard::SetWriteLog(&log);
    // Argument 0 configures only when something changed, and 1 forces it. Nothing changed here, so
    // register 5 must not appear in the log.
    ASSERT_EQ(d->ConfigureChannel(0), 0);
    ZAVSimBoard::SetWriteLog(nullptr);
    for (const auto& e : log)
        EXPECT_NE(e.reg, 5u) << "the second configure reprogrammed the card";
    ASSERT_EQ(d->ConfigureChannel(1), 0);

    RynDataDevice half;
    // The record is filled from the module first, so that Set changes the transfer flags and
    // leaves the other values as they are.
    d->Query(&half);
    // 15 is 13 with bit 1 added. The unforced configure notices the change and the ring goes from
    // 14 frames to 7.
    half.SetType64(RynDataDevice::kTransfer, 15);
    d->Set(&half);
    ASSERT_EQ(d->ConfigureChannel(0), 0);
    d->Query(&half);
    EXPECT_EQ(half.Get64(RynDataDevice::kRingFrames), 7);
    // 12 is the first value of 13 without bit 0, and configuring refuses it with 3.
    half.SetType64(RynDataDevice::kTransfer, 12);
    d->Set(&half);
    EXPECT_EQ(d->ConfigureChannel(0), 3);
    half.SetType64(RynDataDevice::kDirection, RynDataDevice::kNoDirection);
    d->Set(&half);
    EXPECT_EQ(d->ConfigureChannel(0), 3);
}

TEST_F(CardModule, PlayoutRingAndFormatPairs)
{
    auto d = Make(kZoRa, 1, 13);
    ASSERT_EQ(d->Open(uint8_t(1)), 0);
    ASSERT_EQ(d->ConfigureChannel(1), 0);
    RynDataDevice record;
    d->Query(&record);
    // The same flags gave 14 frames for capture; playout on this model gets 7.
    EXPECT_EQ(record.Get64(RynDataDevice::kRingFrames), 7);
    EXPECT_EQ(d->GetMode(), 1);
    // The framework's 1080p50 row under either card format of the pair.
    ASSERT_EQ(d->SetVideoFormat(29), 0);
    EXPECT_EQ(d->GetVideoFormat(), 29);
    auto board = Board(0);
    std::vector<ZAVSimBoard::WriteLogEntry> log;
    ZAVSimBoard::SetWriteLog(&log);
    EXPECT_EQ(d->SetVideoFormat(29), 0);
    ZAVSimBoard::SetWriteLog(nullptr);
    size_t writes = 0;
    // Writes to register 0 are left out of the count; setting the same format again may touch at
    // most one other register.
    for (const auto& e : log)
        writes += e.reg == 0 ? 0 : 1;
    EXPECT_LE(writes, 1u);  // only the interlace bits, no format change
    EXPECT_EQ(d->SetVideoFormat(78), 8);
    EXPECT_TRUE(d->CanDoVideoFormat(16));
    EXPECT_TRUE(d->CanDoPixelFormat(2));
    RynDataStamp stamp;
    // The same query answers 3 on a module that has not been opened.
    EXPECT_EQ(d->Query(&stamp), 0);
}

}  // namespace
