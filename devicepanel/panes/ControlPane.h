// The control page: what the device shows when no application drives it
// (default output and, in test-pattern mode, which pattern or custom image),
// the reference the outputs lock to during playback, the output timing
// offsets, and a hidden task-mode menu on the heading (Ctrl+Shift+click).
#pragma once

#include <QMutex>
#include <QPoint>

#include "devicepanel/panes/BasePane.h"

class QAction;
class QGroupBox;
class QLabel;
class QMouseEvent;
class QRadioButton;
class ZavComboBox;
class ZavMenu;
class ZavSpinBox;

class ControlPane : public BasePane
{
    Q_OBJECT
public:
    // Values of the test-pattern popup's items beyond the generated 0-15.
    static constexpr int kLoadFile = 16;
    static constexpr int kFirstCustom = 17;
    static constexpr int kClearFiles = -1;
    static constexpr int kMaxCustomFiles = 8;
    // Task-mode menu entry that clears the device's streaming claim.
    static constexpr int kClearStreamingApp = 1100;

    ControlPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
                DeviceSettings* settings);

    void InitUi() override;
    void ConnectUi() override;
    void update(int reason) override;
    void message(DpMessage type, uint64_t value) override;

    void ApplyDefaultOutput(int value);
    void FillTestPatternPopup();

    QLabel* heading() const { return mHeading; }
    ZavComboBox* defaultOutputPopup() const { return mDefaultOutput; }
    ZavComboBox* testPatternPopup() const { return mTestPattern; }
    QGroupBox* timingGroup() const { return mTimingGroup; }
    QRadioButton* freeRunButton() const { return mFreeRun; }
    QRadioButton* refInButton() const { return mRefIn; }
    QRadioButton* videoInButton() const { return mVideoIn; }
    ZavSpinBox* hTimingBox() const { return mHTiming; }
    ZavSpinBox* vTimingBox() const { return mVTiming; }
    QLabel* referenceFormatLabel() const { return mRefFormat; }
    QLabel* inputFormatLabel() const { return mInputFormat; }

public slots:
    void DefaultOutputPopup(int index);
    void TestPatternPopup(int index);
    void ReferenceSourceSelect(bool checked);
    void HTimingSelect(int value);
    void VTimingSelect(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Runs the task-mode menu and answers the chosen entry (null when
    // dismissed); replaced by tests, which cannot click a popup menu.
    virtual QAction* RunTaskMenu(ZavMenu& menu, const QPoint& globalPos);

private:
    // Reads the custom image list from the program's settings.
    void LoadTestPatternFiles();
    void ClearTestPatternFiles();
    void WriteTestPatternFiles();
    // Asks for an image and lists it; the value of its item, 0 when cancelled.
    int AddCustomImage();
    // Writes the choice and puts it on the output.
    void ChooseTestPattern(int value);

    QMutex uiLock;
    QLabel* mHeading = nullptr;
    ZavComboBox* mDefaultOutput = nullptr;
    ZavComboBox* mTestPattern = nullptr;
    QGroupBox* mTimingGroup = nullptr;
    QRadioButton* mFreeRun = nullptr;
    QRadioButton* mRefIn = nullptr;
    QRadioButton* mVideoIn = nullptr;
    ZavSpinBox* mHTiming = nullptr;
    ZavSpinBox* mVTiming = nullptr;
    QLabel* mRefFormat = nullptr;
    QLabel* mInputFormat = nullptr;
};
