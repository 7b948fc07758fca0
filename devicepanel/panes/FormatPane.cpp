// The format pane: lists filled per device, slots that write DeviceSettings,
// and the rules that keep the SDI outputs, inputs and the secondary format
// consistent with a new primary format.
#include "devicepanel/panes/FormatPane.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "devicepanel/diagram/DiagramPane.h"
#include "devicepanel/panes/PaneDeviceTraits.h"
#include "devicepanel/panes/PaneUi.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/support/DpVideoFormats.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/widgets/ZavLabelAndControlLayout.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"

namespace
{
// Candidates in the order the list shows them, which is not numeric order. FillPrimaryFormatList
// keeps those the device can do, so a value missing here is never offered, even on a device that
// supports it.
constexpr int kPrimaryCandidates[] = {
    34, 32, 33, 21, 17, 4,   5,   1,   2,   3,   6,   7,   28,  29,  30, 11, 12, 10, 8,  9,  23,  24,
    25, 18, 19, 20, 13, 14,  26,  112, 113, 15,  16,  27,  115, 116, 114, 111, 110, 80, 81, 82, 83, 84,
    85, 92, 93, 100, 101, 102, 86, 87, 88, 89, 90, 91, 96, 97, 106, 107, 103, 104, 105};
// Each value here is also a primary candidate. Being listed is not enough: FillSecondaryFormatList
// also asks for a supported conversion between it and the primary.
constexpr int kSecondaryCandidates[] = {34, 32, 33, 21, 17, 4,  5,   1,   2,   3,   6,   7,  28, 29, 30,
                                        11, 12, 10, 8,  9,  13, 14, 26, 112, 113, 115, 116, 15, 16, 27};

// The data value, not the row, is what the slots read back and what UpdateStatus selects by, so
// rows may be reordered but the values must stay.
struct Item
{
    const char* text;
    int data;
};
constexpr Item kRgbRange[] = {{"Full (Default)", 0}, {"SMPTE", 1}};
constexpr Item kDown[] = {{"Letterbox", 0}, {"Crop", 1}, {"Anamorphic", 2}};
constexpr Item kUp[] = {{"Anamorphic", 0}, {"Pillarbox 4x3", 1}, {"Zoom 14x9", 2}, {"Zoom Letterbox", 3},
                        {"Zoom Wide", 4}};
constexpr Item kIso[] = {{"Letterbox", 0}, {"H Crop", 1}, {"Pillarbox", 2}, {"V Crop", 3}};

// The pixel-format item that stands for a frame-buffer format: the list's
// values are test-pattern formats, which become frame-buffer formats 0, 7,
// 1 and 3 (both 10-bit RGB buffers read "RGB-10", as the diagram names them).
struct PixelFormatItem
{
    int frameBuffer;
    int item;
};
// Several buffer formats may share an item: 7 and 4 both show item 1, while 1 shows item 2
// ("YUV-8"). The table therefore serves only for display; the way back from item to buffer format
// goes through DeviceSettings.
constexpr PixelFormatItem kPixelFormatItems[] = {{0, 0}, {1, 2}, {7, 1}, {4, 1}, {3, 3}};
// The secondary list's "None": the format value of no video.
constexpr int kNoSecondaryFormat = 0;
// User data of the item that names a frame-buffer format the list has no
// item for; it cannot be chosen.
constexpr int kOtherPixelFormat = -2;

// Clearing first lets InitUi run again without doubling the rows; the array size is deduced, so a
// table can grow without a separate count.
template <size_t N>
void Fill(QComboBox* combo, const Item (&items)[N])
{
    combo->clear();
    for (const Item& item : items)
        AddPaneItem(combo, item.text, item.data);
}

QString Tr(const char* text) { return QCoreApplication::translate("FormatUi", text); }

bool CanDo(int deviceId, int format)
{
    return DeviceCanDoVideoFormat(VRDDeviceID(deviceId), VRDVideoFormat(format));
}

void AddFormat(QComboBox* combo, int format) { combo->addItem(VideoFormatNames(format), format); }

// Lays the message label over the top edge of its group box.
class TopEdgeLabelFilter : public QObject
{
public:
    TopEdgeLabelFilter(QLabel* label, QObject* parent) : QObject(parent), mLabel(label) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The label is in no layout, so this is what places it. A group box 300 wide gives a label
        // 290 wide and 16 high, and its right-aligned text ends 10 pixels before the edge.
        if (event->type() == QEvent::Resize)
            if (auto* w = qobject_cast<QWidget*>(watched))
                mLabel->setGeometry(0, 0, w->width() - 10, 16);
        // False lets the resize go on to the group box itself; true would swallow it.
        return false;
    }

private:
    QLabel* mLabel;
};
} // namespace

