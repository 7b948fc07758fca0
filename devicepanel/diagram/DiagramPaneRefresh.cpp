// The diagram's refresh: each item's icon state, line state, texts and text
// colours from the snapshot, and which converters show which conversion.
// Nothing is written to the device.
#include "devicepanel/diagram/DiagramPane.h"

#include <QLabel>

#include <algorithm>

#include "devicepanel/diagram/ConverterItem.h"
#include "devicepanel/diagram/DiagramItem.h"
#include "devicepanel/support/DpConversionModes.h"
#include "devicepanel/support/DpDeviceCaps.h"
#include "devicepanel/support/DpVideoFormats.h"
#include "devicepanel/support/DpWidgetSetters.h"

namespace
{
const QString kLight = QStringLiteral("color: rgb(200,200,200)");
const QString kWarn = QStringLiteral("color: rgb(237,96,96)");

// Gives null for a missing item or an item without that label. The setters below then do nothing,
// so the refresh can write a text without checking which labels an item has.
QLabel* Label(const DiagramItem* item, int key) { return item ? item->labels.value(key, nullptr) : nullptr; }

void SetText(const DiagramItem* item, int key, const QString& text)
{
    if (QLabel* l = Label(item, key))
        SetTextIfChanged(l, text);
}

// The comparison matters because setting a style sheet makes Qt restyle the widget even when the
// text is the same, and this runs on each refresh.
void SetStyle(const DiagramItem* item, int key, const QString& style)
{
    QLabel* l = Label(item, key);
    if (l && l->styleSheet() != style)
        l->setStyleSheet(style);
}

void SetText(const DiagramItem* item, int key, const QString& text, const QString& style)
{
    SetText(item, key, text);
    SetStyle(item, key, style);
}

// Translates an HDMI or analog output selection, the menu code less 1500. Selection 7 gives
// Quadrant 3; 5 and values outside 6 to 10 give Quadrant 1.
int QuadrantMode(int selection)
{
    switch (selection) {
    case 6: return Quadrant2;
    case 7: return Quadrant3;
    case 8: return Quadrant4;
    case 9: return FourKQuarter;
    case 10: return FourKHalfRate;
    default: return Quadrant1;
    }
}

QString QuadrantText(int mode)
{
    switch (mode) {
    case Quadrant2: return QStringLiteral("Quadrant 2");
    case Quadrant3: return QStringLiteral("Quadrant 3");
    case Quadrant4: return QStringLiteral("Quadrant 4");
    case FourKQuarter: return QStringLiteral("4K Quarter");
    case FourKHalfRate: return QStringLiteral("Half Rate");
    default: return QStringLiteral("Quadrant 1");
    }
}
} // namespace

// The reason is ignored and everything is refreshed. The final call is qualified because this
// overload hides QWidget's own update(); it only schedules a repaint, which then draws with the
// new line states.
void DiagramPane::update(int)
{
    if (!mBuilt || !state())
        return;
    UpdateFrameBuffer();
    UpdateInputs();
    UpdateReference();
    UpdateOutputs();
    QWidget::update();
}

void DiagramPane::UpdateFrameBuffer()
{
    DiagramItem* fb = mFrameBuffer;
    if (!fb)
        return;
    const DeviceState& s = *state();
    fb->state = s.deviceReady ? 0 : 2;
    SetText(fb, 0, FrameBufferFormatText(), StatusStyleSheet(fb->state));
    // The name table has 27 entries, so the clamp keeps an unexpected format number from reading
    // past either end.
    const int pixel = std::clamp(s.frameBuffer1Format, 0, 26);
    QString name = QString::fromLatin1(kPixelFormatNames[pixel]);
    if (IsRGBFrameBufferFormat(pixel) && s.frameBuffer1RgbRange == 1)
        name = AddSmpteRangeMark(name);
    SetText(fb, 2, name, s.channel1ControlBit11 == 1 ? QStringLiteral("color: rgb(165,80,80)") : kLight);
    SetText(fb, 3, s.followInputFormatMode ? QStringLiteral("Follow In") : QString());
    SetText(fb, 4, s.vancMode ? (s.vancGeometry ? QStringLiteral("VANC I/O") : QStringLiteral("VANC")) : QString());
    // Keyer state 2 shows the label in the normal colour and state 1 in the warning colour; other
    // states clear it.
    const DpStatusText keyer = KeyerStatusText();
    if (keyer.state == 2)
        SetText(fb, 5, QStringLiteral("DS Keyer"), kLight);
    else if (keyer.state == 1)
        SetText(fb, 5, QStringLiteral("DS Keyer"), kWarn);
    else
        SetText(fb, 5, QString(), kLight);
    SetText(fb, 6, s.timecodeBurnInMode != 0 ? QStringLiteral("TC Burn-In") : QString(), kLight);
    const bool lut = DeviceCapsFor(deviceInfo()).lut;
    SetText(fb, 7, s.gammaMode == 0 && lut ? QStringLiteral("Custom LUT") : QString(), kLight);
    const int timelapse = TimelapseState();
    SetText(fb, 8, timelapse != 0 ? QStringLiteral("Timelapse") : QString(), timelapse > 1 ? kWarn : kLight);
}

