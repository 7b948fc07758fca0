// The search field keeps its text clear of the magnifier image.
#include "widgets/ZavSearchEdit.h"

namespace {
constexpr int kMagnifierRoom = 20;
}

ZavSearchEdit::ZavSearchEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("Search"));
    QMargins margins = textMargins();
    margins.setLeft(margins.left() + kMagnifierRoom);
    setTextMargins(margins);
}
