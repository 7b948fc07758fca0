// The diagram's status texts over snapshot fixtures: each table row sets the
// snapshot fields a text depends on and names the text the diagram must show.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "devicepanel/support/DpStatusTexts.h"
#include "sdk/include/VRDRegisterNames.h"

namespace {

// Clearing with memset is valid only while DeviceState holds plain data. A member with a
// constructor, such as a QString, would be corrupted by it.
DeviceState BlankState()
{
    DeviceState s;
    std::memset(&s, 0, sizeof s);  // the snapshot is zero-filled before each rebuild
    return s;
}

// One row: set changes a blank snapshot, text calls the one method under test, and name identifies
// the row when it fails.
struct TextCase {
    const char* name;
    std::function<void(DeviceState&)> set;
    std::function<QString(const DpStatusTexts&)> text;
    const char* expected;
};

}  // namespace

// Every row starts from a zeroed snapshot, so a row shows exactly which fields its text needs.
// Where several fields compete, the rows fix which one wins, and a change of precedence shows up
// here first.
TEST(DpStatusTexts, FixedTextsTable) {
    using S = DeviceState;
    using T = DpStatusTexts;
    // For HDMI input a signal is needed first: the DVI or RGB flag counts only when the input's
    // format is not 0, and an index out of range behaves like no signal. For HDMI output DVI beats
    // 3D, and for the color text DVI beats the register, which beats the color mode. Analog type 0
    // takes NTSC or PAL from the primary format, or from the secondary one when analogOutput is 1;
    // types 1 to 4 have fixed names.
    const TextCase cases[] = {
        {"ref in", [](S&) {}, [](const T& t) { return t.RefInLabelText(); }, "Ref In"},
        {"ltc in", [](S& s) { s.ltcOnReferenceInput = true; }, [](const T& t) { return t.RefInLabelText(); }, "LTC In"},
        {"hdmi in no signal dvi", [](S& s) { s.hdmiInputIsDvi = 1; }, [](const T& t) { return t.HdmiInLabelText(1); }, "HDMI In"},
        {"dvi in", [](S& s) { s.inputFormat[1] = 8; s.hdmiInputIsDvi = 1; }, [](const T& t) { return t.HdmiInLabelText(1); }, "DVI In"},
        {"hdmi in", [](S& s) { s.inputFormat[1] = 8; }, [](const T& t) { return t.HdmiInLabelText(1); }, "HDMI In"},
        {"hdmi in out of range", [](S& s) { s.hdmiInputIsDvi = 1; }, [](const T& t) { return t.HdmiInLabelText(9); }, "HDMI In"},
        {"hdmi fmt none", [](S& s) { s.hdmiInputIsRgb = 1; }, [](const T& t) { return t.HdmiInFormatText(0); }, ""},
        {"hdmi fmt negative index", [](S& s) { s.inputFormat[0] = 8; }, [](const T& t) { return t.HdmiInFormatText(-1); }, ""},
        {"rgb 10", [](S& s) { s.inputFormat[2] = 8; s.hdmiInputIsRgb = 1; s.hdmiInputIs10Bit = 1; }, [](const T& t) { return t.HdmiInFormatText(2); }, "RGB 10Bit"},
        {"rgb 8", [](S& s) { s.inputFormat[2] = 8; s.hdmiInputIsRgb = 1; }, [](const T& t) { return t.HdmiInFormatText(2); }, "RGB 8Bit"},
        {"ycbcr 10", [](S& s) { s.inputFormat[2] = 8; s.hdmiInputIs10Bit = 1; }, [](const T& t) { return t.HdmiInFormatText(2); }, "YCbCr 10Bit"},
        {"ycbcr 8", [](S& s) { s.inputFormat[2] = 8; }, [](const T& t) { return t.HdmiInFormatText(2); }, "YCbCr 8Bit"},
        {"hdmi out", [](S&) {}, [](const T& t) { return t.HdmiOutLabelText(); }, "HDMI Out"},
        {"dvi out wins over 3d", [](S& s) { s.hdmiOutputIsDvi = 1; s.hdmiOutput3D = true; }, [](const T& t) { return t.HdmiOutLabelText(); }, "DVI Out"},
        {"3d fp", [](S& s) { s.hdmiOutput3D = true; }, [](const T& t) { return t.HdmiOutLabelText(); }, "HDMI 3D-FP"},
        {"3d tb", [](S& s) { s.hdmiOutput3D = true; s.hdmiOutput3DMode = 6; }, [](const T& t) { return t.HdmiOutLabelText(); }, "HDMI 3D-TB"},
        {"3d ss", [](S& s) { s.hdmiOutput3D = true; s.hdmiOutput3DMode = 8; }, [](const T& t) { return t.HdmiOutLabelText(); }, "HDMI 3D-SS"},
        {"3d other", [](S& s) { s.hdmiOutput3D = true; s.hdmiOutput3DMode = 3; }, [](const T& t) { return t.HdmiOutLabelText(); }, "HDMI 3D"},
        {"color auto", [](S&) {}, [](const T& t) { return t.HdmiOutColorText(); }, "Auto Detect"},
        {"color rgb10 smpte", [](S& s) { s.hdmiOutputColorSpaceModeCtrl = 2; }, [](const T& t) { return t.HdmiOutColorText(); }, "RGBs-10"},
        {"color rgb10 full", [](S& s) { s.hdmiOutputColorSpaceModeCtrl = 2; s.hdmiOutputRange = 1; }, [](const T& t) { return t.HdmiOutColorText(); }, "RGB-10"},
        {"color rgba8 smpte", [](S& s) { s.hdmiOutputColorSpaceModeCtrl = 1; }, [](const T& t) { return t.HdmiOutColorText(); }, "RGBAs-8"},
        {"color register wins", [](S& s) { s.register10167 = 4; s.hdmiOutputColorSpaceModeCtrl = 2; }, [](const T& t) { return t.HdmiOutColorText(); }, "YUV-10"},
        {"color yuv8 no mark", [](S& s) { s.hdmiOutputColorSpaceModeCtrl = 3; }, [](const T& t) { return t.HdmiOutColorText(); }, "YUV-8"},
        {"color other", [](S& s) { s.hdmiOutputColorSpaceModeCtrl = 5; }, [](const T& t) { return t.HdmiOutColorText(); }, ""},
        {"color dvi", [](S& s) { s.hdmiOutputIsDvi = 1; s.register10167 = 4; }, [](const T& t) { return t.HdmiOutColorText(); }, "RGBA-8"},
        {"composite", [](S& s) { s.videoFormat = 8; }, [](const T& t) { return t.AnalogOutTypeText(); }, "Composite"},
        {"ntsc primary", [](S& s) { s.videoFormat = 32; s.secondaryVideoFormat = 33; }, [](const T& t) { return t.AnalogOutTypeText(); }, "NTSC Composite"},
        {"pal secondary", [](S& s) { s.videoFormat = 32; s.secondaryVideoFormat = 33; s.analogOutput = 1; }, [](const T& t) { return t.AnalogOutTypeText(); }, "PAL Composite"},
        {"smpte", [](S& s) { s.analogOutputType = 1; s.videoFormat = 32; }, [](const T& t) { return t.AnalogOutTypeText(); }, "Comp SMPTE"},
        {"beta", [](S& s) { s.analogOutputType = 2; }, [](const T& t) { return t.AnalogOutTypeText(); }, "Comp Beta"},
        {"rgb", [](S& s) { s.analogOutputType = 3; }, [](const T& t) { return t.AnalogOutTypeText(); }, "Comp RGB"},
        {"rgb hv", [](S& s) { s.analogOutputType = 4; }, [](const T& t) { return t.AnalogOutTypeText(); }, "Comp RGB-HV"},
        {"type other", [](S& s) { s.analogOutputType = 5; }, [](const T& t) { return t.AnalogOutTypeText(); }, ""},
    };
    for (const TextCase& c : cases) {
        DeviceState s = BlankState();
        // The snapshot is complete before the texts object is built, so the row holds whether that
        // object copies the state or refers to it.
        c.set(s);
        const DpStatusTexts texts(s);
        // Qt treats a null and an empty QString as equal, so rows expecting "" accept either.
        EXPECT_EQ(c.text(texts), QString::fromLatin1(c.expected)) << c.name;
    }
}

