// The diagram's status texts as members of the shared pane support: the fixed
// texts come from the snapshot alone (DpStatusTexts); the format texts also
// weigh the device record, the format relations of the device and the input
// payload identifiers. Every snapshot array is read through a bounded index,
// since input numbers 5-7 name combined inputs, not array slots.
#include "devicepanel/support/DpSupport.h"

#include <algorithm>

#include "devicepanel/support/DpDeviceCaps.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/support/DpDeviceTables.h"
#include "devicepanel/support/DpStatusTexts.h"
#include "devicepanel/support/DpVideoFormats.h"
#include "sdk/src/CRP188.h"
#include "sdk/src/VRDDeviceFeatures.h"

namespace
{
// Builds the text, state and warning of each diagram item from the snapshot, or from one shared
// default snapshot when none is set. That default is static because DpStatusTexts keeps a
// reference to it. The longer methods start with a provisional state and run through ordered rules
// in which a later assignment overrides an earlier one, so moving a rule changes the result. The
// format chosen last becomes the text. No result is kept between calls; changes show up when a
// caller asks again.
const DeviceState& EmptyState()
{
    static const DeviceState kEmpty{};
    return kEmpty;
}

// The bound comes from the array type itself, so it follows any change of array size. An index
// outside the array yields the type's empty value, such as 0 or false, which callers treat as no
// signal or a disabled state.
template <typename T, size_t N> T At(const T (&array)[N], int index)
{
    return index >= 0 && index < int(N) ? array[index] : T{};
}

QString Label(int format) { return VideoFormatNames(format); }
// Strips the trailing a or b that Label keeps. The reference text keeps that letter, while the
// output texts go through here.
QString Plain(int format) { return RemoveLevelSuffix(VideoFormatNames(format)); }

// IsSameFormatOrLevelTwin accepts 18 with 23 but not 23 with 18, so both orders are asked.
bool IsLevelTwin(int a, int b)
{
    return IsSameFormatOrLevelTwin(a, b) || IsSameFormatOrLevelTwin(b, a);
}

// Standard code of input 1's payload identifier, -1 when it has none.
int FirstVpidStandard(const DeviceState& s)
{
    // The -1 matches none of the standards 22, 23 and 24 that callers compare with, so they need
    // no validity test of their own.
    if (!s.inputVpid[0].valid)
        return -1;
    return CVRDVPID(uint32_t(s.inputVpid[0].linkA)).GetStandard();
}

// Time code text of the RP-188 words (SMPTE 12M digit fields).
QString DecodeRp188(const DeviceState::Rp188& r, int timecodeType)
{
    const uint32_t low = uint32_t(r.low), high = uint32_t(r.high);
    // Each field holds a tens digit and a units digit, and the masks drop the flag bits beside
    // them. For frames, a low word of 0x209 gives tens 2 and units 9, so 29; 0x609 gives 29 as
    // well.
    auto digits = [](uint32_t word, int tensShift, uint32_t tensMask, int unitsShift) {
        return ((word >> tensShift) & tensMask) * 10 + ((word >> unitsShift) & 0xF);
    };
    CRP188 tc;
    uint32_t frames = digits(low, 8, 0x3, 0);
    // The frame field cannot count past 39, so high rates store half the frame number: a decoded
    // 29 becomes 58. This must happen before SetRP188 receives the value.
    if (tc.IsHighFrameRateFormat(VRDTimecodeFormat(timecodeType)))
        frames *= 2;  // high rates carry frame pairs
    // The low word supplies frames and seconds, the high word minutes and hours, passed in that
    // order.
    tc.SetRP188(frames, digits(low, 24, 0x7, 16), digits(high, 8, 0x7, 0), digits(high, 24, 0x3, 16),
                VRDTimecodeFormat(timecodeType));
    return QString::fromStdString(tc.GetText());
}
} // namespace

// ---- Fixed texts -----------------------------------------------------------------

#define DP_FIXED_TEXT(Name)                                                                                     \
    QString DpSupport::Name() const { return DpStatusTexts(mState ? *mState : EmptyState()).Name(); }
// The macro fits only members that take no argument and return a QString, so the HDMI input texts
// and TimelapseState are written out below.
DP_FIXED_TEXT(RefInLabelText)
DP_FIXED_TEXT(HdmiOutLabelText)
DP_FIXED_TEXT(HdmiOutColorText)
DP_FIXED_TEXT(AnalogOutTypeText)
DP_FIXED_TEXT(FrameBufferFormatText)
#undef DP_FIXED_TEXT

