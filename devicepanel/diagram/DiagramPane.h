// The live signal-flow picture of the current device above the page stack.
// The main window rebuilds its item set after each device change (InitUi),
// refreshes it on status ticks (update) and asks for repaints (Redraw); it
// paints nothing while its item set is not built. Its items are DiagramItems.
#pragma once

#include <QWidget>

#include <cstdint>

#include "devicepanel/panes/DpMessage.h"
#include "devicepanel/support/DpSupport.h"

class DiagramPane : public QWidget, public DpSupport
{
    Q_OBJECT
public:
    DiagramPane(QWidget* parent, DeviceState* state, VRDDeviceInfo* info, DeviceSettings* settings);
    ~DiagramPane() override;

    virtual void InitUi();
    virtual void ConnectUi();
    virtual void update(int reason);

    // Schedules a repaint; the reason text names the caller for debugging.
    void Redraw(const char* reason);
    bool isBuilt() const { return mBuilt; }
    void setBuilt(bool built) { mBuilt = built; }

signals:
    void BroadcastMessage(DpMessage type, uint64_t value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool mBuilt = false;
};
