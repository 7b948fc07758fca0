// The "Info" pane: a read-only text of what the selected device is and runs
// (hardware identity with serial number and breakout hardware, the loaded
// FPGA design, driver and SDK versions). Rebuilt every eighth update and
// redrawn only when a text changed, so scrolling and selecting survive.
#pragma once

#include <QList>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextCursor>

#include "devicepanel/panes/BasePane.h"

class QLabel;
class QTextEdit;

class InfoPane : public BasePane
{
    Q_OBJECT
public:
    enum LineKind
    {
        kValue = 0,
        kWarning = 1,
        kHeading = 2
    };

    InfoPane(QWidget* parent, int paneIndex, DeviceState* state, VRDDeviceInfo* info, DeviceSettings* settings);

    void InitUi() override;
    void update(int reason) override;
    // The forced form rebuilds at once and restarts the count of eight.
    void update(bool force);

    void BuildInfoLines();
    QString HardwareIdText(bool& warning);
    QString BitfileInfoText(bool& warning);
    QString DriverVersionText(bool& warning);
    void RenderInfoLines();
    void SetTexts();
    void BuildLayout();

    static QString BreakoutText(int audioInputSystemType);
    static QString BitfileTypeName(uint32_t type);

    // Inspection for the tests.
    const QStringList& displayedTexts() const { return mTexts; }
    const QList<int>& displayedKinds() const { return mKinds; }
    QTextEdit* view() const { return mView; }
    int renderCount() const { return mRenders; }

private:
    QTextCharFormat mDefaultFormat;
    QTextCharFormat mWarningFormat;
    QTextCharFormat mHeadingFormat;
    QLabel* mTitle = nullptr;
    QTextEdit* mView = nullptr;
    QTextCursor mCursor;
    QStringList mTexts;
    QList<int> mKinds;
    QStringList mNewTexts;
    QList<int> mNewKinds;
    int mCounter = 0;
    int mRenders = 0;
};
