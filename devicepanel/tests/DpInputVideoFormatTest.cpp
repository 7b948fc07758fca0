// The format an SDI input reports: converter matching as a table, and on the
// simulated board a level-B 1080p50 signal under a UHDp50 primary read as
// 2Kp50 or 1080p50a by the input's raster code.
#include "devicepanel/support/DpInputVideoFormat.h"
#include "devicepanel/support/DpSupport.h"
#include "devicepanel/tests/DeviceSettingsTestSupport.h"
#include "sdk/src/VRDSimInputSignals.h"

using dptest::SettingsTest;

TEST(DpInputVideoFormat, BestConvertibleFormatTable)
{
    constexpr uint32_t kWithConverter = 0x10294700;
    constexpr uint32_t kWithout = 0x10518400;
    struct Case {
        uint32_t device;
        int format, target, expected;
    } cases[] = {
        {kWithConverter, 2, 32, 2},    // 1080i29.97 converts down to 525i29.97
        {kWithConverter, 29, 32, 2},   // its PsF twin does not, the interlaced twin does
        {kWithConverter, 11, 32, 11},  // nothing converts: unchanged
        {kWithout, 2, 32, 2},          // no converter: unchanged
        {kWithout, 29, 29, 29},        // the target itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(BestConvertibleFormatOn(c.device, c.format, c.target), c.expected) << c.format << "->" << c.target;
}

TEST_F(SettingsTest, InputRasterCodeTellsLevelBFrom2k)
{
    auto ds = Open(0);
    ASSERT_TRUE(ds->LoadAndApply());
    ASSERT_TRUE(ds->Set(kDsVideoFormat, 100));  // UHDp50
    ASSERT_TRUE(VRDSimPresentSDIInput(0, 0, VRDVideoFormat(18)));
    VRDDeviceInfo info;
    info.deviceID = VRDDeviceID(kModel);
    info.numVideoInputs = 4;
    DeviceState state{};
    DpSupport support;
    support.setShared(&state, &info, ds.get());
    CVRDVidProc* card = ds->Card();
    struct Case {
        uint32_t bit30, low;
        int rasterCode, format;
    } cases[] = {{1, 0, 8, 114}, {0, 0, 0, 23}, {1, 3, 11, 23}};
    for (const Case& c : cases) {
        ASSERT_TRUE(card->WriteRegister(232, c.bit30, 1u << 30, 30));
        ASSERT_TRUE(card->WriteRegister(232, c.low, 0x70, 4));
        EXPECT_EQ(ReadInputRasterCode(*card, 0), c.rasterCode);
        EXPECT_EQ(support.InputVideoFormat(0), c.format) << c.rasterCode;
    }
    // The second input of the pair reads bit 31 and bits 12-14.
    ASSERT_TRUE(card->WriteRegister(232, 1, 1u << 31, 31));
    ASSERT_TRUE(card->WriteRegister(232, 2, 0x7000, 12));
    EXPECT_EQ(ReadInputRasterCode(*card, 1), 10);
    EXPECT_EQ(ReadInputRasterCode(*card, 4), -1);
}
