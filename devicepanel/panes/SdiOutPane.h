// Page "SDI Out": what the first two configurable SDI outputs carry
// (primary, secondary, RGB with SMPTE or full range, video plus key, stereo
// 3D), how a dual-stream picture travels (dual link or 3G level B) and how a
// 4K picture is spread over the SDI outputs.
#pragma once

#include "devicepanel/panes/SplitMessagePane.h"

class QGroupBox;
class QLabel;
class ZavComboBox;

class SdiOutPane : public SplitMessagePane
{
    Q_OBJECT
public:
    SdiOutPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
               DeviceSettings* settings);
    ~SdiOutPane() override;

    void InitUi() override;
    void ConnectUi() override;
    void UpdateStatus(int reason) override;
    void Message(int type, uint32_t low, uint32_t high) override;

    ZavComboBox* output1List() const { return mOut1; }
    ZavComboBox* output2List() const { return mOut2; }
    ZavComboBox* transportList() const { return mTransport; }
    ZavComboBox* fourKList() const { return mFourK; }
    QGroupBox* output1Group() const { return mGroup1; }
    QGroupBox* output2Group() const { return mGroup2; }
    QLabel* output1FormatLabel() const { return mFormat1; }

public slots:
    void SDI1OutFormatSelect(int index);
    void SDI2OutFormatSelect(int index);
    void DualStreamTransportType(int index);
    void FourKTransportType(int index);

private:
    void SetupUi();
    void RetranslateUi();
    void FillSourceList(ZavComboBox* list, int base);
    void SelectSource(int output, int code);
    void SetTransport(int value);

    QLabel* mTitle = nullptr;
    QGroupBox* mGroup1 = nullptr;
    QGroupBox* mGroup2 = nullptr;
    QLabel* mSelect1Label = nullptr;
    QLabel* mSelect2Label = nullptr;
    QLabel* mTransportLabel = nullptr;
    QLabel* mFourKLabel = nullptr;
    QLabel* mFormat1 = nullptr;
    QLabel* mFormat2 = nullptr;
    ZavComboBox* mOut1 = nullptr;
    ZavComboBox* mOut2 = nullptr;
    ZavComboBox* mTransport = nullptr;
    ZavComboBox* mFourK = nullptr;
};
