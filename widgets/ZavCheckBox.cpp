// The widget set's check box: a plain check box without keyboard focus.
#include "widgets/ZavCheckBox.h"

ZavCheckBox::ZavCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    setFocusPolicy(Qt::NoFocus);
}

ZavCheckBox::ZavCheckBox(QWidget *parent)
    : QCheckBox(parent)
{
    setFocusPolicy(Qt::NoFocus);
}
