// Page "Video Setup": the analog black level (7.5 or 0 IRE, input and output
// together), progressive formats as "p" or "psf", and VANC lines in the
// frame buffer. A try-only mutex keeps the pane's own button updates from
// being written back as choices.
#pragma once

#include <QMutex>

#include "devicepanel/panes/BasePane.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;
class ZavCheckBox;

class VideoSetupPane : public BasePane
{
    Q_OBJECT
public:
    VideoSetupPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
                   DeviceSettings* settings);
    ~VideoSetupPane() override;

    void InitUi() override;
    void ConnectUi() override;
    void update(int reason) override { UpdateStatus(reason); }
    void UpdateStatus(int reason);

    QRadioButton* ire75Button() const { return mIre75; }
    QRadioButton* ire0Button() const { return mIre0; }
    QRadioButton* psfButton() const { return mPsf; }
    QRadioButton* pButton() const { return mP; }
    ZavCheckBox* vancBox() const { return mVanc; }
    QLabel* blackLevelLabel() const { return mBlackLabel; }
    QGroupBox* applicationGroup() const { return mAppGroup; }
    // Taken while the pane sets its own buttons (tests hold it to stand in
    // for an update in progress).
    QMutex& updateLock() { return mLock; }

public slots:
    void AnalogBlackLevelSelect(bool on);
    void UseProgressive(int id);
    void EnableVANCButton(int state);

private:
    void SetupUi();
    void RetranslateUi();

    QMutex mLock;
    QLabel* mTitle = nullptr;
    QGroupBox* mGroup = nullptr;
    QGroupBox* mAppGroup = nullptr;
    QLabel* mBlackLabel = nullptr;
    QLabel* mProgressiveLabel = nullptr;
    QRadioButton* mIre75 = nullptr;
    QRadioButton* mIre0 = nullptr;
    QRadioButton* mPsf = nullptr;
    QRadioButton* mP = nullptr;
    QButtonGroup* mFormatGroup = nullptr;
    ZavCheckBox* mVanc = nullptr;
};
