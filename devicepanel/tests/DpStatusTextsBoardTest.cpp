// The diagram's status texts on the simulated board: settings go to the card
// through the settings model, the snapshot is read back from the card, and the
// texts must follow what the card now holds.
#include "devicepanel/support/DpStatusTexts.h"
#include "devicepanel/state/DeviceStateReader.h"
#include "devicepanel/tests/DeviceSettingsTestSupport.h"
#include "sdk/include/VRDRegisterNames.h"

using dptest::SettingsTest;

// One settings object serves every row, so each row sets all the settings and the register again.
// A value left out would carry over from the row before.
TEST_F(SettingsTest, StatusTextsFollowTheBoard) {
    auto ds = Open(0);
    ASSERT_TRUE(ds->LoadAndApply());
    VRDDeviceInfo info;
    info.deviceID = VRDDeviceID(kModel);
    info.numVideoInputs = 4;
    info.numVideoOutputs = 4;
    info.numHDMIVideoOutputs = 1;
    info.numAnalogVideoOutputs = 1;

    // The second row captures 2 seconds every minute, which is state 1; the fourth captures a
    // minute every 2 seconds, which is state 3. In the last row register value 4 gives YUV-10
    // although color mode 1 alone gives an RGBA text.
    struct Case {
        int videoFormat, analogType, colorMode, hdmiRange, register10167;
        bool timelapse;
        int capture, captureUnits, interval, intervalUnits;
        const char* analogText;
        const char* colorText;
        int timelapseState;
    } cases[] = {
        {32, 0, 2, 0, 0, false, 1, 1, 1, 1, "NTSC Composite", "RGBs-10", 0},
        {33, 0, 2, 1, 0, true, 2, 1, 1, 2, "PAL Composite", "RGB-10", 1},
        {8, 0, 3, 0, 0, true, 0, 1, 1, 2, "Composite", "YUV-8", 2},
        {8, 3, 1, 0, 0, true, 1, 2, 2, 1, "Comp RGB", "RGBAs-8", 3},
        {8, 4, 1, 0, 4, false, 1, 2, 2, 1, "Comp RGB-HV", "YUV-10", 0},  // the register wins
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ds->Set(kDsVideoFormat, c.videoFormat));
        ASSERT_TRUE(ds->Set(kDsAnalogOutputType, c.analogType));
        ASSERT_TRUE(ds->Set(kDsHdmiOutputColorSpaceModeCtrl, c.colorMode));
        ASSERT_TRUE(ds->Set(kDsHdmiOutputRange, c.hdmiRange));
        ASSERT_TRUE(ds->Set(kDsTimelapseEnable, c.timelapse ? 1 : 0));
        ASSERT_TRUE(ds->Set(kDsTimelapseCaptureValue, c.capture));
        ASSERT_TRUE(ds->Set(kDsTimelapseCaptureUnits, c.captureUnits));
        ASSERT_TRUE(ds->Set(kDsTimelapseIntervalValue, c.interval));
        ASSERT_TRUE(ds->Set(kDsTimelapseIntervalUnits, c.intervalUnits));
        // Goes straight to the card, past the settings model, and has to precede the snapshot. The
        // zero in the other rows clears the register so that the color mode decides.
        ds->Card()->WriteRegister(kVReg10167, uint32_t(c.register10167));
        DeviceState s{};
        ReadDeviceState(*ds, info, false, s);
        const DpStatusTexts texts(s);
        EXPECT_EQ(texts.AnalogOutTypeText(), QString(c.analogText)) << c.videoFormat;
        EXPECT_EQ(texts.HdmiOutColorText(), QString(c.colorText)) << c.colorMode;
        EXPECT_EQ(texts.TimelapseState(), c.timelapseState) << c.capture;
        // The table has no column for this label, so the expected text is derived from the
        // snapshot: the check is that both agree.
        EXPECT_EQ(texts.RefInLabelText(), s.ltcOnReferenceInput ? QString("LTC In") : QString("Ref In"));
    }
}
