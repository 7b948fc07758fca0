// The analog output page's widgets, slots and refresh. The source popup's
// items carry the setting plus 3000 so that "Analog Out" (9000) maps to the
// stored 6000 the rest of the program expects.
#include "devicepanel/panes/AnalogOutPane.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "devicepanel/panes/PaneUi.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/support/DpVideoFormats.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/widgets/ZavLabelAndControlLayout.h"
#include "widgets/ZavComboBox.h"

namespace
{
// Offers the analog output's source, type and audio monitor pair, and writes a pick straight to
// the settings. InitUi connects the slots once and then refills the popups for the current device,
// since the lists depend on its model and outputs. A pick stores its value and emits Refresh;
// update then shows the snapshot's values again. The choice of source decides which types can be
// picked, so each path that changes the source also runs UpdateTypeItems. Messages from other
// panes change the source through SelectSource, which update uses too.
constexpr int kSourceBase = 3000;

// One popup entry: the text shown and the value stored in the settings when it is picked. These
// values carry no offset, unlike those of the source popup.
struct Item
{
    const char* text;
    int data;
};
// UpdateTypeItems finds these entries by number, so a changed value here needs the same change
// there.
constexpr Item kTypes[] = {{"Composite + Y/C", 0},
                           {"Component (SMPTE)", 1},
                           {"Component (Beta)", 2},
                           {"Component (RGB)", 3},
                           {"Component (RGB-HV)", 4}};
// Value n stands for channels 2n+1 and 2n+2, so 3 is "Ch 7-8".
constexpr Item kMonitor[] = {{"Ch 1-2", 0},   {"Ch 3-4", 1},   {"Ch 5-6", 2},   {"Ch 7-8", 3},
                             {"Ch 9-10", 4},  {"Ch 11-12", 5}, {"Ch 13-14", 6}, {"Ch 15-16", 7}};

// Models whose analog output has no RGB-HV form.
bool LacksRgbHv(uint32_t id)
{
    // A model not listed here keeps the RGB-HV entry.
    switch (id) {
    case DEVICE_ID_RVI:
    case DEVICE_ID_RVE_PLUS:
    case DEVICE_ID_VELMAR3G:
    case DEVICE_ID_ONDRAXT:
    case DEVICE_ID_TOLVAN3G:
    case DEVICE_ID_TOLVAN3GQUAD:
    case DEVICE_ID_TOLVAN4:
    case DEVICE_ID_TOLVAN4UFC: return true;
    default: return false;
    }
}

// Models that monitor all sixteen channels.
bool MonitorsSixteen(uint32_t id)
{
    // A model not listed here gets just the first four pairs, channels 1 to 8.
    switch (id) {
    case DEVICE_ID_TOLVAN3G:
    case DEVICE_ID_TOLVAN3GQUAD:
    case DEVICE_ID_ONDRA4K:
    case DEVICE_ID_ONDRA4KUFC:
    case DEVICE_ID_TOLVAN4:
    case DEVICE_ID_TOLVAN4UFC: return true;
    default: return false;
    }
}

// Both ranges include their ends. Format 31 lies in neither, so it enables neither the composite
// nor the RGB-HV type.
bool IsSdFormat(int f) { return f >= 32 && f <= 37; }
bool IsHdFormat(int f) { return f >= 1 && f <= 30; }
} // namespace

