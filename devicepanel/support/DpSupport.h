// The mix-in that gives the main window, every pane and the diagram the same
// view of the current device: pointers to the window's one snapshot, device
// record and settings object (which outlive it), two file lists for the
// panes' own use, and the operations that keep several outputs consistent.
#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>

#include "devicepanel/settings/DeviceSettings.h"
#include "devicepanel/support/CVRDVPID.h"
#include "devicepanel/state/DeviceState.h"
#include "sdk/include/VRDDeviceInfo.h"

class QLabel;
struct DeviceState;

// The input pages' own input-format label (panes/PaneUi), which the member of
// the same name would otherwise hide inside the panes.
void ShowInputFormat(QLabel* label, const DeviceState* state, int index);

// A status text with its item state (0 and 4 blue, 1 green, 2 red, 3 grey)
// and, for outputs, whether the signal cannot be used as chosen.
struct DpStatusText
{
    QString text;
    int state = 0;
    bool warn = false;
};

class DpSupport
{
public:
    DpSupport() = default;
    virtual ~DpSupport();

    virtual const VRDDeviceInfo* deviceInfo() const { return mDeviceInfo; }
    virtual const DeviceSettings* settings() const { return mSettings; }
    virtual DeviceSettings* settings() { return mSettings; }
    virtual const DeviceState* state() const { return mState; }
    virtual DeviceState* state() { return mState; }
    virtual const QList<QFileInfo>& testPatternFiles() const { return mTestPatternFiles; }
    virtual QList<QFileInfo>& testPatternFiles() { return mTestPatternFiles; }
    virtual const QList<QFileInfo>& graphicFiles() const { return mGraphicFiles; }
    virtual QList<QFileInfo>& graphicFiles() { return mGraphicFiles; }

    void setShared(DeviceState* state, VRDDeviceInfo* info, DeviceSettings* settings);

    // The product name of a device ID.
    static QString DeviceIdName(int32_t deviceId);

    // Device-dependent relations on the snapshot.
    bool IsSdIsoConversion() const;
    void ShowPrimaryFormat(QLabel* label, bool warn) const;
    void ShowReferenceFormat(QLabel* label) const;
    void ShowInputFormat(QLabel* label, int input) const;
    void ShowInputFormat(QLabel* label, const DeviceState* state, int index) const
    {
        ::ShowInputFormat(label, state, index);
    }
    // Puts the chosen test pattern (or the stored custom image) on output 1
    // when the device shows a test pattern and no application owns it.
    void loadTestPattern();
    void ShowSecondaryFormat(QLabel* label, bool warn) const;
    bool IsConversionSupported(int from, int to) const;
    int BestConvertibleFormat(int format, int target) const;
    // The format SDI input n reports as the snapshot shows it; 0 without an open device.
    int InputVideoFormat(int input) const;
    int PsfToProgressiveOnHdmi(int format) const;
    bool IsReferenceCompatible(int format) const;
    bool IsVpidStandard22(const DeviceState::Vpid& entry);
    bool CanDoSecondaryFormat() const;
    CVRDVPID& vpidDecoder() { return mVpid; }

    // Diagram status texts from the snapshot and the device record.
    QString RefInLabelText() const;
    QString HdmiInLabelText(int input) const;
    QString HdmiInFormatText(int input) const;
    QString HdmiOutLabelText() const;
    QString HdmiOutColorText() const;
    QString AnalogOutTypeText() const;
    QString FrameBufferFormatText() const;
    int TimelapseState() const;
    DpStatusText ReferenceFormatText() const;
    DpStatusText ReferenceSourceText(int source) const;
    DpStatusText TimecodeText() const;
    DpStatusText SdiInFormatText(int input) const;
    QString SdiInTransportText(int input) const;
    DpStatusText SdiOutFormatText(int output) const;
    QString SdiOutTransportText(int output) const;
    DpStatusText HdmiOutFormatText() const;
    DpStatusText AnalogOutFormatText() const;
    DpStatusText KeyerStatusText() const;

    // Selection operations (each commits the settings).
    void SelectHdmiOutput(int selection);
    void SelectSdiOutput1(int selection);
    void SelectSdiOutput2(int selection);
    void SelectSdiInputFormat(int format, int input);

    // User files into the store (message boxes report refusals).
    // The image under "<prefix> Width/Height/Size/Data"; false when refused.
    bool LoadGraphicFile(const QString& keyPrefix, const QString& path);
    // The three "Custom LUT File ... Data" tables; false when the file was
    // refused (a missing or unreadable file stores the identity ramp, a file
    // with a bad line stores nothing).
    bool LoadCustomLutFile(const QString& path);

private:
    int CurrentDeviceId() const;

    QList<QFileInfo> mTestPatternFiles;
    DeviceState* mState = nullptr;
    VRDDeviceInfo* mDeviceInfo = nullptr;
    DeviceSettings* mSettings = nullptr;
    QList<QFileInfo> mGraphicFiles;
    CVRDVPID mVpid;
};