QString DpSupport::HdmiInLabelText(int input) const
{
    return DpStatusTexts(mState ? *mState : EmptyState()).HdmiInLabelText(input);
}

QString DpSupport::HdmiInFormatText(int input) const
{
    return DpStatusTexts(mState ? *mState : EmptyState()).HdmiInFormatText(input);
}

int DpSupport::TimelapseState() const { return DpStatusTexts(mState ? *mState : EmptyState()).TimelapseState(); }

// ---- Reference and time code -----------------------------------------------------

DpStatusText DpSupport::ReferenceFormatText() const
{
    const DeviceState& s = mState ? *mState : EmptyState();
    const DpDeviceCaps caps = DeviceCapsFor(mDeviceInfo);
    DpStatusText r;
    const int ref = s.referenceVideoFormat;
    r.text = Label(ref);
    // A compatible rate wins over a match with the secondary format. The test for a non-zero
    // secondary matters when no reference is present: a reference of 0 would otherwise equal an
    // unset secondary and show state 1.
    if (IsReferenceCompatible(ref))
        r.state = 0;
    else if (ref == s.secondaryVideoFormat && caps.converterCount != 0 && s.secondaryVideoFormat != 0)
        r.state = 1;
    else
        r.state = 2;
    return r;
}

// Picks the snapshot slot that holds the source's format, since slot order differs between
// devices: HDMI is slot 4 on DEVICE_ID_ONDRA4K, slot 1 on DEVICE_ID_RVI and slot 0 on devices not
// named here. An unknown source keeps an empty text and format 0.
DpStatusText DpSupport::ReferenceSourceText(int source) const
{
    const DeviceState& s = mState ? *mState : EmptyState();
    const int id = CurrentDeviceId();
    auto in = [&s](int n) { return At(s.inputFormat, n); };
    auto oneOf = [id](std::initializer_list<int> ids) {
        for (int x : ids)
            if (x == id)
                return true;
        return false;
    };
    DpStatusText r;
    int format = 0;
    switch (source) {
    case 0:
        r.text = QStringLiteral("Ref In");
        format = s.referenceVideoFormat;
        break;
    case 1:
        r.text = QStringLiteral("SDI In 1");
        format = in(0);
        break;
    case 2:
        r.text = QStringLiteral("SDI In 2");
        format = oneOf({DEVICE_ID_TOLVAN3G, DEVICE_ID_TOLVAN3GQUAD, DEVICE_ID_ONDRAXT, DEVICE_ID_ONDRA4K,
                        DEVICE_ID_ONDRA4KUFC, DEVICE_ID_TOLVAN4, DEVICE_ID_TOLVAN4UFC, DEVICE_ID_VELMAR88,
                        DEVICE_ID_VELMAR44})
                     ? in(1)
                     : in(0);
        break;
    case 3:
        r.text = QStringLiteral("Freerun");
        // Freerun has no input slot, so the primary format is judged against its own rate.
        format = s.videoFormat;
        break;
    case 4:
        r.text = QStringLiteral("Analog In");
        format = id == DEVICE_ID_RVI ? in(2) : id == DEVICE_ID_RVE_PLUS ? in(1) : in(0);
        break;
    case 5:
        r.text = QStringLiteral("HDMI In");
        if (oneOf({DEVICE_ID_RVI, DEVICE_ID_ONDRAEXPRESS}))
            format = in(1);
        else if (oneOf({DEVICE_ID_ONDRAXT, DEVICE_ID_ONDRA4KUFC}))
            format = in(2);
        else if (id == DEVICE_ID_ONDRA4K)
            format = in(4);
        else
            format = in(0);
        break;
    default:
        break;
    }
    r.state = IsReferenceCompatible(format) ? 0 : 2;
    return r;
}

// The reference connector can carry either a reference signal or time code, so without
// ltcOnReferenceInput this is simply the reference format text.
DpStatusText DpSupport::TimecodeText() const
{
    const DeviceState& s = mState ? *mState : EmptyState();
    if (!s.ltcOnReferenceInput)
        return ReferenceFormatText();
    DpStatusText r;
    if (s.ltcInputPresent) {
        // The type decides whether DecodeRp188 doubles the frame count; without a settings object,
        // type 0 is used.
        const int type = mSettings ? mSettings->GetOutputTimecodeType(true) : 0;
        r.text = DecodeRp188(s.rp188, type);
        r.state = 0;
    } else {
        r.text = QStringLiteral("00:00:00:00");
        r.state = 2;
    }
    return r;
}

