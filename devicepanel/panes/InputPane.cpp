// The input select pane: video input, SDI input format, analog type, LTC on
// the reference, audio input and channel map, each written through
// DeviceSettings; the lists follow the device and its breakout hardware.
#include "devicepanel/panes/InputPane.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "devicepanel/panes/PaneDeviceTraits.h"
#include "devicepanel/panes/PaneUi.h"
#include "devicepanel/support/DpDeviceTables.h"
#include "devicepanel/support/DpSelectCodes.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/widgets/ZavLabelAndControlLayout.h"
#include "widgets/ZavComboBox.h"

namespace
{
// Uses its own translation context, so a caption shared with the HDMI pane, such as "Select", is
// looked up separately here.
QString Tr(const char* text) { return QCoreApplication::translate("InputUi", text); }

ZavComboBox* MakeList(QWidget* parent, int fixedWidth)
{
    auto* list = new ZavComboBox(parent);
    if (fixedWidth)
        FitPaneList(list, fixedWidth);
    return list;
}

// The returned row has no parent until the caller adds it to a layout. It ends without a stretch
// so that the caller can append further widgets first.
QHBoxLayout* Row(QLabel* label, QWidget* list, int labelWidth)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* pair = new ZavLabelAndControlLayout(label, list, labelWidth);
    pair->setStretch(1, 0);
    row->addLayout(pair);
    return row;
}

// One channel pair that can be mapped to channels 1-2. The entry's position in its table is the
// value stored as the map setting, so the tables must not be reordered.
struct MapItem
{
    const char* text;
    int needs; // channels the entry needs (c must exceed it)
};
// Each limit is the first channel of the pair, so 7-8 appears from 8 channels on. The 0 in the
// first row means it is listed whatever the count.
constexpr MapItem kMap[] = {{"1-2 to 1-2", 0},   {"3-4 to 1-2", 3},   {"5-6 to 1-2", 5},   {"7-8 to 1-2", 7},
                            {"9-10 to 1-2", 9},  {"11-12 to 1-2", 11}, {"13-14 to 1-2", 13}, {"15-16 to 1-2", 15}};
// The same values 0 to 3 for the upper eight channels. The limits count within that half, so 8
// embedded channels are enough for all four entries.
constexpr MapItem kMapHigh[] = {{"9-10 to 1-2", 0}, {"11-12 to 1-2", 3}, {"13-14 to 1-2", 5}, {"15-16 to 1-2", 7}};
} // namespace

InputPane::InputPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
                     DeviceSettings* settings)
    : SplitMessagePane(parent, title, index, state, info, settings)
{
    SetupUi();
    move(0, 0);
}

InputPane::~InputPane() = default;

// Builds both groups and keeps the video layout in a member, because InitUi changes its margins
// later.
void InputPane::SetupUi()
{
    setWindowTitle(Tr("ZAV Pane"));
    mTitle = MakePaneTitle(this, QString(), QStringLiteral("font: 16px;"));
    QVBoxLayout* outer = MakePaneColumn(this, mTitle, 5);

    mVideoGroup = new QGroupBox(this);
    mVideoLayout = new QVBoxLayout(mVideoGroup);
    mVideoLayout->setContentsMargins(15, 17, 15, 10);
    mSourceLabel = new QLabel(mVideoGroup);
    mVideo = MakeList(mVideoGroup, 140);
    // Sample text that UpdateStatus replaces with the detected format.
    mFormat = new QLabel(QStringLiteral("1080i29.97"), mVideoGroup);
    mLtcLabel = new QLabel(mVideoGroup);
    mLtc = MakeList(mVideoGroup, 0);
    mSdiLabel = new QLabel(mVideoGroup);
    mSdi = MakeList(mVideoGroup, 140);
    mAnalogLabel = new QLabel(mVideoGroup);
    mAnalog = MakeList(mVideoGroup, 140);
    QHBoxLayout* row1 = Row(mSourceLabel, mVideo, 50);
    row1->addSpacing(8);
    row1->addWidget(mFormat);
    row1->addSpacing(16);
    row1->addLayout(new ZavLabelAndControlLayout(mLtcLabel, mLtc, 70), 1);
    row1->addStretch();
    QHBoxLayout* row2 = Row(mSdiLabel, mSdi, 50);
    row2->addStretch();
    QHBoxLayout* row3 = Row(mAnalogLabel, mAnalog, 50);
    row3->addStretch();
    mVideoLayout->addLayout(row1);
    mVideoLayout->addLayout(row2);
    mVideoLayout->addLayout(row3);
    outer->addWidget(mVideoGroup);
    outer->addSpacing(10);

    mAudioGroup = new QGroupBox(this);
    auto* audio = new QVBoxLayout(mAudioGroup);
    audio->setContentsMargins(15, 17, 15, 10);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(30);
    mSelectLabel = new QLabel(mAudioGroup);
    mAudio = MakeList(mAudioGroup, 140);
    mMapLabel = new QLabel(mAudioGroup);
    mMap = MakeList(mAudioGroup, 0);
    mRateLabel = new QLabel(mAudioGroup);
    mRate = MakeList(mAudioGroup, 0);
    grid->addLayout(new ZavLabelAndControlLayout(mSelectLabel, mAudio, 50), 0, 0);
    grid->addLayout(new ZavLabelAndControlLayout(mMapLabel, mMap, 110), 0, 1);
    grid->addLayout(new ZavLabelAndControlLayout(mRateLabel, mRate, 110), 1, 1);
    audio->addLayout(grid);
    audio->addStretch(1);
    outer->addWidget(mAudioGroup);
    outer->addStretch(1);

    // Placeholders until InitUi fills the lists; the rate list keeps its one.
    mVideo->addItem(QStringLiteral("SDI 1"));
    mSdi->addItem(QStringLiteral("YUV"));
    mLtc->addItem(QStringLiteral("Reference"));
    mAnalog->addItem(QStringLiteral("Component SMPTE"));
    mAudio->addItem(QStringLiteral("Embedded Ch 9-16"));
    mRate->addItem(QStringLiteral("48000"));
    mMap->addItem(QStringLiteral("1-2 to 1-2"));
    RetranslateUi();
    QMetaObject::connectSlotsByName(this);
}

