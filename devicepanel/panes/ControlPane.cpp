// The control page's widgets, its default-output, reference and timing slots,
// the refresh from the snapshot and the hidden task-mode menu. The test-pattern
// list and its custom images are in ControlPaneTestPatterns.cpp.
#include "devicepanel/panes/ControlPane.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

#include "devicepanel/panes/PaneUi.h"
#include "devicepanel/support/DpDeviceCaps.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/widgets/ZavLabelAndControlLayout.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavMenu.h"
#include "widgets/ZavSpinBox.h"

namespace
{
// Sets what the device outputs by default, which reference its playback follows and how its timing
// is offset. InitUi connects the slots once and refills the popups for the current device. Slots
// write to the settings and emit Refresh, and update shows the result. A try-lock drops the radio
// button signals that update itself causes, while the timing boxes are left without such a guard.
// A Ctrl+Shift press on the heading opens a menu that sets the task mode or clears the streaming
// application.
constexpr int kLabelWidth = 90;
constexpr int kPopupWidth = 140;
// Bit 28 of kVReg10100: the driver holds the task mode for an application.
constexpr uint32_t kTaskHeldBit = 0x10000000u;

// One task-mode entry of the hidden menu. The values stay under 1000, which is how mousePressEvent
// tells a task mode from a command.
struct TaskEntry
{
    const char* text;
    int value;
};
constexpr TaskEntry kTaskEntries[] = {{"Disable Tasks", 0}, {"Standard Tasks", 1}, {"OEM Tasks", 2}};

// The range is even around zero: a limit of 5000 allows -5000 to 5000.
ZavSpinBox* MakeTimingBox(QWidget* parent, int limit)
{
    auto* box = new ZavSpinBox(parent);
    box->setMaximumWidth(60);
    box->setRange(-limit, limit);
    return box;
}
} // namespace

