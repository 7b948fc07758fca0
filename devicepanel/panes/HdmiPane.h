// Page "HDMI": what the HDMI output shows (primary, secondary, a 4K quadrant,
// quarter or half-rate picture), its protocol, colour space, RGB range, audio
// channels and stereo packing; on devices with an HDMI input, that input's
// RGB range and audio channels and the format detected on it.
#pragma once

#include "devicepanel/panes/SplitMessagePane.h"

// Keeps a set of combo boxes in step with a device's HDMI settings. The constructor builds the
// widgets, InitUi connects them and fills the lists to suit the device, and UpdateStatus then
// selects entries from the device state. A user's pick goes the other way: a slot reads the data
// of the picked entry, writes the setting and emits Refresh. InitUi has to run before
// UpdateStatus, because entries are found by data that only InitUi puts there.
class QGroupBox;
class QLabel;
class ZavComboBox;

class HdmiPane : public SplitMessagePane
{
    Q_OBJECT
public:
    HdmiPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
             DeviceSettings* settings);
    ~HdmiPane() override;

    void InitUi() override;
    void ConnectUi() override;
    // Does nothing without a device state; the reason is not used.
    void UpdateStatus(int reason) override;
    void Message(int type, uint32_t low, uint32_t high) override;

    // The widgets behind these accessors exist from construction on and belong to the pane, so
    // callers must not delete them.
    ZavComboBox* outputList() const { return mOutput; }
    ZavComboBox* protocolList() const { return mProtocol; }
    ZavComboBox* colorSpaceList() const { return mColorSpace; }
    ZavComboBox* outputRangeList() const { return mOutRange; }
    ZavComboBox* outputAudioList() const { return mOutAudio; }
    ZavComboBox* stereoList() const { return mStereo; }
    ZavComboBox* inputRangeList() const { return mInRange; }
    ZavComboBox* inputAudioList() const { return mInAudio; }
    QLabel* outputFormatLabel() const { return mOutFormat; }
    QLabel* inputFormatLabel() const { return mInFormat; }
    QLabel* inputAudioLabel() const { return mInAudioLabel; }
    QGroupBox* inputGroup() const { return mInputGroup; }

public slots:
    // Each slot takes a row of its list, not a setting value, and looks up the entry's data
    // itself.
    void HdmiOutFormatSelect(int index);
    void HdmiOutProtocolSelect(int index);
    void HdmiOutColorSpaceSelect(int index);
    void HdmiOutRange(int index);
    void HdmiOutStereoSelect(int index);
    void HdmiOutAudioChannelsSelect(int index);
    void HdmiInRange(int index);
    void HdmiInAudioChannelsSelect(int index);

private:
    void SetupUi();
    void RetranslateUi();
    void ShowOutputFormat();

    // Plain pointers to widgets that Qt's parent chain owns; SetupUi sets them all.
    QLabel* mTitle = nullptr;
    QGroupBox* mOutputGroup = nullptr;
    QGroupBox* mInputGroup = nullptr;
    QLabel* mSelectLabel = nullptr;
    QLabel* mProtocolLabel = nullptr;
    QLabel* mStereoLabel = nullptr;
    QLabel* mColorLabel = nullptr;
    QLabel* mAudioLabel = nullptr;
    QLabel* mRangeLabel = nullptr;
    QLabel* mDetectLabel = nullptr;
    QLabel* mInRangeLabel = nullptr;
    QLabel* mInAudioLabel = nullptr;
    QLabel* mOutFormat = nullptr;
    QLabel* mInFormat = nullptr;
    ZavComboBox* mOutput = nullptr;
    ZavComboBox* mProtocol = nullptr;
    ZavComboBox* mColorSpace = nullptr;
    ZavComboBox* mOutRange = nullptr;
    ZavComboBox* mOutAudio = nullptr;
    ZavComboBox* mStereo = nullptr;
    ZavComboBox* mInRange = nullptr;
    ZavComboBox* mInAudio = nullptr;
};
