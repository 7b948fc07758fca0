// Diagram status texts: fixed texts chosen by snapshot fields, and the
// time-lapse state from the capture length and interval in frames.
#include "devicepanel/support/DpStatusTexts.h"

#include <algorithm>
#include <cmath>

#include "devicepanel/support/DpVideoFormats.h"
#include "devicepanel/support/DpVideoFormats.h"
#include "sdk/src/VRDVideoFormats.h"

namespace {

// Frames per second of each frame-rate family (index = VRDFrameRate).
constexpr double kFamilyRates[] = {0.0,  60.0, 60000.0 / 1001, 30.0, 30000.0 / 1001, 25.0,
                                   24.0, 24000.0 / 1001, 50.0, 48.0, 48000.0 / 1001, 120.0,
                                   120000.0 / 1001, 15.0, 15000.0 / 1001, 19.0, 19000.0 / 1001,
                                   18.0, 18000.0 / 1001};

// A value in the given unit (0 frames, 1 seconds, 2 minutes, 3 hours) as whole frames.
long long ToFrames(int value, int units, double rate)
{
    static constexpr double kSecondsPerUnit[] = {0.0, 1.0, 60.0, 3600.0};
    // Frame counts need no rate and pass unchanged, as does a value with an unknown unit. The
    // first table entry only keeps the index equal to the unit.
    if (units <= 0 || units > 3) return value;
    // Rounds to the nearest frame: 2 minutes at 30000/1001 is 3596.4, so 3596 frames.
    return std::llround(value * kSecondsPerUnit[units] * rate);
}

}  // namespace

// The other HDMI input texts go through this check, so a bad connector number gives them format 0
// and does not index past the snapshot's array.
int DpStatusTexts::InputFormat(int input) const
{
    // Callers pass connector numbers; a number outside the snapshot reads as no video.
    if (input < 0 || input >= DeviceState::kInputFormats) return 0;
    return mState.inputFormat[input];
}

QString DpStatusTexts::RefInLabelText() const
{
    return mState.ltcOnReferenceInput ? QStringLiteral("LTC In") : QStringLiteral("Ref In");
}

QString DpStatusTexts::HdmiInLabelText(int input) const
{
    // The DVI label needs a picture on the input; without one the label stays HDMI whatever the
    // DVI field holds.
    if (InputFormat(input) != 0 && mState.hdmiInputIsDvi == 1) return QStringLiteral("DVI In");
    return QStringLiteral("HDMI In");
}

QString DpStatusTexts::HdmiInFormatText(int input) const
{
    // With no video the colour fields describe nothing, so the text is empty.
    if (InputFormat(input) == 0) return QString();
    if (mState.hdmiInputIsRgb) return mState.hdmiInputIs10Bit ? QStringLiteral("RGB 10Bit") : QStringLiteral("RGB 8Bit");
    return mState.hdmiInputIs10Bit ? QStringLiteral("YCbCr 10Bit") : QStringLiteral("YCbCr 8Bit");
}

QString DpStatusTexts::HdmiOutLabelText() const
{
    // DVI is tested first and hides the 3D fields, which count only for an HDMI output.
    if (mState.hdmiOutputIsDvi) return QStringLiteral("DVI Out");
    if (!mState.hdmiOutput3D) return QStringLiteral("HDMI Out");
    switch (mState.hdmiOutput3DMode) {
    case 0: return QStringLiteral("HDMI 3D-FP");
    case 6: return QStringLiteral("HDMI 3D-TB");
    case 8: return QStringLiteral("HDMI 3D-SS");
    // A 3D mode without its own label still shows that 3D is on.
    default: return QStringLiteral("HDMI 3D");
    }
}

QString DpStatusTexts::HdmiOutColorText() const
{
    if (mState.hdmiOutputIsDvi == 1) return QStringLiteral("RGBA-8");
    // A nonzero register10167 takes precedence over the control's setting; 0 means the control
    // decides. With 2 in the register and 1 in the control the text is RGB-10.
    const int mode = mState.register10167 != 0 ? mState.register10167 : mState.hdmiOutputColorSpaceModeCtrl;
    static const char* const kNames[] = {"Auto Detect", "RGBA-8", "RGB-10", "YUV-8", "YUV-10"};
    // The names cover modes 0 to 4; anything else gives an empty text and must not reach the
    // array.
    if (mode < 0 || mode > 4) return QString();
    const QString text = QString::fromLatin1(kNames[mode]);
    // Only the RGB modes have a range to mark.
    if ((mode == 1 || mode == 2) && mState.hdmiOutputRange == 0) return AddSmpteRangeMark(text);
    return text;
}

