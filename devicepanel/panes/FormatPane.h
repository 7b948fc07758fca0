// Page "Format": the primary (frame-buffer) format, the pixel format of
// generated pictures, follow-input, the frame buffer's RGB range and, on
// devices with a format converter, the secondary format and its down-, up-
// and SD-to-SD conversion modes. Every choice goes through DeviceSettings;
// applied formats are announced to the other panes with message 11.
#pragma once

#include "devicepanel/panes/SplitMessagePane.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class ZavCheckBox;
class ZavComboBox;

class FormatPane : public SplitMessagePane
{
    Q_OBJECT
public:
    FormatPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
               DeviceSettings* settings);
    ~FormatPane() override;

    void InitUi() override;
    void ConnectUi() override;
    void UpdateStatus(int reason) override;
    void Message(int type, uint32_t low, uint32_t high) override;

    void ApplyPrimaryFormat(int format);
    void ApplySecondaryFormat(int format);
    void FillPrimaryFormatList();
    void FillSecondaryFormatList(int primary, bool force);

    // Widgets, for the window's tests.
    ZavComboBox* primaryList() const { return mPrimary; }
    ZavComboBox* pixelFormatList() const { return mPixelFormat; }
    ZavCheckBox* followInputBox() const { return mFollowInput; }
    ZavComboBox* rgbRangeList() const { return mRgbRange; }
    ZavComboBox* secondaryList() const { return mSecondary; }
    ZavComboBox* downList() const { return mDown; }
    ZavComboBox* upList() const { return mUp; }
    ZavComboBox* isoList() const { return mIso; }
    QGroupBox* secondaryGroup() const { return mSecondaryGroup; }
    QLabel* messageLabel() const { return mMessage; }

public slots:
    void PrimaryFormatSelect(int index);
    void PixelFormatPopup(int index);
    void FollowInputFormatButton(int state);
    void FrameBufferRGBRange(int index);
    void SecondaryFormatSelect(int index);
    void FormatDownConvertPopup(int index);
    void FormatUpConvertPopup(int index);
    void FormatIsoConvertPopup(int index);

private:
    void SetupUi();
    void RetranslateUi();
    void LoadTestPattern();
    void ShowPixelFormat(int frameBufferFormat);
    bool HasConverter() const;

    QLabel* mTitle = nullptr;
    QGroupBox* mPrimaryGroup = nullptr;
    QGroupBox* mSecondaryGroup = nullptr;
    QLabel* mMessage = nullptr;
    QLabel* mPrimaryLabel = nullptr;
    QLabel* mPixelLabel = nullptr;
    QLabel* mRangeLabel = nullptr;
    QLabel* mSecondaryLabel = nullptr;
    QLabel* mDownLabel = nullptr;
    QLabel* mUpLabel = nullptr;
    QLabel* mIsoLabel = nullptr;
    ZavComboBox* mPrimary = nullptr;
    ZavComboBox* mPixelFormat = nullptr;
    ZavCheckBox* mFollowInput = nullptr;
    ZavComboBox* mRgbRange = nullptr;
    ZavComboBox* mSecondary = nullptr;
    ZavComboBox* mDown = nullptr;
    ZavComboBox* mUp = nullptr;
    ZavComboBox* mIso = nullptr;
};