// For a RAW buffer the label changes in three steps: 1080 becomes UHD and 2K becomes 4K, a level
// suffix is dropped, and the rate may double. Format 13 goes from 2Kp23.98 to 4Kp47.96. A register
// value of 3 still only doubles, 29.97 to 59.94, and a 720p label keeps its raster name.
TEST(DpStatusTexts, FrameBufferFormatTable) {
    // Frame-buffer formats 24 and 25 are RAW; register kVRegRateMultiplier above 1 doubles the rate.
    struct Case {
        int format, frameBuffer, reg10377;
        const char* expected;
    } cases[] = {
        {9, 0, 2, "1080p30"},         // not RAW: label as it is
        {18, 1, 2, "1080p50b"},       // not RAW: level suffix stays
        {9, 24, 2, "UHDp60"},         // 1080p30 doubled
        {9, 25, 1, "UHDp30"},         // register not above 1: no doubling
        {2, 24, 3, "UHDi59.94"},      // 1080i29.97
        {13, 25, 2, "4Kp47.96"},      // 2Kp23.98
        {23, 24, 2, "UHDp100"},       // 1080p50a: suffix removed
        {18, 24, 0, "UHDp50"},        // 1080p50b: suffix removed without doubling
        {5, 24, 2, "720p120"},
        {-3, 0, 0, "No Video"},       // below the table counts as 0
        {200, 24, 2, ""},             // above the table counts as 117, which has no label
    };
    // A fresh snapshot per row keeps the format, buffer and register of one row from reaching the
    // next.
    for (const Case& c : cases) {
        DeviceState s = BlankState();
        s.videoFormat = c.format;
        s.frameBuffer1Format = c.frameBuffer;
        s.register10377 = c.reg10377;
        EXPECT_EQ(DpStatusTexts(s).FrameBufferFormatText(), QString::fromLatin1(c.expected))
            << c.format << "/" << c.frameBuffer << "/" << c.reg10377;
    }
}

