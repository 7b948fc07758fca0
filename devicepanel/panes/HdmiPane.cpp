// The HDMI pane: output source, protocol, colour space, range, audio and
// stereo lists, and the input's range and audio, each written through
// DeviceSettings; the status update shows what the device reports.
#include "devicepanel/panes/HdmiPane.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "devicepanel/panes/PaneDeviceTraits.h"
#include "devicepanel/panes/PaneUi.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/support/DpDeviceTables.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/widgets/ZavLabelAndControlLayout.h"
#include "widgets/ZavComboBox.h"

namespace
{
// The context string is part of the lookup key. A text with no translation under it comes back
// unchanged, so renaming the context would turn these captions back to their source text.
QString Tr(const char* text) { return QCoreApplication::translate("HdmiUi", text); }

// One row of a fixed list. The slots read data back from the picked entry and never use its
// position, so separators and left-out entries do not disturb the stored values.
struct Item
{
    const char* text;
    int data;
};
// Fills both the output and the input range list.
constexpr Item kOutRange[] = {{"SMPTE", 0}, {"Full", 1}};
// The values are not row numbers: Side by Side is the second row but carries 2, and no entry
// carries 1.
constexpr Item kStereo[] = {{"Off", 0}, {"Side by Side", 2}, {"Top Bottom", 3}};
// The thousands digit is the channel-count setting and the remainder the channel group: 1001 means
// count setting 1, group 1, while 2 means count setting 0, group 2. HdmiOutAudioChannelsSelect
// splits the number and UpdateStatus rebuilds it.
constexpr Item kAudio16[] = {{"2 Ch 1-2", 0},   {"2 Ch 3-4", 1},   {"2 Ch 5-6", 2},   {"2 Ch 7-8", 3},
                             {"2 Ch 9-10", 4},  {"2 Ch 11-12", 5}, {"2 Ch 13-14", 6}, {"2 Ch 15-16", 7},
                             {nullptr, 0},      {"8 Ch 1-8", 1000}, {"8 Ch 9-16", 1001}};
// With no group to choose, only 0 and 1000 exist, so UpdateStatus has to leave the group out when
// it looks for an entry here.
constexpr Item kAudio2[] = {{"2 Channels", 0}, {"8 Channels", 1000}};
constexpr Item kInAudio[] = {{"2 Ch 1-2", 0}, {"2 Ch 3-4", 1}, {"2 Ch 5-6", 2},
                             {"2 Ch 7-8", 3}, {nullptr, 0},    {"8 Ch 1-8", 1000}};
constexpr Item kProtocol[] = {{"Auto Detect", 0}, {nullptr, 0}, {"HDMI", 1}, {"DVI", 2}};
constexpr Item kColorSpace[] = {{"Auto Detect", 0}, {nullptr, 0}, {"RGBA 8Bit", 1}, {"RGB 10Bit", 2},
                                {"YCbCr 10Bit", 4}};

// A null text stands for a separator.
template <size_t N>
void Fill(QComboBox* combo, const Item (&items)[N])
{
    // InitUi can run more than once, and without the clear the entries would pile up.
    combo->clear();
    for (const Item& item : items) {
        if (item.text)
            AddPaneItem(combo, item.text, item.data);
        else
            AddPaneSeparator(combo);
    }
}

// A width of 0 leaves that limit unset. The callers here pass either a fixed or a maximum width,
// not both.
ZavComboBox* MakeList(QWidget* parent, int fixedWidth, int maxWidth)
{
    auto* list = new ZavComboBox(parent);
    if (fixedWidth)
        FitPaneList(list, fixedWidth);
    if (maxWidth)
        list->setMaximumWidth(maxWidth);
    return list;
}
} // namespace

// Builds the widgets only. The fixed-text lists stay empty until InitUi has looked at the device.
HdmiPane::HdmiPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
                   DeviceSettings* settings)
    : SplitMessagePane(parent, title, index, state, info, settings)
{
    SetupUi();
}

HdmiPane::~HdmiPane() = default;

