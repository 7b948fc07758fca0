// The widget set's DoubleSpinBox: the base behaviour with the shared wheel rule.
#include "widgets/ZavDoubleSpinBox.h"

#include "widgets/ZavWheel.h"

ZavDoubleSpinBox::ZavDoubleSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent)
{
}

void ZavDoubleSpinBox::wheelEvent(QWheelEvent *event)
{
    if (ZavWheel::inside(this, event))
        QDoubleSpinBox::wheelEvent(event);
}