// State 0 is off, 1 is a usable setting, 2 is a zero capture length, and 3 is a capture not
// shorter than its interval. Both lengths are compared as whole frames at the rate of the video
// format. At 29.97 two seconds are 59.94, rounded to 60 frames, so a capture of 60 frames gives 3
// and one of 59 gives 1. Off wins even when the lengths are usable, as the first row shows.
TEST(DpStatusTexts, TimelapseStateTable) {
    // units: 0 frames, 1 seconds, 2 minutes, 3 hours; format 8 is 1080p29.97.
    struct Case {
        bool enable;
        // Each length is a value followed by its unit, so 1, 2, 2, 1 reads as one minute every two
        // seconds: 1798 frames against 60.
        int format, capture, captureUnits, interval, intervalUnits, state;
    } cases[] = {
        {false, 8, 2, 1, 1, 2, 0},
        {true, 8, 2, 1, 1, 2, 1},     // 60 frames every 1798 frames
        {true, 8, 0, 1, 1, 2, 2},     // no capture length
        {true, 8, 1, 2, 2, 1, 3},     // a minute every two seconds
        {true, 8, 60, 0, 2, 1, 3},    // 60 frames against 2 s = 59.94 -> 60 frames: not shorter
        {true, 8, 59, 0, 2, 1, 1},
        {true, 8, 1, 3, 59, 2, 3},    // an hour against 59 minutes
    };
    for (const Case& c : cases) {
        DeviceState s = BlankState();
        s.timelapseEnable = c.enable;
        s.videoFormat = c.format;
        s.timelapseCaptureValue = c.capture;
        s.timelapseCaptureUnits = c.captureUnits;
        s.timelapseIntervalValue = c.interval;
        s.timelapseIntervalUnits = c.intervalUnits;
        // The message repeats the lengths and units, since the rows have no names.
        EXPECT_EQ(DpStatusTexts(s).TimelapseState(), c.state)
            << c.capture << "/" << c.captureUnits << " every " << c.interval << "/" << c.intervalUnits;
    }
}