// Runs once, from the constructor. The widgets get the pane or one of its group boxes as parent,
// so Qt deletes them with the pane and no destructor code is needed.
void HdmiPane::SetupUi()
{
    setWindowTitle(Tr("ZAV Pane"));
    mTitle = MakePaneTitle(this, QString(), QStringLiteral("font: 16px"));
    QVBoxLayout* outer = MakePaneColumn(this, mTitle, 5);

    mOutputGroup = new QGroupBox(this);
    auto* rows = new QVBoxLayout(mOutputGroup);
    rows->setContentsMargins(15, 10, 15, 10);
    mSelectLabel = new QLabel(mOutputGroup);
    mOutput = MakeList(mOutputGroup, 130, 0);
    mOutFormat = new QLabel(mOutputGroup);
    mProtocolLabel = new QLabel(mOutputGroup);
    mProtocol = MakeList(mOutputGroup, 0, 110);
    mStereoLabel = new QLabel(mOutputGroup);
    mStereo = MakeList(mOutputGroup, 130, 0);
    mColorLabel = new QLabel(mOutputGroup);
    mColorSpace = MakeList(mOutputGroup, 0, 110);
    mAudioLabel = new QLabel(mOutputGroup);
    mOutAudio = MakeList(mOutputGroup, 130, 0);
    mRangeLabel = new QLabel(mOutputGroup);
    mOutRange = MakeList(mOutputGroup, 0, 110);
    // Lays out one line of two label-and-list pairs. The stretch between them takes the spare
    // width, which keeps the left pair at the left edge and the right pair at the right.
    auto addRow = [rows](QLabel* leftLabel, QWidget* left, QWidget* extra, QLabel* rightLabel, QWidget* right) {
        auto* row = new QHBoxLayout;
        auto* pair = new ZavLabelAndControlLayout(leftLabel, left, 60);
        // Without its own stretch the left list leaves the spare width to the row.
        pair->setStretch(1, 0);
        row->addLayout(pair);
        // Only the first row has an extra widget, the output format label, placed directly beside
        // the list it describes.
        if (extra) {
            row->addSpacing(8);
            row->addWidget(extra);
        }
        row->addStretch(1);
        row->addLayout(new ZavLabelAndControlLayout(rightLabel, right, 90));
        rows->addLayout(row);
    };
    addRow(mSelectLabel, mOutput, mOutFormat, mProtocolLabel, mProtocol);
    addRow(mStereoLabel, mStereo, nullptr, mColorLabel, mColorSpace);
    addRow(mAudioLabel, mOutAudio, nullptr, mRangeLabel, mOutRange);
    outer->addWidget(mOutputGroup);
    outer->addSpacing(10);

    mInputGroup = new QGroupBox(this);
    auto* grid = new QGridLayout(mInputGroup);
    mDetectLabel = new QLabel(mInputGroup);
    mInFormat = new QLabel(mInputGroup);
    mInRangeLabel = new QLabel(mInputGroup);
    mInRange = MakeList(mInputGroup, 90, 0);
    mInAudioLabel = new QLabel(mInputGroup);
    mInAudio = MakeList(mInputGroup, 90, 0);
    grid->addWidget(mDetectLabel, 0, 0);
    grid->addWidget(mInFormat, 0, 1);
    grid->addLayout(new ZavLabelAndControlLayout(mInRangeLabel, mInRange, 110), 0, 2);
    grid->addLayout(new ZavLabelAndControlLayout(mInAudioLabel, mInAudio, 110), 1, 2);
    outer->addWidget(mInputGroup);
    outer->addStretch(1);
    // Has to follow the creation of every label and group, because it uses each pointer without a
    // check.
    RetranslateUi();
    QMetaObject::connectSlotsByName(this);
}

// Sets captions only; list entries come from InitUi. Running it after InitUi would also bring back
// the input audio caption that InitUi blanks on some devices.
void HdmiPane::RetranslateUi()
{
    mTitle->setText(Tr("HDMI"));
    mOutputGroup->setTitle(Tr("HDMI Output"));
    mInputGroup->setTitle(Tr("HDMI Input"));
    mSelectLabel->setText(Tr("Select"));
    mProtocolLabel->setText(Tr("Protocol"));
    mStereoLabel->setText(Tr("Stereo 3D"));
    mColorLabel->setText(Tr("Color Space"));
    mAudioLabel->setText(Tr("Audio Ch"));
    mRangeLabel->setText(Tr("RGB Range"));
    mDetectLabel->setText(Tr("Video Detect:"));
    mInRangeLabel->setText(Tr("RGB Range"));
    mInAudioLabel->setText(Tr("Audio Selection"));
}

// The connected flag keeps a second InitUi from connecting the slots again, which would make one
// pick write its setting twice. A failed connection is reported but not retried.
void HdmiPane::ConnectUi()
{
    if (isConnected())
        return;
    bool ok = true;
    // Qt emits activated for a user's choice and not for a selection made in code, so UpdateStatus
    // can move the lists without writing settings back.
    const auto activated = QOverload<int>::of(&QComboBox::activated);
    // The &= form evaluates each connect even after an earlier one has failed.
    ok &= bool(connect(mOutput, activated, this, &HdmiPane::HdmiOutFormatSelect));
    ok &= bool(connect(mStereo, activated, this, &HdmiPane::HdmiOutStereoSelect));
    ok &= bool(connect(mOutAudio, activated, this, &HdmiPane::HdmiOutAudioChannelsSelect));
    ok &= bool(connect(mProtocol, activated, this, &HdmiPane::HdmiOutProtocolSelect));
    ok &= bool(connect(mColorSpace, activated, this, &HdmiPane::HdmiOutColorSpaceSelect));
    ok &= bool(connect(mOutRange, activated, this, &HdmiPane::HdmiOutRange));
    ok &= bool(connect(mInRange, activated, this, &HdmiPane::HdmiInRange));
    ok &= bool(connect(mInAudio, activated, this, &HdmiPane::HdmiInAudioChannelsSelect));
    ReportConnect("HdmiPane", ok);
    setConnected(true);
}