QString DpStatusTexts::AnalogOutTypeText() const
{
    switch (mState.analogOutputType) {
    case 0: {
        // The composite label follows the format that feeds the analog output: the secondary
        // format when analogOutput is 1, otherwise the primary. Only formats 32 and 33 name a
        // colour standard.
        const int source = mState.analogOutput == 1 ? mState.secondaryVideoFormat : mState.videoFormat;
        if (source == 32) return QStringLiteral("NTSC Composite");
        if (source == 33) return QStringLiteral("PAL Composite");
        return QStringLiteral("Composite");
    }
    case 1: return QStringLiteral("Comp SMPTE");
    case 2: return QStringLiteral("Comp Beta");
    case 3: return QStringLiteral("Comp RGB");
    case 4: return QStringLiteral("Comp RGB-HV");
    default: return QString();
    }
}

// Returns 0 when time-lapse is off, 2 when the capture length is zero frames, 1 when the capture
// is shorter than the interval and 3 otherwise. At 25 frames per second, a capture of 10 frames
// with an interval of 1 second compares 10 with 25 and gives 1; a capture of 2 seconds is 50
// frames and gives 3.
int DpStatusTexts::TimelapseState() const
{
    if (!mState.timelapseEnable) return 0;
    const int family = int(GetVideoFormatFrameRate(VRDVideoFormat(mState.videoFormat)));
    const int families = int(sizeof(kFamilyRates) / sizeof(kFamilyRates[0]));
    // A frame-rate family outside the table gets rate 0. Lengths in seconds, minutes or hours then
    // become 0 frames, so such a capture gives state 2, while lengths in frames are unaffected.
    const double rate = (family >= 0 && family < families) ? kFamilyRates[family] : 0.0;
    const long long capture = ToFrames(mState.timelapseCaptureValue, mState.timelapseCaptureUnits, rate);
    const long long interval = ToFrames(mState.timelapseIntervalValue, mState.timelapseIntervalUnits, rate);
    // Must come before the comparison, since a zero capture would otherwise count as shorter than
    // any positive interval.
    if (capture == 0) return 2;
    return capture < interval ? 1 : 3;
}

QString DpStatusTexts::FrameBufferFormatText() const
{
    // Numbers outside the label table clamp to its ends (117 has no label).
    const int format = std::clamp(mState.videoFormat, 0, 117);
    QString text = VideoFormatNames(format);
    // Only raw frame buffer formats have their names rewritten below; for others the plain label
    // is final.
    if (!IsRawFrameBufferFormat(mState.frameBuffer1Format)) return text;
    // Doubles the rate in the label: a name of 1080p30, in family 3, becomes 1080p60 here and
    // UHDp60 after the size replacement.
    if (mState.register10377 > 1) {
        // Rate text of each frame-rate family and its doubled form (index = family).
        static const char* const kRates[][2] = {{nullptr, nullptr}, {"60", "120"},   {"59.94", "119.88"},
                                                {"30", "60"},       {"29.97", "59.94"}, {"25", "50"},
                                                {"24", "48"},       {"23.98", "47.96"}, {"50", "100"}};
        const int family = int(GetVideoFormatFrameRate(VRDVideoFormat(format)));
        // Starts at 1 because row 0 holds null pointers. This table stops at family 8, so higher
        // families keep the rate text they have.
        if (family >= 1 && family < int(sizeof(kRates) / sizeof(kRates[0])))
            text.replace(QLatin1String(kRates[family][0]), QLatin1String(kRates[family][1]), Qt::CaseSensitive);
    }
    text.replace(QLatin1String("1080"), QLatin1String("UHD"), Qt::CaseSensitive);
    text.replace(QLatin1String("2K"), QLatin1String("4K"), Qt::CaseSensitive);
    return RemoveLevelSuffix(text);
}
