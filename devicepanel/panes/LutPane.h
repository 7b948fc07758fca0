// Page "LUT": the colour look-up table the device applies to RGB frame
// buffers: automatic, three fixed tables, gain/offset per colour (linear or
// film curve) or a table read from one of the user's remembered LUT files.
// Every change reloads the device's tables and is announced with message 19
// so that the LUT graph redraws.
#pragma once

#include <QStringList>

#include "devicepanel/panes/BasePane.h"

class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QSpinBox;
class ZavComboBox;
class ZavPushButton;
class ZavSlider;

class LutPane : public BasePane
{
    Q_OBJECT
public:
    LutPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
            DeviceSettings* settings);
    ~LutPane() override;

    void InitUi() override;
    void ConnectUi() override;
    void update(int reason) override { UpdateStatus(reason); }
    void UpdateStatus(int full);

    // Colour rows: 0 red, 1 green, 2 blue.
    ZavSlider* gainSlider(int colour) const { return mGainSlider[colour]; }
    QDoubleSpinBox* gainSpinBox(int colour) const { return mGainSpin[colour]; }
    ZavSlider* offsetSlider(int colour) const { return mOffsetSlider[colour]; }
    QSpinBox* offsetSpinBox(int colour) const { return mOffsetSpin[colour]; }
    ZavComboBox* typeList() const { return mType; }
    ZavComboBox* fileList() const { return mFiles; }
    ZavPushButton* resetButton() const { return mReset; }
    ZavPushButton* addButton() const { return mAdd; }
    ZavPushButton* removeButton() const { return mRemove; }
    QLabel* notRgbLabel() const { return mNotRgb; }
    const QStringList& lutFiles() const { return mLutFiles; }
    // The beep of an empty list's "Clear Files" or "-" (tests count them).
    int beepCount() const { return mBeeps; }

public slots:
    void LutSelectPopup(int index);
    void LutResetButton();
    void RGainSlider(int value);
    void GGainSlider(int value);
    void BGainSlider(int value);
    void RGainSpinBox(double value);
    void GGainSpinBox(double value);
    void BGainSpinBox(double value);
    void ROffsetSlider(int value);
    void GOffsetSlider(int value);
    void BOffsetSlider(int value);
    void ROffsetSpinBox(int value);
    void GOffsetSpinBox(int value);
    void BOffsetSpinBox(int value);
    void LutFileSelectPopup(int index);
    void LutFileAddButton();
    void LutFileRemoveButton();

private:
    void SetupUi();
    void RetranslateUi();
    void SelectLutType(int type);
    void GainSliderChanged(int colour, int value);
    void GainSpinChanged(int colour, double value);
    void OffsetSliderChanged(int colour, int value);
    void OffsetSpinChanged(int colour, int value);
    void StoreGain(int colour, double gain);
    void StoreOffset(int colour, int offset);
    void MarkGain(int colour, bool atDefault);
    void MarkOffset(int colour, bool atDefault);
    void DownloadAndAnnounce();
    void ScheduleDownload();
    void Announce();
    void EnableControls(int type);
    void RebuildFileList();
    void StoreFileList();
    void SelectFile(int index);
    void Beep();

    QStringList mLutFiles;
    int mBeeps = 0;
    bool mDownloadPending = false;
    QLabel* mTitle = nullptr;
    QGroupBox* mGroup = nullptr;
    QLabel* mTypeLabel = nullptr;
    QLabel* mFilesLabel = nullptr;
    QLabel* mNotRgb = nullptr;
    ZavComboBox* mType = nullptr;
    ZavComboBox* mFiles = nullptr;
    ZavPushButton* mReset = nullptr;
    ZavPushButton* mAdd = nullptr;
    ZavPushButton* mRemove = nullptr;
    QLabel* mRowLabel[6] = {};
    ZavSlider* mGainSlider[3] = {};
    ZavSlider* mOffsetSlider[3] = {};
    QDoubleSpinBox* mGainSpin[3] = {};
    QSpinBox* mOffsetSpin[3] = {};
};