// ---- SDI inputs ----------------------------------------------------------------------

DpStatusText DpSupport::SdiInFormatText(int input) const
{
    const DeviceState& s = mState ? *mState : EmptyState();
    const DpDeviceCaps caps = DeviceCapsFor(mDeviceInfo);
    const int id = CurrentDeviceId();
    // Input 5 combines two links and is judged by the first input's slot.
    const int idx = input == 5 ? 0 : input;
    int inputs = 0;
    if (mDeviceInfo)
        inputs = mDeviceInfo->numVideoInputs + mDeviceInfo->numHDMIVideoInputs + mDeviceInfo->numAnalogVideoInputs;
    // The device record may count more inputs than the snapshot array has slots. Without a record
    // the count stays 0, so any input ends below with state 2 and no text.
    inputs = std::min(inputs, int(DeviceState::kInputFormats));
    DpStatusText r;
    if (idx < 0 || idx >= inputs) {
        r.state = 2;
        return r;
    }
    const int primary = s.videoFormat;
    const int secondary = s.secondaryVideoFormat;
    const int detected = s.inputFormat[idx];
    const int type = getInputVideoTypeForIndex(id, idx);
    // From here d is the format to show, while detected keeps the raw reading so that later rules
    // can return to it.
    int d = detected;
    r.state = 2;
    if (type == kDpInputHdmi) {
        // Both sides are mapped before comparing, so on a device of HDMI kind 2 a primary of 30
        // matches a detected 9.
        if (PsfToProgressiveOnHdmi(primary) == PsfToProgressiveOnHdmi(d))
            r.state = 0;
        d = PsfToProgressiveOnHdmi(d);
    }
    if (IsSameFormatOrPsfTwin(d, primary) && !IsSdIsoConversion())
        r.state = 0;
    // One link of a dual-link signal reports the twin format. With primary 18 a detected 1 is
    // shown as 18, and the comparison of d with the primary further down then gives state 0.
    if (d == DualLinkFormatTwin(primary) && s.videoInput == 5)
        d = primary;
    // Each input carries one quadrant of a quad picture: primary 83 expects 11 on the input.
    // Resetting d undoes the HDMI mapping, so primary 80 with a detected 6 shows 6 and not 11.
    if (IsQuadFormat(primary) && detected == QuadrantVideoFormat(primary)) {
        r.state = (IsHighRate4kFormat(primary) && s.sdiInput1FormatSelect == 1) ? 2 : 0;
        d = detected;
    }
    // Raw capture shows the reading as it is and accepts level twins in either order, such as a
    // detected 20 with primary 25.
    if (IsRawFrameBufferFormat(s.frameBuffer1Format)) {
        d = detected;
        if (IsLevelTwin(d, primary))
            r.state = 0;
    }
    // Looks at input 1's identifier whichever input was asked for, so one such signal clears the
    // mismatch on all valid inputs. The rules below can still change the state.
    if (FirstVpidStandard(s) == 22)
        r.state = 0;
    if (IsSameFormatOrPsfTwin(d, primary))
        r.state = 0;
    else if (!IsQuadFormat(primary) && DeviceHasFeatureFlag400(VRDDeviceID(id)) &&
             IsSameFormatOrLevelTwin(detected, primary))
        r.state = 0;
    // Comes after the rules that set state 0, because a signal matching the secondary format is
    // usable only through a converter and has to show state 1. In SD ISO conversion a match with
    // the primary also passes through the conversion.
    if ((d == secondary && secondary != 0 && secondary != primary && IsConversionSupported(d, primary) &&
         caps.converterCount != 0) ||
        (IsSdIsoConversion() && d == primary))
        r.state = 1;
    r.text = LevelBFormatName(d, At(s.inputIs3Gb, idx), Label(d));
    if (!s.deviceReady)
        r.state = 2;
    // Comes last so that a disabled SDI input shows state 3 even when the device is not ready.
    // Inputs of other types are exempt from this check.
    if (type >= kDpInputSdi1 && type <= kDpInputSdi4 && At(s.inputState, idx) == 0) {
        r.state = 3;
        r.text = QStringLiteral("Disabled");
    }
    // Removes the level letter whether it came from the level B table or from the label, so
    // 1080p50b shows as 1080p50. "Disabled" ends in neither letter and stays whole.
    r.text = RemoveLevelSuffix(r.text);
    return r;
}

