// The device-state snapshot: fallbacks without a device, groups a device does
// not have, the fields that do not count as a change, and bounded indexes for
// devices with more inputs and outputs than the record holds.
#include "devicepanel/state/DeviceStateReader.h"
#include "devicepanel/tests/DeviceSettingsTestSupport.h"
#include "sdk/include/VRDRegisterNames.h"

using dptest::SettingsTest;

namespace {
VRDDeviceInfo Info(int32_t id, uint16_t sdiIn, uint16_t outs, uint16_t hdmiIn, uint16_t hdmiOut) {
    VRDDeviceInfo info;
    info.deviceID = VRDDeviceID(id);
    info.numVideoInputs = sdiIn;
    info.numVideoOutputs = outs;
    info.numHDMIVideoInputs = hdmiIn;
    info.numHDMIVideoOutputs = hdmiOut;
    return info;
}
}  // namespace

TEST_F(SettingsTest, SnapshotWithoutADeviceUsesTheFallbacks) {
    DeviceSettings ds;
    ds.LoadDefaults();
    DeviceState s{};
    ReadDeviceState(ds, Info(0, 0, 0, 0, 0), false, s);
    EXPECT_FALSE(s.deviceReady);
    EXPECT_EQ(s.videoFormat, 0);
    EXPECT_EQ(s.frameBuffer1Format, 1);
    EXPECT_EQ(s.frameBuffer2Format, 1);
    EXPECT_EQ(s.referenceSource, 3);
    EXPECT_EQ(s.register10377, 1);
    EXPECT_EQ(s.hdmiAudioChannels, 1);
    EXPECT_EQ(s.hdmiOutput3DMode, 8);
    EXPECT_EQ(s.channel1Mode, 0);  // default output mode 4
    EXPECT_EQ(s.ownerSignature, 0);  // everyframe task mode 1 by default
    ds.SetEveryframeTaskMode(0);
    ReadDeviceState(ds, Info(0, 0, 0, 0, 0), false, s);
    EXPECT_EQ(s.ownerSignature, 0x4F454D20);  // "OEM "
}

TEST_F(SettingsTest, SnapshotOfAnOpenBoardAndWhatCountsAsAChange) {
    auto ds = Open(0);
    ASSERT_TRUE(ds->LoadAndApply());
    ASSERT_TRUE(ds->StoreValue("HDMI Input range", 1));
    ds->Card()->WriteRegister(kVRegDeviceReady, 1);
    const VRDDeviceInfo info = Info(kModel, 4, 5, 0, 1);
    DeviceState s{};
    EXPECT_TRUE(ReadDeviceState(*ds, info, false, s));
    EXPECT_TRUE(s.deviceReady);
    EXPECT_EQ(s.hdmiInputRange, 0) << "no HDMI input: the stored value is not shown";
    EXPECT_EQ(s.gammaMode, 1);
    EXPECT_EQ(s.dualStreamTransport, ds->GetSdiOut1TransportType(true));
    EXPECT_FALSE(ReadDeviceState(*ds, info, false, s)) << "nothing changed";
    // The reference source alone does not redraw the diagram.
    ds->Card()->WriteRegister(0, 5, 0x1C00, 10);
    EXPECT_FALSE(ReadDeviceState(*ds, info, false, s));
    EXPECT_EQ(s.referenceSource, 5);
    ds->SetDisplayReferenceSelect(1);
    EXPECT_TRUE(ReadDeviceState(*ds, info, false, s));
}

TEST(DeviceStateCodes, IndexesAreBoundedForLargerDevices) {
    DeviceState s{};
    DeviceStateTraits t;
    t.deviceId = DEVICE_ID_ONDRA4K;
    t.sdiInputs = 8;
    t.videoOutputs = 8;
    s.videoFormat = 85;  // a quad format
    s.channel1Mode = 1;
    for (int input = 0; input <= 7; ++input) {
        s.videoInput = input;
        for (int n = -1; n <= 9; ++n) {
            const int in = DeviceInputState(s, t, n);
            const int out = DeviceOutputState(s, t, n);
            if (n < 0 || n >= 4) {
                EXPECT_EQ(in, 0);
            }
            if (n < 0 || n >= 5) {
                EXPECT_EQ(out, 0);
            }
        }
    }
    // Input 4 of that device is its HDMI input; a quad format on it leaves the SDI inputs unused.
    s.videoInput = 4;
    s.inputFormat[4] = 85;
    EXPECT_EQ(DeviceInputState(s, t, 0), 0);
}

TEST(DeviceStateCodes, OutputAndInputCodesOfCommonCases) {
    DeviceState s{};
    DeviceStateTraits t;
    t.deviceId = DEVICE_ID_TOLVAN3G;
    t.sdiInputs = 2;
    t.videoOutputs = 2;
    s.videoFormat = 2;  // 1080i29.97
    s.dualStreamTransport = 3;
    EXPECT_EQ(DeviceOutputState(s, t, 0), 1);
    s.videoFormat = 19;  // dual link
    EXPECT_EQ(DeviceOutputState(s, t, 0), 3);
    s.videoFormat = 24;  // 3G level A
    EXPECT_EQ(DeviceOutputState(s, t, 0), 2);
    s.dualStreamTransport = 4;
    EXPECT_EQ(DeviceOutputState(s, t, 0), 4);
    s.videoFormat = 2;
    EXPECT_EQ(DeviceInputState(s, t, 0), 1);
    s.inputIs3G[0] = true;
    EXPECT_EQ(DeviceInputState(s, t, 0), 2);
    s.inputIs3Gb[0] = true;
    EXPECT_EQ(DeviceInputState(s, t, 0), 4);
    s.videoInput = 5;
    EXPECT_EQ(DeviceInputState(s, t, 0), 3);
}
