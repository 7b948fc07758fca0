// The graph of the user colour tables, shown in the diagram's place while the
// LUT pane is current. It shares the window's device objects like a pane and
// is driven by the main window with the same four operations.
#pragma once

#include <QWidget>

#include <cstdint>

#include "devicepanel/panes/DpMessage.h"
#include "devicepanel/support/DpSupport.h"

class LutGraphPane : public QWidget, public DpSupport
{
    Q_OBJECT
public:
    LutGraphPane(QWidget* parent, DeviceState* state, VRDDeviceInfo* info, DeviceSettings* settings);
    ~LutGraphPane() override;

    virtual void InitUi();
    virtual void ConnectUi();
    virtual void update(int reason);
    virtual void message(DpMessage type, uint64_t value);

    // Takes the caller's reason text and does nothing: the graph repaints
    // itself when its tables change.
    void Redraw(const char* reason);
};