void InputPane::RetranslateUi()
{
    mTitle->setText(Tr("Input Select"));
    mVideoGroup->setTitle(Tr("Video Input"));
    mAudioGroup->setTitle(Tr("Audio Input"));
    mSourceLabel->setText(Tr("Source"));
    mLtcLabel->setText(Tr("LTC/Ref"));
    mSdiLabel->setText(Tr("SDI"));
    mAnalogLabel->setText(Tr("Analog"));
    mSelectLabel->setText(Tr("Select"));
    mMapLabel->setText(Tr("Map Channels"));
    mRateLabel->setText(Tr("Rate"));
}

// Connects once; the flag stops repeated InitUi calls from doubling the slots. The activated
// signal answers only to the user, so selections made by UpdateStatus do not write settings.
void InputPane::ConnectUi()
{
    if (isConnected())
        return;
    bool ok = true;
    const auto activated = QOverload<int>::of(&QComboBox::activated);
    ok &= bool(connect(mVideo, activated, this, &InputPane::InputVideoSelect));
    ok &= bool(connect(mSdi, activated, this, &InputPane::SDIInFormatSelect));
    ok &= bool(connect(mAnalog, activated, this, &InputPane::AnalogInputFormatSelect));
    ok &= bool(connect(mLtc, activated, this, &InputPane::SetLTCOnRefInSelect));
    ok &= bool(connect(mAudio, activated, this, &InputPane::InputAudioSelect));
    ok &= bool(connect(mMap, activated, this, &InputPane::InputAudioMapSelect));
    ok &= bool(connect(mRate, activated, this, &InputPane::InputAudioSampleRateSelect));
    ReportConnect("InputPane", ok);
    setConnected(true);
}

// Input numbering depends on the device, while the video list works with types that do not. This
// turns a picked type into the index the settings take; a missing device counts as ID 0.
int InputPane::InputIndexForType(int type) const
{
    return GetIndexForInputVideoType(deviceInfo() ? int32_t(deviceInfo()->deviceID) : 0, type);
}

// The way back, from a stored index to the type used in the list data.
int InputPane::InputTypeForIndex(int index) const
{
    return getInputVideoTypeForIndex(deviceInfo() ? int32_t(deviceInfo()->deviceID) : 0, index);
}

