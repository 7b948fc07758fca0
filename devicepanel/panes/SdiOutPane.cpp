// The SDI output pane: source lists coded 1000+ (first output) and 1200+
// (second), the dual-stream and 4K transports, and the group titles that
// follow the device and the primary format.
#include "devicepanel/panes/SdiOutPane.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "devicepanel/panes/PaneDeviceTraits.h"
#include "devicepanel/panes/PaneUi.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/support/DpSelectCodes.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/widgets/ZavLabelAndControlLayout.h"
#include "widgets/ZavComboBox.h"

namespace
{
// Shows and changes the sources and transports of the SDI outputs. The constructor builds bare
// widgets; InitUi connects them and fills the lists for the device, and must run before
// UpdateStatus can select items. User choices and broadcasts meet in SelectSource and
// SetTransport, which write the settings, after which Refresh is emitted. UpdateStatus brings the
// device snapshot back into the lists by matching item data.
QString Tr(const char* text) { return QCoreApplication::translate("SdiOutUi", text); }

ZavComboBox* MakeList(QWidget* parent)
{
    auto* list = new ZavComboBox(parent);
    FitPaneList(list, 140);
    return list;
}
} // namespace

SdiOutPane::SdiOutPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
                       DeviceSettings* settings)
    : SplitMessagePane(parent, title, index, state, info, settings)
{
    SetupUi();
}

SdiOutPane::~SdiOutPane() = default;

void SdiOutPane::SetupUi()
{
    setWindowTitle(Tr("ZAV Pane"));
    mTitle = MakePaneTitle(this, QString(), QStringLiteral("font: 16px;"));
    QVBoxLayout* outer = MakePaneColumn(this, mTitle, 5);

    mGroup1 = new QGroupBox(this);
    auto* grid = new QGridLayout(mGroup1);
    grid->setContentsMargins(0, 17, 15, 10);
    mSelect1Label = new QLabel(mGroup1);
    mOut1 = MakeList(mGroup1);
    mFormat1 = new QLabel(mGroup1);
    auto* row1 = new QHBoxLayout;
    auto* pair1 = new ZavLabelAndControlLayout(mSelect1Label, mOut1, 70);
    pair1->setStretch(1, 0);
    row1->addLayout(pair1);
    row1->addSpacing(8);
    row1->addWidget(mFormat1, 1);
    grid->addLayout(row1, 0, 0, 1, 2);
    mTransportLabel = new QLabel(mGroup1);
    mTransport = MakeList(mGroup1);
    mFourKLabel = new QLabel(mGroup1);
    mFourK = MakeList(mGroup1);
    grid->addLayout(new ZavLabelAndControlLayout(mTransportLabel, mTransport, 70), 1, 0);
    grid->addLayout(new ZavLabelAndControlLayout(mFourKLabel, mFourK, 110), 1, 1);
    outer->addWidget(mGroup1);
    outer->addSpacing(10);

    mGroup2 = new QGroupBox(this);
    auto* grid2 = new QGridLayout(mGroup2);
    grid2->setContentsMargins(0, 17, 0, 10);
    mSelect2Label = new QLabel(mGroup2);
    mOut2 = MakeList(mGroup2);
    mFormat2 = new QLabel(mGroup2);
    auto* row2 = new QHBoxLayout;
    auto* pair2 = new ZavLabelAndControlLayout(mSelect2Label, mOut2, 70);
    pair2->setStretch(1, 0);
    row2->addLayout(pair2);
    row2->addSpacing(8);
    row2->addWidget(mFormat2, 1);
    grid2->addLayout(row2, 0, 0);
    outer->addWidget(mGroup2);
    outer->addStretch(1);
    // Comes after the widgets are created, because it sets texts through their pointers without
    // checking them.
    RetranslateUi();
    QMetaObject::connectSlotsByName(this);
}

// The two group titles set here last until InitUi replaces them with titles chosen by output
// count.
void SdiOutPane::RetranslateUi()
{
    mTitle->setText(Tr("SDI Output"));
    mGroup1->setTitle(Tr("SDI Out 1"));
    mGroup2->setTitle(Tr("SDI Out 2"));
    mSelect1Label->setText(Tr("Select"));
    mSelect2Label->setText(Tr("Select"));
    mTransportLabel->setText(Tr("Transport"));
    mFourKLabel->setText(Tr("4K Transport"));
}

