// Clickable menu label of the capture setup panel.
#include "ingestdesk/bin/capture/UvoMenuLabel.h"

#include <QMouseEvent>

UvoMenuLabel::UvoMenuLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
}

void UvoMenuLabel::mousePressEvent(QMouseEvent *event)
{
    emit menuClicked(event, this);
    event->accept();
}