ControlPane::ControlPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
                         DeviceSettings* settings)
    : BasePane(parent, title, index, state, info, settings)
{
    mHeading = MakePaneTitle(this, QStringLiteral("Control"), QStringLiteral("font: 16px;"));
    QVBoxLayout* outer = MakePaneColumn(this, mHeading, 5);

    auto* output = new QGroupBox(QStringLiteral("Default Output"), this);
    auto* outputGrid = new QGridLayout(output);
    outputGrid->setContentsMargins(15, 10, 15, 10);
    mDefaultOutput = new ZavComboBox(output);
    FitPaneList(mDefaultOutput, kPopupWidth);
    outputGrid->addLayout(
        new ZavLabelAndControlLayout(new QLabel(QStringLiteral("Video Output"), output), mDefaultOutput, kLabelWidth),
        0, 0);
    mTestPattern = new ZavComboBox(output);
    FitPaneList(mTestPattern, kPopupWidth);
    outputGrid->addLayout(
        new ZavLabelAndControlLayout(new QLabel(QStringLiteral("Test Pattern"), output), mTestPattern, kLabelWidth),
        1, 0);
    outer->addWidget(output);
    outer->addSpacing(10);

    mTimingGroup = new QGroupBox(QStringLiteral("Playback Timing"), this);
    auto* timing = new QHBoxLayout(mTimingGroup);
    timing->setContentsMargins(15, 10, 15, 10);
    auto* genlock = new QGridLayout;
    mFreeRun = new QRadioButton(QStringLiteral("Free Run"), mTimingGroup);
    mRefIn = new QRadioButton(QStringLiteral("Ref In"), mTimingGroup);
    mVideoIn = new QRadioButton(QStringLiteral("Video In"), mTimingGroup);
    mRefFormat = new QLabel(QStringLiteral("1080i 29.97"), mTimingGroup);
    mInputFormat = new QLabel(QStringLiteral("1080i 29.97"), mTimingGroup);
    // Rows are the three references and columns are caption, button, spacer and format text. The
    // loop below puts an empty label in each null cell, so the whole grid is filled.
    QWidget* cells[3][4] = {{new QLabel(QStringLiteral("Genlock:"), mTimingGroup), mFreeRun, nullptr, nullptr},
                            {nullptr, mRefIn, nullptr, mRefFormat},
                            {nullptr, mVideoIn, nullptr, mInputFormat}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            genlock->addWidget(cells[row][col] ? cells[row][col] : new QLabel(mTimingGroup), row, col);
    timing->addLayout(genlock);
    timing->addStretch();
    auto* offsets = new QVBoxLayout;
    mHTiming = MakeTimingBox(mTimingGroup, 5000);
    mVTiming = MakeTimingBox(mTimingGroup, 2000);
    offsets->addLayout(
        new ZavLabelAndControlLayout(new QLabel(QStringLiteral("Timing Horiz"), mTimingGroup), mHTiming, kLabelWidth));
    offsets->addLayout(
        new ZavLabelAndControlLayout(new QLabel(QStringLiteral("Vert"), mTimingGroup), mVTiming, kLabelWidth));
    timing->addLayout(offsets);
    outer->addWidget(mTimingGroup);
    outer->addStretch();
}

void ControlPane::ConnectUi()
{
    // InitUi calls this for each device, and a second set of connections would write each change
    // twice.
    if (isConnected())
        return;
    bool ok = true;
    ok &= bool(connect(mDefaultOutput, QOverload<int>::of(&QComboBox::activated), this,
                       &ControlPane::DefaultOutputPopup));
    ok &= bool(connect(mTestPattern, QOverload<int>::of(&QComboBox::activated), this, &ControlPane::TestPatternPopup));
    // Moving from one button to another emits toggled twice, once for the button going off and
    // once for the one going on. The slot acts on the second only.
    for (QRadioButton* button : {mFreeRun, mRefIn, mVideoIn})
        ok &= bool(connect(button, &QRadioButton::toggled, this, &ControlPane::ReferenceSourceSelect));
    ok &= bool(connect(mHTiming, QOverload<int>::of(&QSpinBox::valueChanged), this, &ControlPane::HTimingSelect));
    ok &= bool(connect(mVTiming, QOverload<int>::of(&QSpinBox::valueChanged), this, &ControlPane::VTimingSelect));
    ReportConnect("ControlPane", ok);
    BasePane::ConnectUi();
}

void ControlPane::InitUi()
{
    ConnectUi();
    const VRDDeviceID id = deviceInfo() ? deviceInfo()->deviceID : DEVICE_ID_NOTFOUND;
    // Capture support decides both the "Input Passthrough" entry and whether the timing group is
    // shown.
    const bool capture = DeviceCanDoCapture(id);
    mDefaultOutput->clear();
    if (settings() && settings()->GetRegister10179Flag())
        AddPaneItem(mDefaultOutput, "Macintosh Desktop", 0);
    if (capture)
        AddPaneItem(mDefaultOutput, "Input Passthrough", 1);
    // The data are the stored mode numbers, not positions in the list. Mode 4 is the one that
    // ApplyDefaultOutput and update test for to bring in the test pattern.
    AddPaneItem(mDefaultOutput, "Test Pattern", 4);
    AddPaneItem(mDefaultOutput, "Hold Last App", 3);
    mTimingGroup->setVisible(capture);
    LoadTestPatternFiles();
    FillTestPatternPopup();
}

void ControlPane::DefaultOutputPopup(int index)
{
    ApplyDefaultOutput(PaneItemData(mDefaultOutput, index));
    emit Refresh();
}

void ControlPane::ApplyDefaultOutput(int value)
{
    DeviceSettings* ds = settings();
    if (!ds)
        return;
    // The mode is stored and committed before any pattern is loaded for it.
    ds->SetDefaultVideoOutputMode(value);
    ds->Commit();
    if (value == 4) {
        // A choice below kLoadFile is kept; kLoadFile itself and anything above it are replaced by
        // pattern 8 before the load.
        const int choice = ds->GetTestPatternChoice(true);
        ds->SetTestPatternChoice(choice < kLoadFile ? choice : 8);
        loadTestPattern();
    } else if (value == 2) {
        // The popup has no entry with value 2, so this branch serves callers that pass the mode
        // directly.
        ds->DownloadTestPattern(0, 8, 3);
    }
}

void ControlPane::ReferenceSourceSelect(bool checked)
{
    // Ignores the button going off, and drops changes that update makes while it holds the lock.
    if (!checked || !uiLock.tryLock(0))
        return;
    // Free Run is 0, Ref In 1 and Video In 2, the same numbers update uses to pick the button.
    const int source = mRefIn->isChecked() ? 1 : mVideoIn->isChecked() ? 2 : 0;
    if (settings())
        settings()->SetDisplayReferenceSelect(source);
    // Released first, so that an update run directly from Refresh can take the lock and show the
    // new source.
    uiLock.unlock();
    emit Refresh();
}

void ControlPane::HTimingSelect(int value)
{
    // Also runs when update puts a changed device value into the box, not just on the user's
    // edits.
    if (settings())
        settings()->SetVideoHOffset(value);
    emit Refresh();
}

void ControlPane::VTimingSelect(int value)
{
    if (settings())
        settings()->SetVideoVOffset(value);
    emit Refresh();
}

void ControlPane::message(DpMessage type, uint64_t value)
{
    // The reference source is the only broadcast this pane acts on. It leaves the buttons alone;
    // the next update selects the right one from the snapshot.
    if (type != kMsgReferenceSource)
        return;
    if (settings())
        settings()->SetDisplayReferenceSelect(int(uint32_t(value)));
    emit Refresh();
}

void ControlPane::update(int)
{
    if (!state() || !settings())
        return;
    const DeviceState& s = *state();
    DeviceSettings* ds = settings();
    // The default output can be changed only while the snapshot's owner signature is 0.
    mDefaultOutput->setEnabled(s.ownerSignature == 0);
    SelectComboItemByData(mDefaultOutput, s.defaultVideoOutputMode);
    if (uiLock.tryLock(0)) {
        int choice = ds->GetTestPatternChoice(true);
        // With three custom files, kLoadFile + 3 is still accepted and kLoadFile + 4 is shown as
        // pattern 8. Only the display changes here, not the stored choice.
        if (choice > kLoadFile + testPatternFiles().size())
            choice = 8;
        SelectComboItemByData(mTestPattern, choice);
        // The pattern list is open only in test pattern mode.
        mTestPattern->setEnabled(s.defaultVideoOutputMode == 4);
        uiLock.unlock();
    }
    // Held while the button is set, so the toggled signal finds the lock taken and the source just
    // read is not written back.
    if (uiLock.tryLock(0)) {
        QRadioButton* chosen = s.displayReferenceSelect == 1 ? mRefIn : s.displayReferenceSelect == 2 ? mVideoIn
                                                                                                        : mFreeRun;
        // Buttons with the same parent exclude each other, so checking one also clears the others.
        SetCheckedIfChanged(chosen, true);
        uiLock.unlock();
    }
    const DpDeviceCaps caps = DeviceCapsFor(deviceInfo());
    // Mode 1 on channel 1 locks the reference and timing controls on each device. Keyer modes 2
    // and 4 do so only when the device has a keyer; otherwise the snapshot's keyer mode is
    // ignored.
    const bool locked = s.channel1Mode == 1 || (caps.keyer && (s.dskMode == 2 || s.dskMode == 4));
    for (QWidget* w : {static_cast<QWidget*>(mFreeRun), static_cast<QWidget*>(mRefIn),
                       static_cast<QWidget*>(mVideoIn), static_cast<QWidget*>(mHTiming),
                       static_cast<QWidget*>(mVTiming)})
        w->setEnabled(!locked);
    // Left connected on purpose: a changed device value is written back.
    mHTiming->setValue(ds->GetVideoHOffset(true));
    mVTiming->setValue(ds->GetVideoVOffset(true));
    // Timecode on the reference input takes the place of the reference format text.
    if (caps.ltcOnReference && s.ltcOnReferenceInput) {
        SetTextIfChanged(mRefFormat, QStringLiteral("(LTC In Use)"));
        mRefFormat->setStyleSheet(StatusStyleSheet(2));
    } else {
        ShowReferenceFormat(mRefFormat);
    }
    DpSupport::ShowInputFormat(mInputFormat, s.videoInput);
}

// Returns the chosen entry; mousePressEvent treats null as no choice and changes nothing.
QAction* ControlPane::RunTaskMenu(ZavMenu& menu, const QPoint& globalPos) { return menu.exec(globalPos); }

void ControlPane::mousePressEvent(QMouseEvent* event)
{
    BasePane::mousePressEvent(event);
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    // Both keys must be down, and further modifiers do no harm. Any mouse button opens the menu,
    // as the button is not tested.
    if (!mHeading->geometry().contains(event->pos()) || (event->modifiers() & both) != both)
        return;
    ZavMenu menu(this);
    for (const TaskEntry& e : kTaskEntries)
        menu.addItem(QString::fromLatin1(e.text), e.value);
    menu.addSeparator();
    menu.addItem(QStringLiteral("Clear Streaming App"), kClearStreamingApp);
    DeviceSettings* ds = settings();
    // Stays 0 without settings, which reads as a task mode that is not held.
    uint32_t tasks = 0;
    if (ds)
        ds->ReadRegister(kVReg10100, tasks, 0);
    int current = state() ? state()->everyFrameTaskMode : 0;
    // A standard mode of 1 becomes 1001 here, so "Standard Tasks" is not shown as checked.
    if (tasks & kTaskHeldBit)
        current += 1000; // matches no entry: the mode is held for an application
    menu.checkItemsWithData(current, true, false);
    QAction* chosen = RunTaskMenu(menu, event->globalPos() - QPoint(10, 10));
    if (!chosen || !ds)
        return;
    const int value = chosen->data().toInt();
    // Picking a mode also ends the hold: bit 28 is cleared and the register's other bits are
    // written back as they were read. The register is written only while the device is open.
    if (value < 1000) {
        ds->SetEveryframeTaskMode(value);
        if (ds->IsDeviceOpen())
            ds->Card()->WriteRegister(kVReg10100, tasks & ~kTaskHeldBit);
    } else if (value == kClearStreamingApp && ds->IsDeviceOpen()) {
        ds->Card()->SetStreamingApplication(0, 0);
    }
}