QString DpSupport::SdiInTransportText(int input) const
{
    const DeviceState& s = mState ? *mState : EmptyState();
    const DpDeviceCaps caps = DeviceCapsFor(mDeviceInfo);
    // The payload identifier of input 1 takes precedence; the state of the requested input picks
    // the prefix only when the standard is not 22, 23 or 24.
    const int standard = FirstVpidStandard(s);
    const int state = At(s.inputState, input);
    QString text;
    if (standard == 23) {
        text = QStringLiteral("425 3Ga ");
    } else if (standard == 24) {
        const int sampling = CVRDVPID(uint32_t(s.inputVpid[0].linkA)).GetSampling();
        text = sampling == 0 ? QStringLiteral("425 3Gb ") : QStringLiteral("425 RGB ");
    } else if (standard == 22) {
        text = QStringLiteral("425 ");
    } else {
        static const char* const kByState[] = {"1.5G ", "1.5G ", "3Ga ", "DL ", "DL 3Gb ", "QL ", "DL 3Gb", "QL 3Ga ",
                                               "QL 3Gb "};
        text = QString::fromLatin1(state >= 0 && state <= 8 ? kByState[state] : "1.5G ");
    }
    // Clearing comes before the suffix is added, so an input without a signal can still show 3D or
    // RGB on its own.
    if (state == 0 || At(s.inputFormat, input) == 0)
        text.clear();
    if (caps.stereoInput && s.sdiInput1FormatSelect == 2)
        text = QStringLiteral("%1%2").arg(text, QStringLiteral("3D"));
    else if (caps.dualLinkRgb && s.sdiInput1FormatSelect == 1)
        text = (s.sdiInput1RgbRange == 1 ? QStringLiteral("%1RGB") : QStringLiteral("%1RGBs")).arg(text);
    return text;
}

// ---- SDI outputs ---------------------------------------------------------------------

DpStatusText DpSupport::SdiOutFormatText(int output) const
{
    const DeviceState& s = mState ? *mState : EmptyState();
    const DpDeviceCaps caps = DeviceCapsFor(mDeviceInfo);
    const int copy = s.videoFormatCopy;
    const int primary = s.videoFormat;
    const int secondary = s.secondaryVideoFormat;
    DpStatusText r;
    // This range check is what allows the direct array reads further down.
    if (output < 0 || output > 4) {
        r.state = 3;
        r.text = QStringLiteral("Disabled");
        return r;
    }
    // On devices with this function, output index 4 carries a single quadrant of a quad format: a
    // copy of 85 shows the label of 10.
    if (output == 4 && IsQuadFormat(copy) && DeviceCanDoFunction(uint32_t(CurrentDeviceId()), kFnQuadrantOutput5)) {
        r.state = 0;
        r.text = s.deviceReady ? Plain(QuadrantVideoFormat(copy)) : QStringLiteral("Disabled");
        return r;
    }
    const int os = s.outputState[output];
    const int sel = output == 4 ? s.sdiOutput[2] : s.sdiOutput[output];
    // A disabled output wins over its selection. Selection 1 means that the output follows the
    // secondary format.
    r.state = os == 0 ? 3 : sel == 1 ? 1 : 0;
    int format = copy;
    // Turned off once the secondary format has been chosen, since the quadrant step below would
    // replace it with a quadrant of the primary.
    bool quadStep = true;
    if (!s.deviceReady) {
        r.state = 2;
    } else if (r.state == 1) {
        r.warn = secondary == 0 || !IsConversionSupported(copy, secondary);
        // Without a converter the text stays on the primary side even though the state remains 1.
        if (caps.converter) {
            format = secondary;
            quadStep = false;
        }
    } else if (r.state == 0) {
        r.warn = IsPulldownFormat(copy);
    }
    // The fifth output shows the plain format; outputs 1-4 carry quadrants.
    if (quadStep && output < 4 && IsQuadFormat(primary)) {
        // Without a ready device only the format follows the quadrant rules.
        if (!s.deviceReady) {
        } else if (s.channel1Mode == 0 && s.fourKOutputTransport == 2) {
            // With this transport the outputs at index 2 and 3 are shown as active whatever their
            // own state said, while 0 and 1 keep the state found above.
            if (output >= 2) {
                r.state = 0;
                r.warn = false;
            }
        } else if (IsHighRate4kFormat(primary)) {
            if (s.sdiOutput[0] == 2)
                r.warn = true;
        } else if ((s.channel1Mode == 1 && s.videoInput == 6) || (s.channel1Mode == 0 && s.fourKOutputTransport == 0)) {
            // Here the picture leaves through the outputs at index 2 and 3, so 0 and 1 become
            // disabled even if their own output state is non-zero.
            if (output >= 2) {
                r.state = 0;
                r.warn = false;
            } else {
                r.state = 3;
            }
        }
        // Runs for every branch above, including the empty one for a device that is not ready:
        // primary 83 shows as 11.
        format = QuadrantVideoFormat(primary);
    }
    r.text = r.state == 3 ? QStringLiteral("Disabled") : Plain(format);
    return r;
}

