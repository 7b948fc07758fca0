// The base of every configuration pane: a page of the main window's stack that
// shares the window's snapshot, device record and settings (DpSupport). The
// window calls InitUi after each device change, update on each status tick
// while the pane is shown and message for every broadcast; a pane tells the
// window to re-read the device with Refresh() and other panes about a
// selection with BroadcastMessage.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

#include "devicepanel/panes/DpMessage.h"
#include "devicepanel/support/DpSupport.h"

class BasePane : public QWidget, public DpSupport
{
    Q_OBJECT
public:
    BasePane(QWidget* parent, const QString& title, int paneIndex, DeviceState* state, VRDDeviceInfo* info,
             DeviceSettings* settings);
    ~BasePane() override;

    const QString& title() const { return mTitle; }
    int paneIndex() const { return mPaneIndex; }
    bool isConnected() const { return mConnected; }

    // Prepares the pane for the current device; the base only connects.
    virtual void InitUi();
    // Connects the widgets once; the base only sets the connected flag.
    virtual void ConnectUi();
    // reason: 0 status tick, 1 device changed, 2 pane changed.
    virtual void update(int reason);
    virtual void message(DpMessage type, uint64_t value);

signals:
    void Refresh();
    void BroadcastMessage(DpMessage type, uint64_t value);

protected:
    void setConnected(bool connected) { mConnected = connected; }

private:
    QString mTitle;
    int mPaneIndex;
    bool mConnected = false;
};