// Decides for each input whether the current routing uses it. That controls only the line and the
// converter; the detected format is shown for unused inputs as well.
void DiagramPane::UpdateInputs()
{
    const DeviceState& s = *state();
    const bool quad = IsQuadFormat(s.videoFormat);
    for (int i = 0; i < mSdiInputs.size(); ++i) {
        DiagramItem* item = mSdiInputs.at(i);
        const int inputState = i < DeviceState::kInputStates ? s.inputState[i] : 0;
        bool inUse;
        // With a raw frame buffer the input's own state decides and the selected source is
        // ignored: state 4 counts only on the first input, 6 and 7 on any. Otherwise an input is
        // used when it is the selected one, when selection 5 takes all SDI inputs, or when 6 or 7
        // does so for a quad format.
        if (IsRawFrameBufferFormat(s.frameBuffer1Format))
            inUse = (inputState == 4 && i == 0) || inputState == 6 || inputState == 7;
        else
            inUse = i == s.videoInput || s.videoInput == 5 || (quad && (s.videoInput == 6 || s.videoInput == 7));
        if (inUse) {
            // Both tests below narrow a selection that covers several inputs to the first two,
            // which then carry the whole picture.
            if (i < 4 && IsVpidStandard22(state()->inputVpid[i]))
                inUse = i < 2;
            if (quad && !IsHighRate4kFormat(s.videoFormat) && s.videoInput == 6)
                inUse = i < 2;
        }
        const DpStatusText t = SdiInFormatText(i);
        item->state = t.state;
        // State 3 hides the line, while item->state keeps the real status for the icon.
        item->lineState = inUse ? t.state : 3;
        SetText(item, 0, t.text, StatusStyleSheet(t.state));
        SetText(item, 2, SdiInTransportText(i));
        UpdateConverter(inUse, mSdiInputConverters.value(i), t.state);
    }
    // Input numbers continue after the SDI inputs. With two SDI inputs HDMI is 2 and analog 3, but
    // without HDMI analog moves up to 2, which is why n advances only inside the HDMI branch.
    int n = mSdiInputs.size();
    if (mHdmiInput) {
        const bool inUse = n == s.videoInput;
        const DpStatusText t = SdiInFormatText(n);
        mHdmiInput->state = t.state;
        mHdmiInput->lineState = inUse ? t.state : 3;
        SetText(mHdmiInput, 0, t.text, StatusStyleSheet(t.state));
        SetText(mHdmiInput, 1, HdmiInLabelText(n));
        SetText(mHdmiInput, 2, HdmiInFormatText(n));
        UpdateConverter(inUse, mHdmiInputConverter, t.state);
        ++n;
    }
    if (mAnalogInput) {
        const bool inUse = n == s.videoInput;
        const DpStatusText t = SdiInFormatText(n);
        mAnalogInput->state = t.state;
        mAnalogInput->lineState = inUse ? t.state : 3;
        SetText(mAnalogInput, 0, t.text, StatusStyleSheet(t.state));
        UpdateConverter(inUse, mAnalogInputConverter, t.state);
    }
}

// Sets no line state, since paintEvent draws no line for the reference.
void DiagramPane::UpdateReference()
{
    if (!mReference)
        return;
    const DeviceState& s = *state();
    const DpStatusText tc = TimecodeText();
    SetText(mReference, 0, tc.text, StatusStyleSheet(tc.state));
    mReference->state = s.deviceReady ? 0 : 2;
    SetText(mReference, 1, RefInLabelText());
    const DpStatusText source = ReferenceSourceText(s.referenceSource);
    SetText(mReference, 2, source.text, StatusStyleSheet(source.state));
}