// Refits the lists to the current device. It also writes at times: FillMapList resets a stored
// channel map that the audio input cannot supply.
void InputPane::InitUi()
{
    ConnectUi();
    const PaneDeviceTraits t = PaneDeviceTraitsFor(deviceInfo());
    FillVideoList();
    // One device ID never gets the row, whatever its traits say.
    const bool sdiRow = (t.sdi3G || t.rgbInput || t.stereoInput) && t.deviceId != DEVICE_ID_VELMAR3G;
    mSdi->setVisible(sdiRow);
    mSdiLabel->setVisible(sdiRow);
    if (sdiRow) {
        mSdi->clear();
        // Codes 6001 to 6004 each stand for a mode and range together; SDIInFormatSelect decodes
        // them and UpdateStatus encodes them.
        AddPaneItem(mSdi, "YUV", 6001);
        if (t.rgbInput) {
            AddPaneItem(mSdi, "RGB-SMPTE", 6002);
            AddPaneItem(mSdi, "RGB-Full", 6003);
        }
        if (t.stereoInput)
            AddPaneItem(mSdi, "Stereo 3D", 6004);
    }
    // Must be read before FillAudioList, which picks the AES entries by it.
    mBreakout = settings() ? settings()->GetAudioInputSystemType() : 0;
    FillAudioList();
    // Without settings the map is built for code 2, the embedded channels.
    FillMapList(settings() ? settings()->GetAudioInput(true) : 2);
    const bool analog = t.analogVideoInputs > 0;
    if (analog) {
        mVideoLayout->setContentsMargins(15, 10, 15, 10);
        mAnalog->clear();
        // The data is the setting's own value and does not follow the row: S-Video is second but
        // carries 5.
        AddPaneItem(mAnalog, "Composite", 0);
        AddPaneItem(mAnalog, "S-Video", 5);
        AddPaneItem(mAnalog, "Component (SMPTE)", 1);
        AddPaneItem(mAnalog, "Component (Beta)", 2);
    } else {
        // Restores the wider margins if an earlier device showed the analog row.
        mVideoLayout->setContentsMargins(15, 17, 15, 10);
    }
    mAnalog->setVisible(analog);
    mAnalogLabel->setVisible(analog);
    mLtc->setVisible(t.ltcOnReference);
    mLtcLabel->setVisible(t.ltcOnReference);
    // Cleared for every device, so the placeholder also goes when the list is hidden. The order
    // below matters, since SetLTCOnRefInSelect goes by row.
    mLtc->clear();
    if (t.ltcOnReference) {
        AddPaneItem(mLtc, "Reference", 0);
        AddPaneItem(mLtc, "LTC", 1);
    }
}

// Entry data is 5000 plus the input type, so HDMI, type 300, is 5300. InputVideoSelect takes the
// 5000 off, and UpdateStatus adds it to find the current entry.
void InputPane::FillVideoList()
{
    const PaneDeviceTraits t = PaneDeviceTraitsFor(deviceInfo());
    const int n = t.sdiInputs;
    mVideo->clear();
    // One SDI input and no analog output make 1, which leaves the single generic entry; with one
    // analog output the sum is 3 and the full list follows.
    if (n + 2 * t.analogVideoOutputs < 2) {
        AddPaneItem(mVideo, "Input", -1);
        return;
    }
    if (n == 1) {
        AddPaneItem(mVideo, "SDI", 5100);
    } else if (n >= 2) {
        AddPaneItem(mVideo, "SDI 1", 5100);
        AddPaneItem(mVideo, "SDI 2", 5101);
        // Two to seven SDI inputs offer two single links; only from eight on are SDI 3 and 4
        // listed.
        if (n >= 8) {
            AddPaneItem(mVideo, "SDI 3", 5102);
            AddPaneItem(mVideo, "SDI 4", 5103);
        }
        AddPaneItem(mVideo, "Dual Link", 5400);
        if (t.fourK) {
            AddPaneItem(mVideo, "UHD/4K 2-wire", 5500);
            AddPaneItem(mVideo, "UHD/4K 4-wire", 5600);
        }
    }
    if (t.hdmiVideoInputs > 0)
        AddPaneItem(mVideo, "HDMI", 5300);
    if (t.analogVideoInputs > 0)
        AddPaneItem(mVideo, "Analog", 5200);
}

