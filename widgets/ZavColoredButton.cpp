// The coloured button carries only its flags; the sheet does the colouring.
#include "widgets/ZavColoredButton.h"

ZavColoredButton::ZavColoredButton(const QString &text, QWidget *parent)
    : ZavPushButton(text, parent)
{
}

ZavColoredButton::ZavColoredButton(QWidget *parent)
    : ZavPushButton(parent)
{
}
