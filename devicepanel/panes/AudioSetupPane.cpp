// The audio setup page's widgets, slots and refresh. A try-lock guards the
// slots so that values the refresh puts into the widgets are never written
// back to the device.
#include "devicepanel/panes/AudioSetupPane.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

#include "devicepanel/panes/PaneUi.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/widgets/ZAVSlider2.h"
#include "devicepanel/widgets/ZavLabelAndControlLayout.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"

namespace
{
// Keeps each audio delay in a slider and a spin box that show the same value, and writes changes
// of the page's controls to the settings. The slider counts whole tenths of a frame, 0 to 60, as
// the settings do, while the spin box shows frames, 0.0 to 6.0. A slot takes the lock, writes,
// releases it, sets the twin widget with its signals blocked and then emits Refresh. update holds
// the same lock throughout, so signals it causes find the lock taken and are dropped.
ZAVSlider2* MakeDelaySlider(QWidget* parent)
{
    auto* slider = new ZAVSlider2(parent);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, 60);
    slider->setSingleStep(1);
    slider->setFixedWidth(300);
    return slider;
}

// The range and the step of 0.1 match the slider's 0 to 60 in steps of 1, so a value shown by one
// widget can be shown by the other.
QDoubleSpinBox* MakeDelaySpin(QWidget* parent)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setRange(0.0, 6.0);
    spin->setSingleStep(0.1);
    spin->setDecimals(1);
    spin->setSuffix(QStringLiteral("  frames"));
    return spin;
}

// Tenths of a frame, rounded half away from zero.
int Tenths(double frames) { return int(std::lround(frames * 10.0)); }

// Leaves the slider alone while it is dragged and the spin box while it has the focus, so a
// refresh does not overwrite what the user is entering. The other widget of the pair is still
// brought up to date.
void ShowDelay(ZAVSlider2* slider, QDoubleSpinBox* spin, int tenths)
{
    if (!slider->isLeftButtonPressed()) {
        // setValue would otherwise emit valueChanged and call the slot that writes the delay.
        const QSignalBlocker block(slider);
        slider->setValue(tenths);
    }
    if (!spin->hasFocus()) {
        const QSignalBlocker block(spin);
        spin->setValue(tenths / 10.0);
    }
}
} // namespace

AudioSetupPane::AudioSetupPane(QWidget* parent, const QString& title, int index, DeviceState* state,
                               VRDDeviceInfo* info, DeviceSettings* settings)
    : BasePane(parent, title, index, state, info, settings)
{
    QLabel* heading = MakePaneTitle(this, QStringLiteral("Audio Setup"), QStringLiteral("font: 16px;"));
    QVBoxLayout* outer = MakePaneColumn(this, heading, 5);

    auto* setup = new QGroupBox(QStringLiteral("Audio Setup"), this);
    auto* grid = new QGridLayout(setup);
    grid->setContentsMargins(15, 20, 15, 10);
    mGainLock = new ZavCheckBox(QStringLiteral("Lock Audio Gain to Unity"), setup);
    grid->addWidget(mGainLock, 0, 0);
    mLevelLabel = new QLabel(QStringLiteral("Analog Monitor Level"), setup);
    mLevel = new ZavComboBox(setup);
    grid->addLayout(new ZavLabelAndControlLayout(mLevelLabel, mLevel, 120), 0, 1);
    mDbl = new ZavCheckBox(QStringLiteral("Enabled DBL Audio Capture"), setup);
    grid->addWidget(mDbl, 1, 0);
    outer->addWidget(setup);
    outer->addSpacing(10);

    mDelayGroup = new QGroupBox(QStringLiteral("Audio Delay"), this);
    auto* delays = new QGridLayout(mDelayGroup);
    delays->setContentsMargins(15, 10, 15, 10);
    mInSlider = MakeDelaySlider(mDelayGroup);
    mInSpin = MakeDelaySpin(mDelayGroup);
    mOutSlider = MakeDelaySlider(mDelayGroup);
    mOutSpin = MakeDelaySpin(mDelayGroup);
    delays->addWidget(new QLabel(QStringLiteral("Input:"), mDelayGroup), 0, 0);
    delays->addWidget(mInSlider, 0, 1);
    delays->addWidget(mInSpin, 0, 2);
    delays->addWidget(new QLabel(QStringLiteral("Output:"), mDelayGroup), 1, 0);
    delays->addWidget(mOutSlider, 1, 1);
    delays->addWidget(mOutSpin, 1, 2);
    outer->addWidget(mDelayGroup, 1);
    outer->addStretch();
}

void AudioSetupPane::ConnectUi()
{
    // Connecting again on a later InitUi would run each slot twice for one change.
    if (isConnected())
        return;
    bool ok = true;
    // stateChanged and valueChanged are also emitted when code sets the widget, so their slots
    // need the lock. The level popup's activated signal comes from the user alone, and its slot
    // does without it.
    ok &= bool(connect(mGainLock, &QCheckBox::stateChanged, this, &AudioSetupPane::AudioGainDisableSelect));
    ok &= bool(connect(mDbl, &QCheckBox::stateChanged, this, &AudioSetupPane::EnableDBLAudio));
    ok &= bool(connect(mLevel, QOverload<int>::of(&QComboBox::activated), this, &AudioSetupPane::AudioAnalogLevel));
    ok &= bool(connect(mInSlider, &QSlider::valueChanged, this, &AudioSetupPane::AudioInputDelaySlider));
    ok &= bool(connect(mOutSlider, &QSlider::valueChanged, this, &AudioSetupPane::AudioOutputDelaySlider));
    ok &= bool(connect(mInSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                       &AudioSetupPane::AudioInputDelaySpin));
    ok &= bool(connect(mOutSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                       &AudioSetupPane::AudioOutputDelaySpin));
    ReportConnect("AudioSetupPane", ok);
    BasePane::ConnectUi();
}