// Builds the widgets and leaves the popups empty; InitUi fills them because their entries depend
// on the device.
AnalogOutPane::AnalogOutPane(QWidget* parent, const QString& title, int index, DeviceState* state,
                             VRDDeviceInfo* info, DeviceSettings* settings)
    : BasePane(parent, title, index, state, info, settings)
{
    QLabel* heading = MakePaneTitle(this, QStringLiteral("Analog Output"), QStringLiteral("font: 16px;"));
    QVBoxLayout* outer = MakePaneColumn(this, heading, 5);
    mGroup = new QGroupBox(QStringLiteral("Analog Output"), this);
    mGroup->setContentsMargins(5, 0, 5, 0);
    auto* inner = new QVBoxLayout(mGroup);
    inner->setContentsMargins(15, 19, 15, 10);

    auto* row1 = new QHBoxLayout;
    row1->setSpacing(8);
    mSource = new ZavComboBox(mGroup);
    FitPaneList(mSource, 160);
    row1->addLayout(new ZavLabelAndControlLayout(new QLabel(QStringLiteral("Select"), mGroup), mSource, 50));
    mSourceFormat = new QLabel(QStringLiteral("1080i29.97"), mGroup);
    row1->addWidget(mSourceFormat);
    row1->addStretch();
    inner->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    row2->setSpacing(30);
    mType = new ZavComboBox(mGroup);
    FitPaneList(mType, 160);
    row2->addLayout(new ZavLabelAndControlLayout(new QLabel(QStringLiteral("Format"), mGroup), mType, 50));
    mAudioLabel = new QLabel(QStringLiteral("Audio Monitor"), mGroup);
    mAudioMonitor = new ZavComboBox(mGroup);
    row2->addLayout(new ZavLabelAndControlLayout(mAudioLabel, mAudioMonitor, 120));
    inner->addLayout(row2);

    outer->addWidget(mGroup);
    outer->addStretch();
}

void AnalogOutPane::ConnectUi()
{
    // InitUi runs after each device change. Without this test a second run would connect the slots
    // again and each pick would be written twice.
    if (isConnected())
        return;
    bool ok = true;
    // The activated signal comes from a user's pick and not from a selection made in code, so
    // InitUi and update can set the popups without writing to the settings.
    ok &= bool(connect(mSource, QOverload<int>::of(&QComboBox::activated), this,
                       &AnalogOutPane::AnlgOutFormatSelect));
    ok &= bool(connect(mType, QOverload<int>::of(&QComboBox::activated), this, &AnalogOutPane::AnlgOutTypeSelect));
    ok &= bool(connect(mAudioMonitor, QOverload<int>::of(&QComboBox::activated), this,
                       &AnalogOutPane::AnlgAudioMonitorPopup));
    ReportConnect("AnalogOutPane", ok);
    BasePane::ConnectUi();
}

void AnalogOutPane::FillSourcePopup()
{
    mSource->clear();
    const VRDDeviceInfo* info = deviceInfo();
    const uint32_t id = info ? uint32_t(info->deviceID) : 0;
    // The first match wins: a device with a secondary format gets the two-way choice even if it
    // also has quad formats. The quadrant list needs both an HDMI output and quad formats; without
    // a device record the single "Analog Out" entry is used.
    if (info && info->numAnalogVideoOutputs > 0 && CanDoSecondaryFormat()) {
        AddPaneItem(mSource, "Primary", 3000);
        AddPaneItem(mSource, "Secondary", 3001);
    } else if (!info || info->numHDMIVideoOutputs == 0 || !info->quadFormats) {
        AddPaneItem(mSource, "Analog Out", 9000);
    } else {
        if (DeviceCanDoFunction(id, kFn4kQuarterOutput))
            AddPaneItem(mSource, "4K Quarter", 3009);
        // Less the base of 3000, the quadrants are stored as 5 to 8, the range that update tests.
        AddPaneItem(mSource, "Quadrant 1", 3005);
        AddPaneItem(mSource, "Quadrant 2", 3006);
        AddPaneItem(mSource, "Quadrant 3", 3007);
        AddPaneItem(mSource, "Quadrant 4", 3008);
    }
}

void AnalogOutPane::InitUi()
{
    ConnectUi();
    FillSourcePopup();
    const uint32_t id = deviceInfo() ? uint32_t(deviceInfo()->deviceID) : 0;
    mType->clear();
    // Drops only the RGB-HV entry, value 4, on models that lack it.
    for (const Item& item : kTypes)
        if (item.data != 4 || !LacksRgbHv(id))
            AddPaneItem(mType, item.text, item.data);
    if (settings())
        SelectComboItemByData(mType, settings()->GetAnalogOutputType(true));
    UpdateTypeItems();
    mAudioMonitor->clear();
    for (const Item& item : kMonitor)
        if (item.data < 4 || MonitorsSixteen(id))
            AddPaneItem(mAudioMonitor, item.text, item.data);
}