// The data is the audio input code handed to ApplyAudioInput. Codes 4 and 5 get no entry, because
// they are variants of 2 and 3 that ApplyAudioInput picks itself.
void InputPane::FillAudioList()
{
    const PaneDeviceTraits t = PaneDeviceTraitsFor(deviceInfo());
    const int k = mBreakout;
    mAudio->clear();
    if (t.analogAudioInputs > 0)
        AddPaneItem(mAudio, "Analog", 6);
    if (t.hdmiAudioInputs > 0)
        AddPaneItem(mAudio, "HDMI", 7);
    if (t.aesAudioInputs > 0) {
        // Kinds 3 to 6 offer both AES connectors, kind 1 only XLR, kinds 2 and 8 only BNC, and the
        // rest neither.
        if (k == 1 || (k >= 3 && k <= 6))
            AddPaneItem(mAudio, "AES/EBU  (XLR)", 0);
        if (k == 2 || (k >= 3 && k <= 6) || k == 8)
            AddPaneItem(mAudio, "AES/EBU  (BNC)", 1);
    }
    const int e = t.embeddedAudioInputs;
    // Sixteen channels form one entry, while eight give two entries with codes 2 and 3. Any other
    // count except 0 gets the first eight only.
    if (e == 16) {
        AddPaneItem(mAudio, "Embedded Ch 1-16", 2);
    } else if (e == 8) {
        AddPaneItem(mAudio, "Embedded Ch 1-8", 2);
        AddPaneItem(mAudio, "Embedded Ch 9-16", 3);
    } else if (e != 0) {
        AddPaneItem(mAudio, "Embedded Ch 1-8", 2);
    }
}

// Lists the pairs that the given audio input has channels for, then checks that the stored map is
// still among them.
void InputPane::FillMapList(int input)
{
    const PaneDeviceTraits t = PaneDeviceTraitsFor(deviceInfo());
    mMap->clear();
    int c = 2;
    bool high = false;
    switch (input) {
    case 2:
    // Codes 4 and 5 use the same channel counts as 2 and 3. Code 7, HDMI, takes the default of 2
    // and so offers only 1-2.
    case 4: c = t.embeddedAudioInputs; break;
    case 3:
    case 5:
        c = t.embeddedAudioInputs;
        high = true;
        break;
    case 6: c = t.analogAudioInputs; break;
    case 0:
    case 1: c = t.aesAudioInputs; break;
    default: c = 2; break;
    }
    int value = 0;
    if (high) {
        for (const MapItem& item : kMapHigh) {
            if (item.needs == 0 || c > item.needs)
                AddPaneItem(mMap, item.text, value);
            // Counts skipped entries too, so the data stays equal to the table position.
            ++value;
        }
    } else {
        for (const MapItem& item : kMap) {
            if (item.needs == 0 || c > item.needs)
                AddPaneItem(mMap, item.text, value);
            ++value;
        }
    }
    if (!settings())
        return;
    const int m = settings()->GetAudioMapSelect(true);
    // Map m starts at channel 2m + 1. With 6 channels, map 3 needs channel 7, is not listed, and
    // is reset to 0; map 2 needs 5 and stays.
    const int needs = (m >= 1 && m <= 7) ? 2 * m + 1 : 1;
    if (c < needs)
        settings()->SetAudioMapSelect(0);
}

// Stores the audio input in the form that suits the current video input. It reads that input back,
// so a new video input has to be set before this is called.
void InputPane::ApplyAudioInput(int input)
{
    DeviceSettings* ds = settings();
    if (!ds)
        return;
    const int index = ds->GetVideoInput(true);
    const int type = InputTypeForIndex(index);
    // With the second SDI input chosen, embedded codes 2 and 3 become 4 and 5; with another input
    // they change back. The type is tested as well because index 1 is not SDI 2 on every device.
    if (index == 1 && type == kDpInputSdi2) {
        if (input == 2)
            input = 4;
        else if (input == 3)
            input = 5;
    } else {
        if (input == 4)
            input = 2;
        else if (input == 5)
            input = 3;
    }
    ds->SetAudioInput(input);
    // The new input may have fewer channels, so both the list and the stored map have to be
    // checked again.
    FillMapList(input);
}

