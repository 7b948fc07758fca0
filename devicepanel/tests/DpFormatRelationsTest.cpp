// The device-dependent format relations of the pane helpers: conversion
// modes and support, the best convertible format, PsF to progressive on
// HDMI, reference compatibility, the VPID standard, the secondary-format
// label, and the device predicates behind them.
#include <gtest/gtest.h>

#include <QLabel>

#include <cstring>

#include "devicepanel/support/DpConversionModes.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/support/DpSupport.h"
#include "devicepanel/support/DpVideoFormats.h"

namespace {

int Format(const char* name)
{
    for (int f = 1; f < 118; ++f)
        if (VideoFormatNames(f) == QLatin1String(name))
            return f;
    return -1;
}

struct Bound
{
    explicit Bound(uint32_t id)
    {
        info.deviceID = VRDDeviceID(int32_t(id));
        std::memset(&state, 0, sizeof state);
        support.setShared(&state, &info, &settings);
    }
    DeviceState state;
    VRDDeviceInfo info;
    DeviceSettings settings;
    DpSupport support;
};

} // namespace

TEST(DpFormatRelations, ConversionModeTable)
{
    const struct
    {
        const char *from, *to;
        int mode;
    } cases[] = {{"1080i29.97", "525i29.97", 0}, {"720p50", "1080sf25", 8}, {"1080sf29.97", "720p59.94", 18},
                 {"625i25", "625i25", 24}, {"1080p25", "1080i25", 36}, {"1080i25", "525i29.97", 37}};
    for (const auto& c : cases)
        EXPECT_EQ(GetConversionMode(Format(c.from), Format(c.to)), c.mode) << c.from << " " << c.to;
    EXPECT_EQ(GetConversionMode(0, 0), kNoConversionMode);
}

TEST(DpFormatRelations, DeviceRelations)
{
    Bound withConverter(0x10294700);  // Tolvan 3G
    Bound without(0x10518400);        // Tolvan 4
    ASSERT_TRUE(DeviceCanDoFunction(0x10294700, kFnFormatConverter));
    ASSERT_FALSE(DeviceCanDoFunction(0x10518400, kFnFormatConverter));
    const int i2997 = Format("1080i29.97"), sd = Format("525i29.97"), psf = Format("1080sf29.97");
    EXPECT_TRUE(withConverter.support.IsConversionSupported(i2997, sd));
    EXPECT_FALSE(without.support.IsConversionSupported(i2997, sd));
    EXPECT_TRUE(without.support.IsConversionSupported(sd, sd));
    EXPECT_TRUE(withConverter.support.CanDoSecondaryFormat());
    EXPECT_FALSE(without.support.CanDoSecondaryFormat());
    // PsF 29.97 converts to 720p59.94 through its interlaced twin or itself.
    EXPECT_EQ(withConverter.support.BestConvertibleFormat(psf, Format("720p59.94")), psf);
    EXPECT_EQ(without.support.BestConvertibleFormat(psf, i2997), i2997);
    EXPECT_EQ(without.support.BestConvertibleFormat(sd, i2997), sd);
    // HDMI kind 2 maps PsF to progressive; other kinds leave formats alone.
    Bound hdmi(0x10266400);  // RVI: HDMI in and out
    ASSERT_EQ(DeviceHdmiKind(0x10266400), 2);
    EXPECT_EQ(hdmi.support.PsfToProgressiveOnHdmi(6), 11);
    EXPECT_EQ(hdmi.support.PsfToProgressiveOnHdmi(99), 97);
    EXPECT_EQ(hdmi.support.PsfToProgressiveOnHdmi(2), 2);
    EXPECT_EQ(without.support.PsfToProgressiveOnHdmi(6), 6);
}

TEST(DpFormatRelations, ReferenceVpidAndSecondaryLabel)
{
    Bound b(0x10294700);
    EXPECT_FALSE(b.support.IsReferenceCompatible(2)); // no open device
    DeviceState::Vpid vpid{true, int(0x96000000u | (22u << 24)), 0};
    vpid.linkA = int((0x80u | 22u) << 24 | 0x0A00u);
    EXPECT_TRUE(b.support.IsVpidStandard22(vpid));
    EXPECT_EQ(b.support.vpidDecoder().GetSampling(), 0xA);
    vpid.valid = false;
    EXPECT_FALSE(b.support.IsVpidStandard22(vpid));
    vpid = {true, int(0x85u << 24), 0};
    EXPECT_FALSE(b.support.IsVpidStandard22(vpid));

    QLabel label;
    b.state.videoFormat = Format("1080i29.97");
    b.state.secondaryVideoFormat = Format("525i29.97");
    b.support.ShowSecondaryFormat(&label, false);
    EXPECT_EQ(label.text(), QStringLiteral("525i29.97"));
    EXPECT_EQ(label.styleSheet(), QStringLiteral("color: rgb(148,208,154)"));
    b.state.secondaryVideoFormat = Format("625i25"); // no mode makes it
    b.support.ShowSecondaryFormat(&label, false);
    EXPECT_EQ(label.styleSheet(), QStringLiteral("color: rgb(165,80,80)"));
}