// Fits the lists to the current device. The traits tested here are tested again in UpdateStatus,
// so a change to one condition has to be made in both methods.
void HdmiPane::InitUi()
{
    ConnectUi();
    const PaneDeviceTraits t = PaneDeviceTraitsFor(deviceInfo());
    const uint32_t id = uint32_t(t.deviceId);
    mOutput->clear();
    if (t.hdmiOutput) {
        // Entry data is 2000 plus the output selector: Secondary is 2001 for selector 1, and 4K
        // Quarter is 2009 for selector 9. HdmiOutFormatSelect takes the 2000 off again.
        AddPaneItem(mOutput, "Primary", 2000);
        if (DeviceCanDoFunction(id, kFnFormatConverter))
            AddPaneItem(mOutput, "Secondary", 2001);
        if (t.fourK) {
            if (DeviceCanDoFunction(id, kFn4kQuarterOutput)) {
                AddPaneItem(mOutput, "4K 1/2 Framerate", 2010);
                AddPaneItem(mOutput, "4K Quarter", 2009);
            }
            // Selectors 5 to 8, the range UpdateStatus treats as invalid on a device without 4K.
            AddPaneItem(mOutput, "Quadrant 1", 2005);
            AddPaneItem(mOutput, "Quadrant 2", 2006);
            AddPaneItem(mOutput, "Quadrant 3", 2007);
            AddPaneItem(mOutput, "Quadrant 4", 2008);
        }
    } else {
        // A single entry keeps the list from being empty. UpdateStatus skips the whole output part
        // for such a device.
        AddPaneItem(mOutput, "HDMI Out", 9000);
    }
    Fill(mProtocol, kProtocol);
    Fill(mColorSpace, kColorSpace);
    Fill(mOutRange, kOutRange);
    // UpdateStatus builds its lookup value from the same trait, so list and lookup have to agree.
    if (t.sixteenChannelHdmiAudio)
        Fill(mOutAudio, kAudio16);
    else
        Fill(mOutAudio, kAudio2);
    mStereo->setVisible(t.hdmiStereo);
    mStereoLabel->setVisible(t.hdmiStereo);
    if (t.hdmiStereo)
        Fill(mStereo, kStereo);
    const bool input = t.hdmiVideoInputs > 0;
    mInputGroup->setVisible(input);
    // The hidden group's lists stay unfilled, and UpdateStatus leaves them alone by the same input
    // count.
    if (!input)
        return;
    Fill(mInRange, kOutRange);
    // These devices have an HDMI input here but get no audio choice for it.
    const bool noInputAudio = id == DEVICE_ID_ONDRAXT || id == DEVICE_ID_ONDRA4K || id == DEVICE_ID_ONDRA4KUFC ||
                              id == DEVICE_ID_TOLVAN4 || id == DEVICE_ID_TOLVAN4UFC;
    if (noInputAudio) {
        mInAudio->hide();
        mInAudioLabel->setText(QStringLiteral(" "));
    } else {
        Fill(mInAudio, kInAudio);
        mInAudio->show();
        // Undoes the blank caption in case an earlier InitUi ran for a device without input audio.
        mInAudioLabel->setText(Tr("Audio Selection"));
    }
}

// The secondary format appears only when selector 1 is stored and the device has a converter.
// Everything else, such as quadrant selector 6, a missing state or a missing device, shows the
// primary.
void HdmiPane::ShowOutputFormat()
{
    const bool converter =
        deviceInfo() && DeviceCanDoFunction(uint32_t(deviceInfo()->deviceID), kFnFormatConverter);
    if (state() && state()->hdmiOutputSelect == 1 && converter)
        ShowSecondaryFormat(mOutFormat, true);
    else
        ShowPrimaryFormat(mOutFormat, true);
}

