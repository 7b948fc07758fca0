// The conversion page: the playback pulldown pattern and offset, what a
// paused interlaced frame shows, and (with colour correction) the YUV-RGB
// colour space and gamma.
#pragma once

#include <QMutex>

#include "devicepanel/panes/BasePane.h"

// Declares the conversion page as a pane whose slots pass user choices to the settings and whose
// update() brings the settings back to the widgets. The widget pointers are null only until the
// constructor has run, and the getters hand them out without giving up ownership, which lies with
// their Qt parents.
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class ZavComboBox;

class ConversionPane : public BasePane
{
    Q_OBJECT
public:
    ConversionPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
                   DeviceSettings* settings);

    void InitUi() override;
    void ConnectUi() override;
    void update(int reason) override;

    ZavComboBox* patternPopup() const { return mPattern; }
    QSpinBox* offsetSpin() const { return mOffset; }
    QRadioButton* fullFrame() const { return mFullFrame; }
    QRadioButton* singleField() const { return mSingleField; }
    ZavComboBox* colorSpacePopup() const { return mColorSpace; }
    ZavComboBox* gammaPopup() const { return mGamma; }
    QGroupBox* yuvRgbGroup() const { return mYuvRgb; }
    QLabel* customLutLabel() const { return mCustomLut; }

public slots:
    void FrameratePulldownModePopup(int index);
    void FrameratePulldownOffsetSpinBox(int value);
    void FullFrameSingleFieldSelect(bool checked);
    void ColorSpacePopup(int index);
    void GammaPopup(int index);

private:
    // Tried but not waited for, and held only by FullFrameSingleFieldSelect() while it writes; a
    // nested call then returns without writing.
    QMutex uiLock;
    ZavComboBox* mPattern = nullptr;
    QSpinBox* mOffset = nullptr;
    QRadioButton* mFullFrame = nullptr;
    QRadioButton* mSingleField = nullptr;
    ZavComboBox* mColorSpace = nullptr;
    ZavComboBox* mGamma = nullptr;
    QGroupBox* mYuvRgb = nullptr;
    QLabel* mCustomLut = nullptr;
};