void DiagramPane::UpdateOutputs()
{
    const DeviceState& s = *state();
    const bool quad = IsQuadFormat(s.videoFormat);
    // A warning turns the line and the text to state 2 but leaves item->state alone, so the icon
    // still reflects the plain status.
    auto apply = [](DiagramItem* item, const DpStatusText& t) {
        item->state = t.state;
        item->lineState = t.warn ? 2 : t.state;
        SetText(item, 0, t.text, StatusStyleSheet(t.warn ? 2 : t.state));
    };
    for (int i = 0; i < mSdiOutputs.size(); ++i) {
        DiagramItem* item = mSdiOutputs.at(i);
        const DpStatusText t = SdiOutFormatText(item->itemIndex);
        apply(item, t);
        SetText(item, 2, SdiOutTransportText(item->itemIndex));
        ConverterItem* converter = mSdiOutputConverters.value(i);
        // UpdateConverter hides its converter for every quad format, so the fifth output's fixed
        // quarter-size conversion has to be set up here.
        if (i == 4 && quad && converter) {
            converter->mode = FourKQuarter;
            converter->side = 1;
            converter->ShowWithLabels(true);
            SetText(converter, 1, QStringLiteral("4K Quarter"));
        } else {
            UpdateConverter(true, converter, t.state);
        }
    }
    if (mHdmiOutput) {
        const DpStatusText t = HdmiOutFormatText();
        apply(mHdmiOutput, t);
        SetText(mHdmiOutput, 1, HdmiOutLabelText());
        SetText(mHdmiOutput, 2, HdmiOutColorText());
        UpdateHdmiOutConverter(true, mHdmiOutputConverter, t.state);
    }
    if (mAnalogOutput) {
        const DpStatusText t = AnalogOutFormatText();
        apply(mAnalogOutput, t);
        SetText(mAnalogOutput, 2, AnalogOutTypeText());
        // A quad format needs the quadrant display, because UpdateConverter would hide the
        // converter.
        if (quad && mAnalogOutputConverter)
            ShowQuadrantConverter(mAnalogOutputConverter, s.analogOutput);
        else
            UpdateConverter(true, mAnalogOutputConverter, t.state);
    }
}

void DiagramPane::ShowQuadrantConverter(ConverterItem* converter, int selection)
{
    converter->mode = QuadrantMode(selection);
    converter->side = 1;
    converter->ShowWithLabels(true);
    SetText(converter, 1, QuadrantText(converter->mode));
}

// Selection 10 counts only with a high-rate 4K format and the other nonzero selections with any
// quad format. Selection 0, or 10 at a normal 4K rate, goes on to UpdateConverter, which hides the
// converter for quad formats.
void DiagramPane::UpdateHdmiOutConverter(bool enabled, ConverterItem* converter, int itemState)
{
    if (!converter || !state())
        return;
    const DeviceState& s = *state();
    const int b = s.hdmiOutputSelect;
    if ((IsHighRate4kFormat(s.videoFormat) && b == 10) || (IsQuadFormat(s.videoFormat) && b != 0 && b != 10))
        ShowQuadrantConverter(converter, b);
    else
        UpdateConverter(enabled, converter, itemState);
}

// Shows the conversion between the primary and secondary formats, or hides the converter when none
// applies. It does nothing for a null converter, so callers may pass the result of a list lookup
// that found none.
void DiagramPane::UpdateConverter(bool enabled, ConverterItem* converter, int itemState)
{
    if (!converter || !state())
        return;
    const DeviceState& s = *state();
    const int type = converter->itemType;
    const bool inputSide = type == InputConverter || type == SdiInput || type == HdmiInput || type == AnalogInput;
    const bool active = enabled && !IsQuadFormat(s.videoFormat);
    const int primary = s.videoFormat, secondary = s.secondaryVideoFormat;
    const bool iso = IsSdIsoConversion();
    // Equal formats normally mean there is nothing to convert. SD iso conversion is the exception,
    // since it changes the picture shape within one format.
    if (!active || itemState != 1 || secondary == 0 || (secondary == primary && !iso)) {
        converter->ShowWithLabels(false);
        return;
    }
    // An input converts from the secondary format to the primary one and an output the other way
    // round, so the same two formats can read as up conversion on one side and down conversion on
    // the other.
    const int m = inputSide ? GetConversionMode(secondary, primary) : GetConversionMode(primary, secondary);
    converter->side = inputSide ? 0 : 1;
    QString text;
    if ((m >= 4 && m <= 7) || m == 22) {
        text = QStringLiteral("Up Convert");
        converter->mode = Up;
    } else if ((m >= 8 && m <= 10) || m == 21) {
        text = QStringLiteral("720 to 1080");
        converter->mode = CrossUp;
    } else if (m >= 17 && m <= 20) {
        text = QStringLiteral("1080 to 720");
        converter->mode = CrossDown;
    } else if ((m == 23 || m == 24) && iso) {
        // Reached only for modes 23 and 24 while iso conversion is on; an unlisted iso mode is
        // shown as Letterbox.
        switch (s.isoConvertMode) {
        case 1: text = QStringLiteral("H-Crop"); converter->mode = HCrop; break;
        case 2: text = QStringLiteral("Pillarbox"); converter->mode = Pillarbox; break;
        case 3: text = QStringLiteral("V-Crop"); converter->mode = VCrop; break;
        default: text = QStringLiteral("Letterbox"); converter->mode = Letterbox; break;
        }
    } else if (m >= 25 && m <= 29) {
        text = QStringLiteral("De-interlace");
        converter->mode = Deinterlace;
    } else if (m >= 31 && m <= 36) {
        text = QStringLiteral("Pulldown");
        converter->mode = Pulldown;
    } else {
        // Catches every mode not claimed above, including 23 and 24 when iso conversion is off.
        text = QStringLiteral("Down Convert");
        converter->mode = Down;
    }
    SetText(converter, 1, text);
    converter->ShowWithLabels(true);
}
