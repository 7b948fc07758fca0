// The downstream keyer page: keyer mode, matte colour, pre-multiplied
// foreground, audio source, keyer graphic files and opacity, and the reason
// the keyer cannot work in the current configuration.
#pragma once

#include <QColor>
#include <QMutex>

#include "devicepanel/panes/BasePane.h"

// Declares the keyer page: a BasePane whose overrides build, connect and refresh the widgets, and
// whose slots take the index, state, colour or value a widget reports. The pane keeps the matte
// colour and a status text beside the widget pointers. Its accessors return those pointers as they
// are, without creating anything.
class QAbstractButton;
class QLabel;
class QRadioButton;
class ZavCheckBox;
class ZavComboBox;
class ZavPushButton;
class ZavSlider;

class DsKeyerPane : public BasePane
{
    Q_OBJECT
public:
    DsKeyerPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
                DeviceSettings* settings);

    void InitUi() override;
    void ConnectUi() override;
    void update(int reason) override;

    // The status text of the current configuration (empty when fine).
    QString KeyerStatus() const;
    void SetMatteColor(const QColor& color);
    void SelectGraphicFile(int n);

    ZavComboBox* modePopup() const { return mModePopup; }
    ZavComboBox* graphicPopup() const { return mGraphicPopup; }
    ZavCheckBox* premultipliedBox() const { return mPremultiplied; }
    QRadioButton* frameBufferAudio() const { return mFrameBufferAudio; }
    QRadioButton* audioInAudio() const { return mAudioInAudio; }
    ZavSlider* opacitySlider() const { return mOpacity; }
    ZavPushButton* colorButton() const { return mColorButton; }
    QLabel* statusLabel() const { return mStatus; }
    QLabel* graphicLabel() const { return mGraphicLabel; }
    QLabel* opacityLabel() const { return mOpacityLabel; }
    // Returns a reference to the member, so it follows later colour changes and is valid only
    // while the pane lives; copy it to keep an old colour.
    const QColor& matteColor() const { return mMatteColor; }

public slots:
    void DSKModePopup(int index);
    void DSKGraphicFilePopup(int index);
    void DSKFGShapedButton(int state);
    void DSKMatteColor();
    void ColorChanged(const QColor& color);
    void DSKAudioSelectRadioButton(bool checked);
    void DSKOpacitySlider(int value);

private:
    void FillModePopup();
    void FillGraphicFilePopup();
    void ClearGraphicFiles();
    void WriteGraphicFiles();

    // A default-constructed QMutex is not recursive: code that already holds it must not call
    // anything that locks it again on the same thread.
    QMutex uiLock;
    QColor mMatteColor;
    QString mLastStatus;
    bool mStatusShown = false;
    // The widget pointers start as null, so their accessors return null until the widgets have
    // been created.
    ZavComboBox* mModePopup = nullptr;
    ZavComboBox* mGraphicPopup = nullptr;
    ZavCheckBox* mPremultiplied = nullptr;
    QRadioButton* mFrameBufferAudio = nullptr;
    QRadioButton* mAudioInAudio = nullptr;
    ZavSlider* mOpacity = nullptr;
    ZavPushButton* mColorButton = nullptr;
    QLabel* mStatus = nullptr;
    QLabel* mGraphicLabel = nullptr;
    QLabel* mOpacityLabel = nullptr;
};