bool AudioSetupPane::hasDelays() const
{
    // Without a device record there are no delays, and the group stays hidden.
    return deviceInfo() && DeviceHasFeatureFlag400(deviceInfo()->deviceID);
}

void AudioSetupPane::InitUi()
{
    ConnectUi();
    const VRDDeviceID id = deviceInfo() ? deviceInfo()->deviceID : DEVICE_ID_NOTFOUND;
    mLevel->clear();
    // These models show neither the level popup nor its label, and the list stays empty.
    const bool noLevel = id == DEVICE_ID_VELMAR22 || id == DEVICE_ID_TOLVAN3G || id == DEVICE_ID_TOLVAN3GQUAD;
    mLevelLabel->setVisible(!noLevel);
    mLevel->setVisible(!noLevel);
    if (!noLevel) {
        // The list for this model starts at +18 dBu.
        if (id != DEVICE_ID_ONDRAXT)
            AddPaneItem(mLevel, "+24 dBu FSD", 0);
        AddPaneItem(mLevel, "+18 dBu FSD", 1);
        // The entries run from the highest level to the lowest, but the stored codes do not: +15
        // dBu is 3 and +12 dBu is 2.
        AddPaneItem(mLevel, "+15 dBu FSD", 3);
        AddPaneItem(mLevel, "+12 dBu FSD", 2);
    }
    mDbl->setVisible(false);
    mDelayGroup->setVisible(hasDelays());
}

void AudioSetupPane::AudioGainDisableSelect(int)
{
    // The lock is not recursive, so waiting for it here during update, on the same thread, would
    // never end. A zero timeout returns at once and drops the change.
    if (!uiLock.tryLock(0))
        return;
    settings()->SetAudioGainDisable(mGainLock->isChecked());
    // Released before Refresh, because an update run directly from that signal would find the lock
    // taken and skip its work.
    uiLock.unlock();
    emit Refresh();
}

void AudioSetupPane::EnableDBLAudio(int)
{
    if (!uiLock.tryLock(0))
        return;
    settings()->SetDblAudioEnable(mDbl->isChecked());
    uiLock.unlock();
    emit Refresh();
}

void AudioSetupPane::AudioAnalogLevel(int index)
{
    settings()->SetAnalogAudioLevel(PaneItemData(mLevel, index));
    emit Refresh();
}

void AudioSetupPane::AudioInputDelaySlider(int value)
{
    if (!uiLock.tryLock(0))
        return;
    // The slider's value is already in tenths: 25 is stored as it is and shown as 2.5 frames.
    settings()->SetAudioInputDelay(value);
    uiLock.unlock();
    {
        // The lock is free again at this point, so only the blocker keeps the spin box from
        // starting a second write through its own slot.
        const QSignalBlocker block(mInSpin);
        mInSpin->setValue(value / 10.0);
    }
    emit Refresh();
}

void AudioSetupPane::AudioOutputDelaySlider(int value)
{
    if (!uiLock.tryLock(0))
        return;
    settings()->SetAudioOutputDelay(value);
    uiLock.unlock();
    {
        const QSignalBlocker block(mOutSpin);
        mOutSpin->setValue(value / 10.0);
    }
    emit Refresh();
}

void AudioSetupPane::AudioInputDelaySpin(double value)
{
    if (!uiLock.tryLock(0))
        return;
    // 2.3 frames becomes 23. Rounding keeps a product that lands just under a whole number from
    // losing a tenth.
    const int n = Tenths(value);
    settings()->SetAudioInputDelay(n);
    uiLock.unlock();
    {
        const QSignalBlocker block(mInSlider);
        mInSlider->setValue(n);
    }
    emit Refresh();
}

void AudioSetupPane::AudioOutputDelaySpin(double value)
{
    if (!uiLock.tryLock(0))
        return;
    const int n = Tenths(value);
    settings()->SetAudioOutputDelay(n);
    uiLock.unlock();
    {
        // Blocked for the same reason as in the slider slots: the slider would report the new
        // value as a change of its own.
        const QSignalBlocker block(mOutSlider);
        mOutSlider->setValue(n);
    }
    emit Refresh();
}

void AudioSetupPane::update(int)
{
    // The lock is tried last, so a return for missing settings or snapshot never leaves it held.
    // If a slot holds it, this refresh is skipped whole.
    if (!settings() || !state() || !uiLock.tryLock(0))
        return;
    DeviceSettings& ds = *settings();
    SetCheckedIfChanged(mGainLock, ds.GetAudioGainDisable(true));
    SetCheckedIfChanged(mDbl, ds.GetDblAudioEnable(true));
    // The level comes from the window's snapshot, while the other values are read from the
    // settings.
    SelectComboItemByData(mLevel, state()->analogAudioLevel);
    // Models without delay control are not asked for delays, and their group is hidden.
    if (hasDelays()) {
        ShowDelay(mInSlider, mInSpin, ds.GetAudioInputDelay(true));
        ShowDelay(mOutSlider, mOutSpin, ds.GetAudioOutputDelay(true));
    }
    // Each way out after the lock is taken must pass here; a lock left held would make the guarded
    // slots ignore the user.
    uiLock.unlock();
}