FormatPane::FormatPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
                       DeviceSettings* settings)
    : SplitMessagePane(parent, title, index, state, info, settings)
{
    // Builds the widgets and their captions only. The lists stay empty and the slots unconnected
    // until InitUi runs.
    SetupUi();
    move(0, 0);
}

FormatPane::~FormatPane() = default;

void FormatPane::SetupUi()
{
    setWindowTitle(Tr("ZAV Pane"));
    mTitle = MakePaneTitle(this, QString(), QStringLiteral("font: 16px;"));
    QVBoxLayout* outer = MakePaneColumn(this, mTitle, 0);

    mPrimaryGroup = new QGroupBox(this);
    auto* grid = new QGridLayout(mPrimaryGroup);
    grid->setContentsMargins(15, 15, 15, 10);
    mPrimaryLabel = new QLabel(mPrimaryGroup);
    mPrimary = new ZavComboBox(mPrimaryGroup);
    mPixelLabel = new QLabel(mPrimaryGroup);
    mPixelFormat = new ZavComboBox(mPrimaryGroup);
    mFollowInput = new ZavCheckBox(mPrimaryGroup);
    mRangeLabel = new QLabel(mPrimaryGroup);
    mRgbRange = new ZavComboBox(mPrimaryGroup);
    grid->addLayout(new ZavLabelAndControlLayout(mPrimaryLabel, mPrimary, 70), 0, 0);
    grid->addLayout(new ZavLabelAndControlLayout(mPixelLabel, mPixelFormat, 90), 0, 1);
    auto* follow = new QHBoxLayout;
    follow->addSpacing(74);
    follow->addWidget(mFollowInput);
    grid->addLayout(follow, 1, 0);
    grid->addLayout(new ZavLabelAndControlLayout(mRangeLabel, mRgbRange, 90), 1, 1);
    mMessage = new QLabel(mPrimaryGroup);
    mMessage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The pane owns the filter, while the label belongs to the group box. The filter only borrows
    // the label pointer.
    mPrimaryGroup->installEventFilter(new TopEdgeLabelFilter(mMessage, this));
    outer->addWidget(mPrimaryGroup);
    outer->addSpacing(10);

    mSecondaryGroup = new QGroupBox(this);
    auto* grid2 = new QGridLayout(mSecondaryGroup);
    grid2->setContentsMargins(15, 15, 15, 10);
    mSecondaryLabel = new QLabel(mSecondaryGroup);
    mSecondary = new ZavComboBox(mSecondaryGroup);
    FitPaneList(mSecondary, 160);
    mDownLabel = new QLabel(mSecondaryGroup);
    mDown = new ZavComboBox(mSecondaryGroup);
    mUpLabel = new QLabel(mSecondaryGroup);
    mUp = new ZavComboBox(mSecondaryGroup);
    mIsoLabel = new QLabel(mSecondaryGroup);
    mIso = new ZavComboBox(mSecondaryGroup);
    grid2->addLayout(new ZavLabelAndControlLayout(mSecondaryLabel, mSecondary, 70), 0, 0);
    grid2->addLayout(new ZavLabelAndControlLayout(mDownLabel, mDown, 90), 0, 1);
    grid2->addLayout(new ZavLabelAndControlLayout(mUpLabel, mUp, 90), 1, 1);
    grid2->addLayout(new ZavLabelAndControlLayout(mIsoLabel, mIso, 90), 2, 1);
    outer->addWidget(mSecondaryGroup);
    outer->addStretch(1);
    // Has to follow the creation of the last widget, because RetranslateUi uses the captioned
    // widgets without null checks.
    RetranslateUi();
    QMetaObject::connectSlotsByName(this);
}