QString DpSupport::SdiOutTransportText(int output) const
{
    const DeviceState& s = mState ? *mState : EmptyState();
    const DpDeviceCaps caps = DeviceCapsFor(mDeviceInfo);
    const int sel = output == 4 ? s.sdiOutput[0] : At(s.sdiOutput, output);
    const int os = At(s.outputState, output);
    QString text;
    // The same text has two triggers: the chosen 4K transport while channel1Mode is 0, and the
    // payload standard of input 1 while it is 1.
    if ((s.channel1Mode == 0 && s.fourKOutputTransport == 2 && IsQuadFormat(s.videoFormatCopy)) ||
        (s.channel1Mode == 1 && FirstVpidStandard(s) == 22)) {
        text = QStringLiteral("425 ");
    } else {
        switch (os) {
        case 8: text = QStringLiteral("QL 3Gb "); break;
        case 7: text = QStringLiteral("QL 3Ga "); break;
        case 5: text = QStringLiteral("QL "); break;
        case 2: text = QStringLiteral("3Ga "); break;
        case 4:
        case 6:
            // The same condition makes SdiOutFormatText disable the first two outputs, so both
            // must change together.
            text = ((s.channel1Mode == 1 && s.videoInput == 6) || (s.channel1Mode == 0 && s.fourKOutputTransport == 0))
                       ? QStringLiteral("DL 3Gb ")
                       : QStringLiteral("3Gb ");
            break;
        case 3: text = QStringLiteral("DL "); break;
        case 1: text = QStringLiteral("1.5G "); break;
        default: break;
        }
    }
    if (caps.stereoOutput && sel == 4)
        text += QStringLiteral("3D");
    else if (caps.videoPlusKey && sel == 3)
        text = QStringLiteral("%1V+K").arg(text);
    else if (caps.dualLinkRgb && sel == 2)
        text = (s.sdiOutput1RgbRange == 1 ? QStringLiteral("%1RGB") : QStringLiteral("%1RGBs")).arg(text);
    // Runs after the suffixes, so a disabled output shows nothing at all, not even 3D or V+K.
    if (os == 0)
        text.clear();
    return text;
}

// ---- HDMI and analog outputs ---------------------------------------------------------

DpStatusText DpSupport::HdmiOutFormatText() const
{
    const DeviceState& s = mState ? *mState : EmptyState();
    const uint32_t id = uint32_t(CurrentDeviceId());
    const int b = s.hdmiOutputSelect;
    const int copy = s.videoFormatCopy;
    const int secondary = s.secondaryVideoFormat;
    const bool fullHdmi = DeviceHdmiKind(id) == 2;
    // A quad format shows as its quadrant by default, 85 as 10. On devices with the function
    // tested below, selection 0 keeps the full format and selection 10 halves the rate, 100
    // becoming 85.
    int format = QuadrantVideoFormat(copy);
    if (DeviceCanDoFunction(id, kFnQuadrantOutput5)) {
        if (b == 0)
            format = copy;
        else if (b == 10)
            format = HighRate4kToQuadFormat(copy);
    }
    DpStatusText r;
    r.state = b == 1 ? 1 : 0;
    if (!s.deviceReady) {
        r.state = 2;
    } else if (r.state == 1) {
        // A PsF secondary is a problem only without full HDMI. With no warning it is shown as the
        // progressive format that is sent, 30 as 9; with a warning the label names the secondary
        // as chosen.
        r.warn = secondary == 0 || !IsConversionSupported(copy, secondary) || (IsPsfVideoFormat(secondary) && !fullHdmi);
        format = r.warn ? secondary : PsfToProgressiveOnHdmi(secondary);
        if (IsDualLinkVideoFormat(secondary) && !fullHdmi) {
            r.warn = true;
            format = secondary;
        }
    } else {
        r.warn = IsPulldownFormat(format) || ((IsPsfVideoFormat(format) || IsDualLinkVideoFormat(format)) && !fullHdmi);
    }
    r.text = Plain(format);
    return r;
}