// Shows the stored settings and detected formats. Both the state and the settings are needed; if
// either is missing, the widgets stay as they were.
void InputPane::UpdateStatus(int)
{
    const DeviceState* s = state();
    DeviceSettings* ds = settings();
    if (!s || !ds)
        return;
    const PaneDeviceTraits t = PaneDeviceTraitsFor(deviceInfo());
    SelectComboItemByData(mVideo, 5000 + InputTypeForIndex(s->videoInput));
    SelectComboItemByData(mSdi, EncodeSdiInputSelect(s->sdiInput1FormatSelect, s->sdiInput1RgbRange));
    const bool levelAB = IsPaneFormatA(s->videoFormat) || IsPaneFormatB(s->videoFormat);
    // RGB is greyed out while the video format is of kind A or B, and stereo while it is a quad
    // format.
    mSdi->setItemEnabledByData(6002, !levelAB, true);
    mSdi->setItemEnabledByData(6003, !levelAB, true);
    mSdi->setItemEnabledByData(6004, !IsPaneQuadFormat(s->videoFormat), true);
    // Index 5 draws on two inputs, so one format is shown only if the first two inputs both match
    // the video format.
    if (s->videoInput == 5) {
        if (s->videoFormat == s->inputFormat[0] && s->videoFormat == s->inputFormat[1]) {
            ShowInputFormat(mFormat, s, 5);
        } else {
            SetTextIfChanged(mFormat, QStringLiteral("Un-Matched"));
            mFormat->setStyleSheet(StatusStyleSheet(2));
        }
    } else {
        ShowInputFormat(mFormat, s, s->videoInput);
    }
    if (t.analogVideoInputs > 0)
        SelectComboItemByData(mAnalog, s->analogInputType);
    int audio = ds->GetAudioInput(true);
    // The list has no entries for 4 and 5, so they are shown as 2 and 3, the reverse of the change
    // in ApplyAudioInput.
    if (audio == 4)
        audio = 2;
    else if (audio == 5)
        audio = 3;
    SelectComboItemByData(mAudio, audio);
    SelectComboItemByData(mMap, ds->GetAudioMapSelect(true));
    if (t.ltcOnReference)
        SelectComboItemByData(mLtc, s->ltcOnReferenceInput ? 1 : 0);
    const int kind = ds->GetAudioInputSystemType();
    // The AES entries depend on this kind, so the list is rebuilt when it changes and not on each
    // update.
    if (kind != mBreakout) {
        mBreakout = kind;
        FillAudioList();
    }
}

// Does for messages what the slots do for the lists, except that the values arrive ready to store,
// not as list rows. An unknown type returns before Refresh.
void InputPane::Message(int type, uint32_t low, uint32_t high)
{
    DeviceSettings* ds = settings();
    if (!ds)
        return;
    const int value = int32_t(low);
    switch (type) {
    case kMsgInputSelect:
        ds->SetVideoInput(value);
        ds->Commit();
        // Comes after the new video input is set, since the embedded audio code depends on it.
        ApplyAudioInput(ds->GetAudioInput(true));
        break;
    case kMsgSdiInputMode: SelectSdiInputFormat(value, 0); break;
    case kMsgSdiInputRgbRange: ds->SetSdiInputRgbRange(0, value); break;
    // Either word being nonzero turns LTC on.
    case kMsgLtcOnReference: ds->SetLtcOnRefInSelect(low != 0 || high != 0); break;
    default: return;
    }
    emit Refresh();
}

// Converts the entry to this device's index, 5100 to type 100 for example, then sets the input
// before the audio code is adjusted to it.
void InputPane::InputVideoSelect(int index)
{
    DeviceSettings* ds = settings();
    if (ds) {
        ds->SetVideoInput(InputIndexForType(PaneItemData(mVideo, index) - 5000));
        ds->Commit();
        ApplyAudioInput(ds->GetAudioInput(true));
    }
    emit Refresh();
}

void InputPane::SDIInFormatSelect(int index)
{
    int mode = 0;
    int range = 0;
    DecodeSdiInputSelect(PaneItemData(mSdi, index), mode, range);
    SelectSdiInputFormat(mode, 0);
    // The range is written only for mode 1; other modes leave the stored range as it is.
    if (mode == 1 && settings())
        settings()->SetSdiInputRgbRange(0, range);
    emit Refresh();
}

void InputPane::AnalogInputFormatSelect(int index)
{
    if (settings())
        settings()->SetAnalogInputType(PaneItemData(mAnalog, index));
    emit Refresh();
}

// Uses the row directly: 0 is Reference and 1 is LTC, in the order InitUi adds them.
void InputPane::SetLTCOnRefInSelect(int index)
{
    if (settings())
        settings()->SetLtcOnRefInSelect(index != 0);
    emit Refresh();
}

// The stored code can differ from the picked one: 3 is stored as 5 while SDI 2 is the video input.
void InputPane::InputAudioSelect(int index)
{
    ApplyAudioInput(PaneItemData(mAudio, index));
    emit Refresh();
}

// Writes the pair's table position, so 5-6 on the normal list and 13-14 on the upper list both
// store 2.
void InputPane::InputAudioMapSelect(int index)
{
    if (settings())
        settings()->SetAudioMapSelect(PaneItemData(mMap, index));
    emit Refresh();
}

void InputPane::InputAudioSampleRateSelect(int)
{
    emit Refresh();
}
