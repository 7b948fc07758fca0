// The audio setup page: the analog monitor level, the audio gain locked to
// unity and, on models with delay control, the audio input and output delays
// in tenths of a frame.
#pragma once

#include <QMutex>

#include "devicepanel/panes/BasePane.h"

// Declares a page whose slots write audio choices to the settings and whose update reads them back
// into the widgets. InitUi comes first: it connects the slots and fits the page to the device,
// after which update can run repeatedly. Each delay has a slider slot in tenths and a spin box
// slot in frames, and both write the same setting.
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class ZAVSlider2;
class ZavCheckBox;
class ZavComboBox;

class AudioSetupPane : public BasePane
{
    Q_OBJECT
public:
    AudioSetupPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
                   DeviceSettings* settings);

    void InitUi() override;
    void ConnectUi() override;
    void update(int reason) override;

    ZavCheckBox* gainLockCheck() const { return mGainLock; }
    ZavCheckBox* dblCheck() const { return mDbl; }
    QLabel* levelLabel() const { return mLevelLabel; }
    ZavComboBox* levelPopup() const { return mLevel; }
    QGroupBox* delayGroup() const { return mDelayGroup; }
    ZAVSlider2* inputSlider() const { return mInSlider; }
    ZAVSlider2* outputSlider() const { return mOutSlider; }
    QDoubleSpinBox* inputSpin() const { return mInSpin; }
    QDoubleSpinBox* outputSpin() const { return mOutSpin; }

public slots:
    void AudioGainDisableSelect(int state);
    void EnableDBLAudio(int state);
    void AudioAnalogLevel(int index);
    void AudioInputDelaySlider(int value);
    void AudioOutputDelaySlider(int value);
    void AudioInputDelaySpin(double value);
    void AudioOutputDelaySpin(double value);

private:
    // Decides both whether InitUi shows the delay group and whether update reads the delays.
    bool hasDelays() const;

    // Held by update and, during their write, by the check box and delay slots.
    QMutex uiLock;
    ZavCheckBox* mGainLock = nullptr;
    ZavCheckBox* mDbl = nullptr;
    QLabel* mLevelLabel = nullptr;
    ZavComboBox* mLevel = nullptr;
    QGroupBox* mDelayGroup = nullptr;
    ZAVSlider2* mInSlider = nullptr;
    ZAVSlider2* mOutSlider = nullptr;
    QDoubleSpinBox* mInSpin = nullptr;
    QDoubleSpinBox* mOutSpin = nullptr;
};