// Moves the lists to the values in the device state, finding entries by data. It also writes: an
// unusable quadrant selector is reset in the state and on the device settings.
void HdmiPane::UpdateStatus(int)
{
    DeviceState* s = state();
    if (!s)
        return;
    const PaneDeviceTraits t = PaneDeviceTraitsFor(deviceInfo());
    if (t.hdmiOutput) {
        int selection = s->hdmiOutputSelect;
        // For example, selector 6 on a device without 4K has no entry 2006. The state is set to 0
        // as well, since ShowOutputFormat reads the selector from there and the next update would
        // otherwise reset it again.
        if (!t.fourK && selection >= 5 && selection <= 8) {
            // A quadrant stored for a device that has none shows the primary.
            selection = 0;
            s->hdmiOutputSelect = 0;
            SelectHdmiOutput(0);
            mOutput->setEnabled(true);
        }
        SelectComboItemByData(mOutput, 2000 + selection);
        ShowOutputFormat();
        SelectComboItemByData(mOutRange, s->hdmiOutputRange);
        SelectComboItemByData(mColorSpace, s->hdmiOutputColorSpaceModeCtrl);
        // Count setting 1 with group 1 gives 1001 on a sixteen-channel device. Elsewhere the group
        // is dropped and the result is 1000, which the short list does contain.
        SelectComboItemByData(mOutAudio, s->hdmiAudioChannels * 1000 +
                                             (t.sixteenChannelHdmiAudio ? s->hdmiOutputAudioInfo : 0));
        SelectComboItemByData(mProtocol, s->hdmiOutputProtocol);
        if (t.hdmiStereo)
            SelectComboItemByData(mStereo, s->hdmiOutStereoSelect);
    }
    if (t.hdmiVideoInputs > 0) {
        SelectComboItemByData(mInRange, s->hdmiInputRange);
        // Same packing as the output: count setting 0 and channels 2 give 2, the entry for
        // channels 5-6.
        SelectComboItemByData(mInAudio, s->hdmiInputChannelCount * 1000 + s->hdmiInputChannels);
        // 300 is the HDMI input type, the same number InputPane carries as 5300. It must be turned
        // into this device's input index first.
        ShowInputFormat(mInFormat, s, GetIndexForInputVideoType(t.deviceId, 300));
    }
}

// The source message carries the selector in its low word; the format message chooses selector 1
// whatever it carries. Other types are ignored and cause no refresh.
void HdmiPane::Message(int type, uint32_t low, uint32_t)
{
    if (type == kMsgHdmiOutSource) {
        SelectHdmiOutput(int32_t(low));
        emit Refresh();
    } else if (type == kMsgHdmiOutFormat) {
        SelectHdmiOutput(1);
        emit Refresh();
    }
}

// Quadrant 1 carries 2005, so selector 5 is passed on.
void HdmiPane::HdmiOutFormatSelect(int index)
{
    SelectHdmiOutput(PaneItemData(mOutput, index) - 2000);
    emit Refresh();
}

void HdmiPane::HdmiOutProtocolSelect(int index)
{
    // Without settings nothing is written, but Refresh still goes out, as in the other slots.
    if (settings())
        settings()->SetHdmiOutputProtocol(PaneItemData(mProtocol, index));
    emit Refresh();
}

void HdmiPane::HdmiOutColorSpaceSelect(int index)
{
    if (settings())
        settings()->SetHdmiOutputColorSpaceModeCtrl(PaneItemData(mColorSpace, index));
    emit Refresh();
}

void HdmiPane::HdmiOutRange(int index)
{
    if (settings())
        settings()->SetHdmiOutputRange(PaneItemData(mOutRange, index));
    emit Refresh();
}

// Passes the entry's data, not its row: Top Bottom is the third row and writes 3.
void HdmiPane::HdmiOutStereoSelect(int index)
{
    if (settings())
        settings()->SetHdmiOutStereoSelect(PaneItemData(mStereo, index));
    emit Refresh();
}

// Splits the packed entry: 1001 writes count setting 1 and maps group 1 for it, and 3 writes count
// setting 0 with group 3. On the two-entry list the group always comes out as 0.
void HdmiPane::HdmiOutAudioChannelsSelect(int index)
{
    const uint32_t v = uint32_t(PaneItemData(mOutAudio, index));
    if (settings()) {
        settings()->SetHdmiAudioChannels(int(v / 1000));
        settings()->SetHdmiAudioChannelMap(int(v / 1000), int(v % 1000));
    }
    emit Refresh();
}

void HdmiPane::HdmiInRange(int index)
{
    if (settings())
        settings()->SetHdmiInputRange(PaneItemData(mInRange, index));
    emit Refresh();
}

// The input has separate setters for the two halves: 3 writes count 0 and channels 3, and 1000
// writes count 1 and channels 0.
void HdmiPane::HdmiInAudioChannelsSelect(int index)
{
    const uint32_t v = uint32_t(PaneItemData(mInAudio, index));
    if (settings()) {
        settings()->SetHdmiInputChannelCount(int(v / 1000));
        settings()->SetHdmiInputChannels(int(v % 1000));
    }
    emit Refresh();
}
