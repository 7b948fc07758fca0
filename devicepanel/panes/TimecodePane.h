// Page "Timecode": where the input time code is read from, the incoming time
// code shown live (blue while running, red when frozen, grey dashes without
// a source) with its user bits, and the output's time-code rate, offset and
// burn-in mode.
#pragma once

#include <QMutex>

#include "devicepanel/panes/BasePane.h"
#include "devicepanel/panes/TimecodeWords.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class ZavCheckBox;
class ZavComboBox;

class TimecodePane : public BasePane
{
    Q_OBJECT
public:
    TimecodePane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
                 DeviceSettings* settings);
    ~TimecodePane() override;

    void InitUi() override;
    void ConnectUi() override;
    void update(int reason) override { UpdateStatus(reason); }
    void UpdateStatus(int reason);

    ZavComboBox* sourceList() const { return mSource; }
    ZavComboBox* rateList() const { return mRate; }
    ZavComboBox* burnInList() const { return mBurnIn; }
    ZavCheckBox* userBitsBox() const { return mUserBits; }
    ZavCheckBox* useQtBox() const { return mUseQt; }
    QLineEdit* offsetField() const { return mOffset; }
    QLabel* timecodeLabel() const { return mTimecode; }
    QLabel* userBitsLabel() const { return mUserBitsText; }
    QGroupBox* inputGroup() const { return mInputGroup; }

public slots:
    void InTimecodeSourcePopup(int index);
    void InTCUserBitsCheckBox(int state);
    void OutTCRateTypePopup(int index);
    void OutTCBurnInModePopup(int index);
    void OutUseQTCheckBox(int state);
    void OutTCOffsetText();

private:
    void SetupUi();
    void RetranslateUi();
    void FillBurnInList();
    void ShowStoredOffset();

    QMutex mLock;
    TimecodeWords mLast;
    QLabel* mTitle = nullptr;
    QGroupBox* mInputGroup = nullptr;
    QGroupBox* mOutputGroup = nullptr;
    ZavComboBox* mSource = nullptr;
    QLabel* mTimecode = nullptr;
    ZavCheckBox* mUserBits = nullptr;
    QLabel* mUserBitsText = nullptr;
    ZavCheckBox* mUseQt = nullptr;
    QLabel* mBurnInLabel = nullptr;
    ZavComboBox* mBurnIn = nullptr;
    QLabel* mOffsetLabel = nullptr;
    QLineEdit* mOffset = nullptr;
    ZavComboBox* mRate = nullptr;
};
