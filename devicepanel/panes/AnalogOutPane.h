// The analog output page: what the analog video output shows (primary or
// secondary format, or one quadrant of a UHD/4K picture), the analog output
// type, and the channel pair the analog audio monitor plays.
#pragma once

#include "devicepanel/panes/BasePane.h"

class QGroupBox;
class QLabel;
class ZavComboBox;

class AnalogOutPane : public BasePane
{
    Q_OBJECT
public:
    AnalogOutPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
                  DeviceSettings* settings);

    void InitUi() override;
    void ConnectUi() override;
    void update(int reason) override;
    void message(DpMessage type, uint64_t value) override;

    ZavComboBox* sourcePopup() const { return mSource; }
    ZavComboBox* typePopup() const { return mType; }
    ZavComboBox* audioMonitorPopup() const { return mAudioMonitor; }
    QLabel* sourceFormatLabel() const { return mSourceFormat; }

    void SelectSource(int value);
    void UpdateTypeItems();

public slots:
    void AnlgOutFormatSelect(int index);
    void AnlgOutTypeSelect(int index);
    void AnlgAudioMonitorPopup(int index);

private:
    void FillSourcePopup();

    QGroupBox* mGroup = nullptr;
    ZavComboBox* mSource = nullptr;
    QLabel* mSourceFormat = nullptr;
    ZavComboBox* mType = nullptr;
    QLabel* mAudioLabel = nullptr;
    ZavComboBox* mAudioMonitor = nullptr;
};