void FormatPane::RetranslateUi()
{
    mTitle->setText(Tr("Format"));
    mPrimaryGroup->setTitle(Tr("Primary (Frame Buffer) Format"));
    mSecondaryGroup->setTitle(Tr("Secondary (Converted) Format"));
    mPrimaryLabel->setText(Tr("Format"));
    mPixelLabel->setText(Tr("Pixel Format"));
    mFollowInput->setText(Tr("Follow Input"));
    mRangeLabel->setText(Tr("RGB Range"));
    mSecondaryLabel->setText(Tr("Format"));
    mDownLabel->setText(Tr("Down"));
    mUpLabel->setText(Tr("Up"));
    mIsoLabel->setText(Tr("SD to SD"));
}

// Decides whether the secondary group exists for the user. InitUi, UpdateStatus and
// ApplyPrimaryFormat all ask it before they touch the secondary lists; without device info the
// answer is false.
bool FormatPane::HasConverter() const
{
    return deviceInfo() && DeviceCanDoFunction(uint32_t(deviceInfo()->deviceID), kFnFormatConverter);
}

void FormatPane::ConnectUi()
{
    // InitUi calls this every time it runs. Without the check a second run would connect each slot
    // twice, and one choice by the user would then be applied twice.
    if (isConnected())
        return;
    bool ok = true;
    // QComboBox emits activated only when the user picks an item, so filling the lists and
    // selecting by data in UpdateStatus do not write settings back. With currentIndexChanged each
    // refresh could act as a choice. The &= does not short-circuit, so one failed connection does
    // not stop the later ones from being tried.
    ok &= bool(connect(mPrimary, QOverload<int>::of(&QComboBox::activated), this, &FormatPane::PrimaryFormatSelect));
    ok &= bool(connect(mFollowInput, &QCheckBox::stateChanged, this, &FormatPane::FollowInputFormatButton));
    ok &= bool(connect(mRgbRange, QOverload<int>::of(&QComboBox::activated), this, &FormatPane::FrameBufferRGBRange));
    ok &= bool(connect(mPixelFormat, QOverload<int>::of(&QComboBox::activated), this, &FormatPane::PixelFormatPopup));
    ok &= bool(
        connect(mSecondary, QOverload<int>::of(&QComboBox::activated), this, &FormatPane::SecondaryFormatSelect));
    ok &= bool(connect(mDown, QOverload<int>::of(&QComboBox::activated), this, &FormatPane::FormatDownConvertPopup));
    ok &= bool(connect(mUp, QOverload<int>::of(&QComboBox::activated), this, &FormatPane::FormatUpConvertPopup));
    ok &= bool(connect(mIso, QOverload<int>::of(&QComboBox::activated), this, &FormatPane::FormatIsoConvertPopup));
    ReportConnect("FormatPane", ok);
    setConnected(true);
}

