// The widget set's SpinBox: the base behaviour with the shared wheel rule.
#include "widgets/ZavSpinBox.h"

#include "widgets/ZavWheel.h"

ZavSpinBox::ZavSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
}

void ZavSpinBox::wheelEvent(QWheelEvent *event)
{
    if (ZavWheel::inside(this, event))
        QSpinBox::wheelEvent(event);
}
