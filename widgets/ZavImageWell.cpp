// The image well: label handling first, then the well's own signals.
#include "widgets/ZavImageWell.h"

#include <QMouseEvent>

ZavImageWell::ZavImageWell(QWidget *parent)
    : QLabel(parent)
{
    setContentsMargins(2, 2, 2, 2);
}

void ZavImageWell::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (event->button() != Qt::NoButton)
        emit pressed();
}

void ZavImageWell::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::NoButton) {
        emit released();
        emit clicked();
    }
}

void ZavImageWell::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click is a press as well, so the press signal comes first.
    mousePressEvent(event);
    emit doubleClicked();
}