void FormatPane::InitUi()
{
    ConnectUi();
    const PaneDeviceTraits t = PaneDeviceTraitsFor(deviceInfo());
    mPixelFormat->clear();
    AddPaneItem(mPixelFormat, "YUV-10", 0);
    AddPaneItem(mPixelFormat, "YUV-8", 2);
    // The RGB items need a board with LUTs. ShowPixelFormat relies on their absence to detect a
    // buffer format that this list cannot show.
    if (GetNumLUTs(VRDDeviceID(t.deviceId)) != 0) {
        AddPaneItem(mPixelFormat, "RGB-10", 1);
        AddPaneItem(mPixelFormat, "ARGB-8", 3);
    }
    mFollowInput->setVisible(t.sdiInputs >= 1);
    FillPrimaryFormatList();
    // False means that filling the list at start-up never changes the secondary format, even when
    // the current one does not fit the primary.
    FillSecondaryFormatList(settings() ? settings()->GetVideoFormat(true) : 0, false);
    Fill(mRgbRange, kRgbRange);
    const bool converter = HasConverter();
    mSecondaryGroup->setVisible(converter);
    // Without a converter the down, up and SD-to-SD lists stay unfilled, which is why UpdateStatus
    // selects in them only after the same HasConverter check.
    if (!converter)
        return;
    mDown->setVisible(t.downConverter);
    mDownLabel->setVisible(t.downConverter);
    if (t.downConverter)
        Fill(mDown, kDown);
    mUp->setVisible(t.upConverter);
    mUpLabel->setVisible(t.upConverter);
    if (t.upConverter)
        Fill(mUp, kUp);
    mIso->setVisible(t.isoConversion);
    mIsoLabel->setVisible(t.isoConversion);
    if (t.isoConversion) {
        mIso->clear();
        // -1 is no conversion mode but stands for conversion switched off. This row also shifts
        // the others, so "Letterbox" with value 0 is not row 0, and the slot has to read the
        // item's data instead of its index.
        AddPaneItem(mIso, "Off", -1);
        AddPaneSeparator(mIso);
        for (const Item& item : kIso)
            AddPaneItem(mIso, item.text, item.data);
    }
}

