// Page "Input Select": which video input the device takes, how SDI input 1
// is read (YUV, RGB SMPTE/full, stereo 3D), the analog input's signal type,
// LTC on the reference connector, the audio input and which input pair is
// mapped to channels 1-2. Answers the diagram's input messages 14 to 17.
#pragma once

#include "devicepanel/panes/SplitMessagePane.h"

// Lets the user choose a device's video and audio inputs and keeps the two choices consistent.
// InitUi connects and fills the lists after construction, and UpdateStatus then selects the stored
// values. Slots and messages both write through the settings and emit Refresh. A new video input
// is always followed by ApplyAudioInput, which adjusts the embedded audio code and rebuilds the
// channel map list.
class QGroupBox;
class QLabel;
class QVBoxLayout;
class ZavComboBox;

class InputPane : public SplitMessagePane
{
    Q_OBJECT
public:
    InputPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
              DeviceSettings* settings);
    ~InputPane() override;

    void InitUi() override;
    void ConnectUi() override;
    void UpdateStatus(int reason) override;
    void Message(int type, uint32_t low, uint32_t high) override;

    // Takes an audio input code, not a list row; without settings it does nothing.
    void ApplyAudioInput(int input);

    ZavComboBox* videoList() const { return mVideo; }
    ZavComboBox* sdiList() const { return mSdi; }
    ZavComboBox* analogList() const { return mAnalog; }
    ZavComboBox* ltcList() const { return mLtc; }
    ZavComboBox* audioList() const { return mAudio; }
    ZavComboBox* mapList() const { return mMap; }
    ZavComboBox* rateList() const { return mRate; }
    QLabel* inputFormatLabel() const { return mFormat; }
    QLabel* sdiLabel() const { return mSdiLabel; }
    QLabel* analogLabel() const { return mAnalogLabel; }
    QLabel* ltcLabel() const { return mLtcLabel; }
    // The kind last used to fill the audio list, which UpdateStatus compares with the current one.
    int breakoutKind() const { return mBreakout; }

public slots:
    void InputVideoSelect(int index);
    void SDIInFormatSelect(int index);
    void AnalogInputFormatSelect(int index);
    void SetLTCOnRefInSelect(int index);
    void InputAudioSelect(int index);
    void InputAudioMapSelect(int index);
    void InputAudioSampleRateSelect(int index);

private:
    void SetupUi();
    void RetranslateUi();
    void FillVideoList();
    void FillAudioList();
    // Can reset the stored map to 0 besides filling the list.
    void FillMapList(int input);
    // These two convert between input types and the device's own input numbers.
    int InputIndexForType(int type) const;
    int InputTypeForIndex(int index) const;

    // Decides which AES entries FillAudioList adds, so it must be set before that call.
    int mBreakout = 0;
    QLabel* mTitle = nullptr;
    QGroupBox* mVideoGroup = nullptr;
    // Owned by the video group; kept because InitUi switches its margins with the analog row.
    QVBoxLayout* mVideoLayout = nullptr;
    QGroupBox* mAudioGroup = nullptr;
    QLabel* mSourceLabel = nullptr;
    QLabel* mFormat = nullptr;
    QLabel* mLtcLabel = nullptr;
    QLabel* mSdiLabel = nullptr;
    QLabel* mAnalogLabel = nullptr;
    QLabel* mSelectLabel = nullptr;
    QLabel* mMapLabel = nullptr;
    QLabel* mRateLabel = nullptr;
    ZavComboBox* mVideo = nullptr;
    ZavComboBox* mSdi = nullptr;
    ZavComboBox* mAnalog = nullptr;
    ZavComboBox* mLtc = nullptr;
    ZavComboBox* mAudio = nullptr;
    ZavComboBox* mMap = nullptr;
    ZavComboBox* mRate = nullptr;
};
