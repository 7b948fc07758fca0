// The diagram pane's life: built flag, repaint requests and painting.
#include "devicepanel/diagram/DiagramPane.h"

#include <QPaintEvent>

DiagramPane::DiagramPane(QWidget* parent, DeviceState* state, VRDDeviceInfo* info, DeviceSettings* settings)
    : QWidget(parent)
{
    setShared(state, info, settings);
}

DiagramPane::~DiagramPane() = default;

void DiagramPane::InitUi()
{
    mBuilt = true;
}

void DiagramPane::ConnectUi()
{
}

void DiagramPane::update(int)
{
}

void DiagramPane::Redraw(const char*)
{
    QWidget::update();
}

void DiagramPane::paintEvent(QPaintEvent* event)
{
    if (!mBuilt)
        return;
    QWidget::paintEvent(event);
}