void AnalogOutPane::UpdateTypeItems()
{
    if (!settings())
        return;
    DeviceSettings& ds = *settings();
    // A stored source of 1 means the secondary format; any other source is judged by the primary
    // format.
    const int source = ds.GetAnalogOutput(true) == 1 ? ds.GetSecondaryVideoFormat(true) : ds.GetVideoFormat(true);
    const int f = QuadrantVideoFormat(source);
    // Format 32 enables types 0 to 3, format 37 enables 0, 1 and 3, and format 5 enables 1, 3 and
    // 4. Types 1 and 3 stay open for each format.
    mType->setItemEnabledByData(0, IsSdFormat(f), false);
    mType->setItemEnabledByData(1, true, false);
    mType->setItemEnabledByData(2, f == 32, false);
    mType->setItemEnabledByData(3, true, false);
    mType->setItemEnabledByData(4, IsHdFormat(f), false);
    SelectComboItemByData(mType, ds.GetAnalogOutputType(true));
}

void AnalogOutPane::SelectSource(int value)
{
    // Takes the setting itself, without the 3000 that the popup's items carry.
    settings()->SetAnalogOutput(value);
    settings()->Commit();
    UpdateTypeItems();
}

void AnalogOutPane::AnlgOutFormatSelect(int index)
{
    // "Quadrant 2" has item data 3006 and is stored as 6. The types are worked out after the write
    // because they depend on the source just stored.
    settings()->SetAnalogOutput(PaneItemData(mSource, index) - kSourceBase);
    settings()->Commit();
    UpdateTypeItems();
    emit Refresh();
}

void AnalogOutPane::AnlgOutTypeSelect(int index)
{
    settings()->SetAnalogOutputType(PaneItemData(mType, index));
    emit Refresh();
}

void AnalogOutPane::AnlgAudioMonitorPopup(int index)
{
    settings()->SetAnalogAudioMonitorOut(PaneItemData(mAudioMonitor, index));
    emit Refresh();
}

void AnalogOutPane::message(DpMessage type, uint64_t value)
{
    const int v = int(uint32_t(value));
    switch (type) {
    // The source is unchanged here, so the types are looked at again without a source write or a
    // Refresh.
    case kMsgSecondaryFormatChosen: UpdateTypeItems(); break;
    case kMsgAnalogOutSource:
        SelectSource(v);
        emit Refresh();
        break;
    case kMsgAnalogOutFormat:
        // The message's value is not used: a format chosen for the analog output means the
        // secondary source, 1.
        SelectSource(1);
        emit Refresh();
        break;
    default: break;
    }
}

void AnalogOutPane::update(int)
{
    if (!settings() || !state())
        return;
    // A local copy, so that the fallback below also decides what the rest of this pass shows.
    int a = state()->analogOutput;
    const VRDDeviceInfo* info = deviceInfo();
    if (info && info->quadFormats) {
        // With quad formats on the device, the source can be changed only while the current format
        // is a quad one.
        mSource->setEnabled(IsQuadFormat(state()->videoFormat));
    } else {
        mSource->setEnabled(true);
        if (a >= 5 && a <= 8) {
            // A quadrant means nothing without quad formats: fall back to the primary picture.
            a = 0;
            // The snapshot is corrected along with the settings, so a later pass over the same
            // snapshot does not fall back and write again.
            state()->analogOutput = 0;
            SelectSource(0);
        }
    }
    // Adds the base back to find the item: a stored 6000 selects 9000.
    SelectComboItemByData(mSource, a + kSourceBase);
    if (a == 1 && CanDoSecondaryFormat())
        ShowSecondaryFormat(mSourceFormat, false);
    else
        ShowPrimaryFormat(mSourceFormat, false);
    SelectComboItemByData(mType, state()->analogOutputType);
    SelectComboItemByData(mAudioMonitor, settings()->GetAnalogAudioMonitorOut(true));
    mAudioMonitor->setEnabled(true);
    mAudioLabel->setEnabled(true);
}