// InitUi calls this every time it runs. Without the guard, a second pass would connect the same
// slots again and one choice would be handled twice.
void SdiOutPane::ConnectUi()
{
    if (isConnected())
        return;
    bool ok = true;
    // QComboBox sends activated for a user's choice but not for a selection made in code, so
    // UpdateStatus can move the lists without writing settings back.
    const auto activated = QOverload<int>::of(&QComboBox::activated);
    ok &= bool(connect(mOut1, activated, this, &SdiOutPane::SDI1OutFormatSelect));
    ok &= bool(connect(mTransport, activated, this, &SdiOutPane::DualStreamTransportType));
    ok &= bool(connect(mFourK, activated, this, &SdiOutPane::FourKTransportType));
    ok &= bool(connect(mOut2, activated, this, &SdiOutPane::SDI2OutFormatSelect));
    ReportConnect("SdiOutPane", ok);
    setConnected(true);
}

// An item's data is the base plus a source number, so Video+Key is 1004 in the first list and 1204
// in the second. Clearing first lets InitUi run again for another device without doubling the
// items. The two RGB entries have separate codes because they differ in range.
void SdiOutPane::FillSourceList(ZavComboBox* list, int base)
{
    const PaneDeviceTraits t = PaneDeviceTraitsFor(deviceInfo());
    list->clear();
    AddPaneItem(list, "Primary", base);
    if (DeviceCanDoFunction(uint32_t(t.deviceId), kFnFormatConverter))
        AddPaneItem(list, "Secondary", base + 1);
    if (t.rgbOutput) {
        AddPaneItem(list, "RGB-SMPTE", base + 2);
        AddPaneItem(list, "RGB-Full", base + 3);
    }
    if (t.sdi3G)
        AddPaneItem(list, "Video+Key", base + 4);
    if (t.sdiStereo)
        AddPaneItem(list, "Stereo 3D", base + 5);
}

void SdiOutPane::InitUi()
{
    ConnectUi();
    const PaneDeviceTraits t = PaneDeviceTraitsFor(deviceInfo());
    FillSourceList(mOut1, 1000);
    // A dual-stream transport needs a second output as well as the dual-link capability.
    const bool transport = t.videoOutputs > 1 && t.dualLink;
    mTransport->setVisible(transport);
    mTransportLabel->setVisible(transport);
    if (transport) {
        mTransport->clear();
        if (t.fourK)
            AddPaneItem(mTransport, "Auto", -1);
        AddPaneItem(mTransport, "Dual Link", 3);
        AddPaneItem(mTransport, "3Gb", 4);
    }
    mFourK->setVisible(t.fourK);
    mFourKLabel->setVisible(t.fourK);
    if (t.fourK) {
        mFourK->clear();
        // The first entry has value 1 and the second 0, so the position in this list must not be
        // used as the transport value.
        AddPaneItem(mFourK, "Quadrants 4-Wire", 1);
        AddPaneItem(mFourK, "Quadrants 2-Wire", 0);
        if (t.smpte425)
            AddPaneItem(mFourK, "SMPTE 425", 2);
    }
    mGroup2->setVisible(t.videoOutputs >= 2);
    if (t.videoOutputs >= 2)
        FillSourceList(mOut2, 1200);
    // With exactly four outputs the groups are titled for outputs 3 and 4, though their item codes
    // keep the bases 1000 and 1200. With two outputs the titles read 1 and 2.
    if (t.videoOutputs == 4) {
        mGroup1->setTitle(QStringLiteral("SDI 3 Output"));
        mGroup2->setTitle(QStringLiteral("SDI 4 Output"));
    } else {
        mGroup1->setTitle(QStringLiteral("SDI Output 1"));
        mGroup2->setTitle(QStringLiteral("SDI Output 2"));
    }
}