DpStatusText DpSupport::AnalogOutFormatText() const
{
    const DeviceState& s = mState ? *mState : EmptyState();
    const DpDeviceCaps caps = DeviceCapsFor(mDeviceInfo);
    const int copy = s.videoFormatCopy;
    const int secondary = s.secondaryVideoFormat;
    int format = QuadrantVideoFormat(copy);
    DpStatusText r;
    r.state = s.analogOutput == 1 ? 1 : 0;
    if (!s.deviceReady)
        r.state = 2;
    else if (r.state == 1 && caps.converter)
        format = secondary;
    // Comes after the choice between primary and secondary, so either one is shown as its
    // single-link twin, 19 as 2.
    if (IsDualLinkVideoFormat(format))
        format = DualLinkFormatTwin(format);
    if (s.deviceReady && r.state == 1)
        r.warn = secondary == 0 || !IsConversionSupported(copy, secondary);
    else if (s.deviceReady && r.state == 0)
        r.warn = IsPulldownFormat(QuadrantVideoFormat(copy));
    r.text = Plain(format);
    return r;
}

// ---- Keyer ---------------------------------------------------------------------------

DpStatusText DpSupport::KeyerStatusText() const
{
    const DeviceState& s = mState ? *mState : EmptyState();
    const DpDeviceCaps caps = DeviceCapsFor(mDeviceInfo);
    const int m = s.dskMode;
    DpStatusText r;
    // No keyer or mode 0 returns state 0 with an empty text, so an idle keyer raises no complaint.
    if (!caps.keyer || m == 0)
        return r;
    const int primary = s.videoFormat;
    const int secondary = s.secondaryVideoFormat;
    // These defaults cannot trigger a complaint in modes that set no frame buffer: format 3 has
    // alpha and format 1 is not RGB. Modes 1 and 2 key from buffer 1, modes 3 to 5 from buffer 2,
    // and mode 5 also uses buffer 1 as the background.
    int fg = 3, bg = 1;
    if (m == 1 || m == 2)
        fg = s.frameBuffer1Format;
    else if (m >= 3 && m <= 5)
        fg = s.frameBuffer2Format;
    if (m == 5)
        bg = s.frameBuffer1Format;
    bool backgroundBad = false;
    if (m == 2 || m == 4) {
        // Combined inputs (5 dual link) read the first input's format; 6 and 7 have no slot.
        const int in = At(s.inputFormat, s.videoInput == 5 ? 0 : s.videoInput);
        // The background must match the primary format or arrive in a non-zero secondary that a
        // converter can bring to it.
        const bool good = in == primary || (in == secondary && IsConversionSupported(in, primary) &&
                                            caps.converterCount != 0 && secondary != 0);
        backgroundBad = !good;
    }
    // State 1 stays with the first complaint that matches, so the order below sets which one is
    // shown when several apply. State 2 with an empty text means that none applied.
    r.state = 1;
    if (IsDualLinkVideoFormat(primary))
        r.text = QStringLiteral("Keyer does not support this dual-link format");
    else if (IsQuadFormat(primary))
        r.text = QStringLiteral("Keyer does not support 4K video formats");
    else if (s.channel1Mode == 1)
        r.text = QStringLiteral("Board is in capture mode");
    else if (s.defaultVideoOutputMode == 0 && s.ownerSignature == 0)
        r.text = QStringLiteral("Board is in Macintosh Desktop mode");
    else if (!FrameBufferFormatHasAlpha(fg))
        r.text = QStringLiteral("Foreground video does not have alpha channel");
    else if (backgroundBad)
        r.text = QStringLiteral("Background video input is bad");
    else if (m == 5 && IsRGBFrameBufferFormat(fg) && IsRGBFrameBufferFormat(bg))
        r.text = QStringLiteral("Background frame buffer format is RGB");
    else
        r.state = 2;
    return r;
}