// The frame buffer's own format, as the diagram shows it: the item of the
// test-pattern format that makes it, or an item of its name that cannot be
// chosen (another program's buffer format).
void FormatPane::ShowPixelFormat(int frameBufferFormat)
{
    int item = kOtherPixelFormat;
    for (const PixelFormatItem& p : kPixelFormatItems)
        if (p.frameBuffer == frameBufferFormat)
            item = p.item;
    if (item != kOtherPixelFormat && mPixelFormat->findData(item) < 0)
        item = kOtherPixelFormat;   // no RGB items on a board without LUTs
    const int other = mPixelFormat->findData(kOtherPixelFormat);
    const int last = int(std::size(DiagramPane::kPixelFormatNames)) - 1;
    // The clamp keeps the index inside the name table: -1 reads the first name, and a value past
    // the end reads the last.
    const QString name = QString::fromLatin1(DiagramPane::kPixelFormatNames[std::clamp(frameBufferFormat, 0, last)]);
    // An old placeholder goes when a real item fits again or when its name no longer matches. If
    // the name is the same it stays, so repeated status updates do not rebuild the row.
    if (other >= 0 && (item != kOtherPixelFormat || mPixelFormat->itemText(other) != name))
        mPixelFormat->removeItem(other);
    if (item == kOtherPixelFormat && mPixelFormat->findData(kOtherPixelFormat) < 0) {
        mPixelFormat->addItem(name, kOtherPixelFormat);
        // The flags can be changed only through a QStandardItemModel, which is the default model
        // of a combo box. With another model the row stays selectable, and PixelFormatPopup
        // ignores it by its value.
        if (auto* model = qobject_cast<QStandardItemModel*>(mPixelFormat->model()))
            if (QStandardItem* added = model->item(mPixelFormat->count() - 1))
                added->setFlags(added->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    }
    SelectComboItemByData(mPixelFormat, item);
}

void FormatPane::FillPrimaryFormatList()
{
    // Clearing also drops the selection; UpdateStatus sets it again from the device state.
    mPrimary->clear();
    const int id = deviceInfo() ? int(deviceInfo()->deviceID) : 0;
    for (int format : kPrimaryCandidates) {
        if (!CanDo(id, format))
            continue;
        // On this device the 2K formats are left out even though the check above accepted them.
        if (id == DEVICE_ID_RVE_PLUS && IsPaneFormat2K(format))
            continue;
        AddFormat(mPrimary, format);
    }
    mPrimary->setEnabled(true);
}

// Rebuilds the list for the given primary, which need not be the one in the device state yet. With
// force set, a current secondary format that cannot be converted to or from the primary is
// replaced as well, and that writes to the settings.
void FormatPane::FillSecondaryFormatList(int primary, bool force)
{
    mSecondary->clear();
    // "None": no secondary format, offered whatever the primary (1080p50a
    // on a Tolvan 3G converts to nothing).
    AddPaneItem(mSecondary, "None", kNoSecondaryFormat);
    const int id = deviceInfo() ? int(deviceInfo()->deviceID) : 0;
    const bool capture = DeviceCanDoCapture(VRDDeviceID(id));
    const PaneDeviceTraits t = PaneDeviceTraitsFor(deviceInfo());
    for (int c : kSecondaryCandidates) {
        // The first test does not depend on the candidate: if the device cannot do the primary
        // format, every candidate is skipped and only "None" remains.
        if (!CanDo(id, primary) || !CanDo(id, c))
            continue;
        if (id == DEVICE_ID_RVE_PLUS && IsPaneFormat2K(primary))
            continue;
        // A device that can capture may also convert from the secondary format to the primary, so
        // for it either direction is enough. Without capture only primary to secondary counts.
        const bool convertible =
            IsConversionSupported(primary, c) || (capture && IsConversionSupported(c, primary));
        if (convertible)
            AddFormat(mSecondary, c);
    }
    // "None" is always row 0, so a count of 1 means no real format was found; the up and down
    // lists are then disabled.
    const bool any = mSecondary->count() > 1;
    mSecondary->setEnabled(true);
    mUp->setEnabled(any && t.upConverter);
    mDown->setEnabled(any && t.downConverter);
    const int secondary = state() ? state()->secondaryVideoFormat : 0;
    if (IsConversionSupported(primary, secondary) || IsConversionSupported(secondary, primary))
        return;
    // Sets the secondary format to the primary itself. UpdateStatus then shows it as "None" unless
    // the list offers that format.
    if (force)
        ApplySecondaryFormat(primary);
}

// Copies the device state and the settings into the widgets and writes nothing back. Without a
// state or settings the widgets stay as they were.
void FormatPane::UpdateStatus(int)
{
    const DeviceState* s = state();
    DeviceSettings* ds = settings();
    if (!s || !ds)
        return;
    // The same two conditions under which ApplyPrimaryFormat accepts a format: no owner signature
    // and an output mode other than 0. Keep both places in step, or the list will offer choices
    // that are dropped.
    const bool free = s->ownerSignature == 0 && s->defaultVideoOutputMode != 0;
    mPrimary->setEnabled(free);
    mFollowInput->setEnabled(free);
    mPixelFormat->setEnabled(s->defaultVideoOutputMode != 3);
    ShowPixelFormat(s->frameBuffer1Format);
    SelectComboItemByData(mPrimary, s->videoFormat);
    {
        // Unlike activated, stateChanged also fires when code changes the box. Without the blocker
        // a refresh would run FollowInputFormatButton, which writes the setting and emits Refresh
        // again.
        const QSignalBlocker block(mFollowInput);
        SetCheckedIfChanged(mFollowInput, s->followInputFormatMode);
    }
    if (HasConverter()) {
        // A secondary format the list does not offer (one the primary
        // cannot be converted to) is no secondary format at all.
        const bool listed = mSecondary->findData(s->secondaryVideoFormat) >= 0;
        SelectComboItemByData(mSecondary, listed ? s->secondaryVideoFormat : kNoSecondaryFormat);
        SelectComboItemByData(mUp, ds->GetUpConvertMode(true));
        SelectComboItemByData(mDown, ds->GetDownConvertMode(true));
        if (PaneDeviceTraitsFor(deviceInfo()).isoConversion)
            SelectComboItemByData(mIso, s->isoConvertEnable ? s->isoConvertMode : -1);
    }
    SelectComboItemByData(mRgbRange, s->rgb10Range);
    const int primary = s->videoFormat;
    // Starts empty so that a message from an earlier format disappears once neither case applies.
    // The pulldown text wins if a format meets both tests.
    QString text;
    if (IsPulldownFormat(primary))
        text = QCoreApplication::translate("QObject", "Fmt requires conversion for I/O");
    else if (IsPaneFormatB(primary))
        text = QCoreApplication::translate(
            "QObject", PaneDeviceTraitsFor(deviceInfo()).dualLink ? "Link B Enabled" : "Requires dual link");
    SetTextIfChanged(mMessage, text);
}

void FormatPane::Message(int type, uint32_t low, uint32_t)
{
    // The cast restores the sign: a format sent as -1 arrives with all low bits set and becomes -1
    // again.
    const int value = int32_t(low);
    if (type == kMsgPrimaryFormat) {
        ApplyPrimaryFormat(value);
        emit Refresh();
    } else if (type == kMsgSdiOut1Format || type == kMsgSdiOut2Format || type == kMsgHdmiOutFormat ||
               type == kMsgAnalogOutFormat) {
        // A format chosen for one of these outputs becomes the secondary format, since the outputs
        // take their converted picture from it.
        ApplySecondaryFormat(value);
        emit Refresh();
    }
}

// Sets the routing first, then the format, then the secondary list, and announces the result last.
// It does nothing while the device has an owner signature or the output mode is 0.
void FormatPane::ApplyPrimaryFormat(int format)
{
    DeviceSettings* ds = settings();
    const DeviceState* s = state();
    if (!ds || !s)
        return;
    // Read before SetVideoFormat, because the last step compares it with the new format.
    const int old = ds->GetVideoFormat(true);
    const int outputMode = ds->GetDefaultVideoOutputMode(true);
    if (s->ownerSignature != 0 || outputMode == 0)
        return;
    const PaneDeviceTraits t = PaneDeviceTraitsFor(deviceInfo());
    // For these formats the outputs and the first input selection go back to 0. Each is written
    // only if it differs, and the second output only on devices that have one.
    if (IsPaneFormatB(format) || IsPaneFormatA(format)) {
        if (s->sdiOutput[0] != 0)
            SelectSdiOutput1(0);
        if (t.videoOutputs > 1 && s->sdiOutput[1] != 0)
            SelectSdiOutput2(0);
        if (s->sdiInput1FormatSelect != 0)
            SelectSdiInputFormat(0, 0);
    }
    if (IsPaneQuadFormat(format)) {
        int s1 = s->sdiOutput[0];
        const int s2 = s->sdiOutput[1];
        if (s1 == 1 || s1 == 3 || s1 == 4) {
            SelectSdiOutput1(0);
            s1 = 0;
        }
        if (s2 != s1)
            SelectSdiOutput1(s1);
        // Both inputs get the same selection, taken from input 1, with 2 replaced by 0: a
        // selection of 2 gives 0 and 0, a selection of 1 gives 1 and 1.
        const int v = s->sdiInput1FormatSelect == 2 ? 0 : s->sdiInput1FormatSelect;
        SelectSdiInputFormat(v, 0);
        SelectSdiInputFormat(v, 1);
    }
    ds->SetVideoFormat(format);
    ds->Commit();
    // Must come after SetVideoFormat: with force set this can call ApplySecondaryFormat, which
    // reads the primary format from the settings to reload the bitfile.
    if (HasConverter())
        FillSecondaryFormatList(format, true);
    // Despite its name the message carries the primary format here. Going through int64_t extends
    // the sign, so a negative value survives being split into a low and a high half.
    emit BroadcastMessage(kMsgSecondaryFormatChosen, uint64_t(int64_t(format)));
    // In mode 4 the buffer holds a generated picture that was made for the old format, so it is
    // made again, but only if the format really changed.
    if (outputMode == 4 && format != old)
        LoadTestPattern();
}

void FormatPane::ApplySecondaryFormat(int format)
{
    DeviceSettings* ds = settings();
    if (!ds)
        return;
    ds->SetSecondaryVideoFormat(format);
    // The bitfile is chosen by the primary format, not by the one passed in. With the device
    // closed, only the settings are changed.
    if (ds->IsDeviceOpen())
        ds->Card()->ReloadBitfileForMode(VRDVideoFormat(ds->GetVideoFormat(true)));
    ds->Commit();
    emit BroadcastMessage(kMsgSecondaryFormatChosen, uint64_t(int64_t(format)));
}

void FormatPane::LoadTestPattern()
{
    // Does nothing while the device is closed, so callers need not check that themselves.
    DeviceSettings* ds = settings();
    if (ds && ds->IsDeviceOpen())
        ds->DownloadTestPattern(0, ds->GetTestPatternChoice(false), ds->GetTestPatternFrameBufferFormat());
}

void FormatPane::PrimaryFormatSelect(int index)
{
    ApplyPrimaryFormat(PaneItemData(mPrimary, index));
    // Emitted even when ApplyPrimaryFormat has refused the format.
    emit Refresh();
}

void FormatPane::PixelFormatPopup(int index)
{
    DeviceSettings* ds = settings();
    if (!ds || !state())
        return;
    const int value = PaneItemData(mPixelFormat, index);
    // The placeholder names a buffer format that no test pattern has, so its value must not reach
    // the settings.
    if (value == kOtherPixelFormat)
        return;
    // Comes first because both branches below read the resulting buffer format back from the
    // settings. Mode 4 draws the pattern again, mode 1 only switches the format of frame buffer 0,
    // and other modes just keep the choice.
    ds->SetTestPatternFormat(value);
    if (state()->defaultVideoOutputMode == 4)
        LoadTestPattern();
    else if (state()->defaultVideoOutputMode == 1 && ds->IsDeviceOpen())
        ds->Card()->SetFrameBufferFormat(0, VRDFrameBufferFormat(ds->GetTestPatternFrameBufferFormat()), false);
}

void FormatPane::FollowInputFormatButton(int checkState)
{
    if (settings())
        settings()->SetFollowInputFormatMode(checkState == Qt::Checked);
    emit Refresh();
}

void FormatPane::FrameBufferRGBRange(int index)
{
    if (settings())
        settings()->SetRgb10Range(PaneItemData(mRgbRange, index));
    // In mode 4 the test pattern is loaded again after the range has been set.
    if (state() && state()->defaultVideoOutputMode == 4)
        LoadTestPattern();
    emit Refresh();
}

void FormatPane::SecondaryFormatSelect(int index)
{
    ApplySecondaryFormat(PaneItemData(mSecondary, index));
    emit Refresh();
}

void FormatPane::FormatDownConvertPopup(int index)
{
    if (settings())
        settings()->SetDownConvertMode(PaneItemData(mDown, index));
    emit Refresh();
}

void FormatPane::FormatUpConvertPopup(int index)
{
    const int value = PaneItemData(mUp, index);
    // 4 is the highest value in kUp; extend both together, or a new mode would be ignored.
    if (settings() && value <= 4)
        settings()->SetUpConvertMode(value);
    emit Refresh();
}

void FormatPane::FormatIsoConvertPopup(int index)
{
    const int value = PaneItemData(mIso, index);
    if (settings()) {
        // "Off" clears only the enable flag and leaves the stored mode alone. "H Crop" sets the
        // flag and then mode 1; UpdateStatus does the reverse and shows -1 while the flag is off.
        if (value == -1) {
            settings()->SetIsoConvertEnable(false);
        } else {
            settings()->SetIsoConvertEnable(true);
            settings()->SetIsoConvertMode(value);
        }
    }
    emit Refresh();
}