void SdiOutPane::UpdateStatus(int)
{
    const DeviceState* s = state();
    if (!s)
        return;
    const PaneDeviceTraits t = PaneDeviceTraitsFor(deviceInfo());
    const bool converter = DeviceCanDoFunction(uint32_t(t.deviceId), kFnFormatConverter);
    // The range of output 1 is used for both lists. This fits SelectSource, which gives the two
    // outputs the same range.
    SelectComboItemByData(mOut1, EncodeSdiOutputSelect(s->sdiOutput[0], s->sdiOutput1RgbRange, false));
    // Source 1 is the secondary format, which has its own format to show only where the device has
    // a converter; in the other cases the label shows the primary format.
    if (s->sdiOutput[0] == 1 && converter)
        ShowSecondaryFormat(mFormat1, false);
    else
        ShowPrimaryFormat(mFormat1, false);
    if (t.dualLink)
        SelectComboItemByData(mTransport, s->dualStreamTransport);
    if (t.fourK)
        SelectComboItemByData(mFourK, s->fourKOutputTransport);
    if (t.videoOutputs > 1) {
        SelectComboItemByData(mOut2, EncodeSdiOutputSelect(s->sdiOutput[1], s->sdiOutput1RgbRange, true));
        if (s->sdiOutput[1] == 1 && converter)
            ShowSecondaryFormat(mFormat2, false);
        else
            ShowPrimaryFormat(mFormat2, false);
    }
    // A quad format such as 85 takes outputs 1 to 4 together, so the second list is disabled. The
    // else branch has to restore both titles and the list when the format drops back, for example
    // to 79.
    if (t.fourK) {
        if (IsPaneQuadFormat(s->videoFormat)) {
            mGroup1->setTitle(QStringLiteral("SDI 1-4 Output"));
            mGroup2->setTitle(QString());
            mOut2->setEnabled(false);
        } else {
            mGroup1->setTitle(QStringLiteral("SDI 3 Output"));
            mGroup2->setTitle(QStringLiteral("SDI 4 Output"));
            mOut2->setEnabled(true);
        }
    }
}

// Splits a list code into source and RGB range. The source goes to the chosen output alone, but
// the range is written to both outputs, so picking RGB on one also changes the range of the other.
void SdiOutPane::SelectSource(int output, int code)
{
    int selection = 0;
    int range = 0;
    DecodeSdiOutputSelect(code, selection, range);
    if (output == 0)
        SelectSdiOutput1(selection);
    else
        SelectSdiOutput2(selection);
    // Source 2 is RGB, the one source for which the range is stored; other choices leave the
    // stored range as it was.
    if (selection == 2 && settings()) {
        settings()->SetSdiOutputRgbRange(0, range);
        settings()->SetSdiOutputRgbRange(1, range);
    }
}

void SdiOutPane::SetTransport(int value)
{
    DeviceSettings* ds = settings();
    if (!ds)
        return;
    ds->SetSdiOut1TransportType(value);
    // Dual link carries both outputs as one picture: the second output
    // takes the first one's source.
    if (value == 3)
        ds->SetSdiOutput(1, ds->GetSdiOutput(0, true));
}

void SdiOutPane::Message(int type, uint32_t low, uint32_t)
{
    // The cast back to a signed value keeps Auto intact: its -1 arrives as the word 0xFFFFFFFF.
    const int value = int32_t(low);
    switch (type) {
    // The two format messages ignore their value and switch the output to source 1, secondary.
    case kMsgSdiOut1Format: SelectSdiOutput1(1); break;
    case kMsgSdiOut2Format: SelectSdiOutput2(1); break;
    // Both transport messages set the same transport, since the pane handles one transport for the
    // pair of outputs.
    case kMsgSdiOut1Transport:
    case kMsgSdiOut2Transport: SetTransport(value); break;
    case kMsgSdiOut1Source: SelectSource(0, value); break;
    case kMsgSdiOut2Source: SelectSource(1, value); break;
    case kMsg4kTransport:
        if (settings())
            settings()->Set4kOutputTransport(value);
        break;
    // An unknown type returns here, before Refresh, so unrelated broadcasts don't trigger an
    // update.
    default: return;
    }
    emit Refresh();
}

void SdiOutPane::SDI1OutFormatSelect(int index)
{
    SelectSource(0, PaneItemData(mOut1, index));
    emit Refresh();
}

void SdiOutPane::SDI2OutFormatSelect(int index)
{
    SelectSource(1, PaneItemData(mOut2, index));
    emit Refresh();
}

// Takes the same path as a transport broadcast, so choosing Dual Link here also copies the first
// output's source to the second.
void SdiOutPane::DualStreamTransportType(int index)
{
    SetTransport(PaneItemData(mTransport, index));
    emit Refresh();
}

void SdiOutPane::FourKTransportType(int index)
{
    if (settings())
        settings()->Set4kOutputTransport(PaneItemData(mFourK, index));
    emit Refresh();
}
