// Builds the row; the object names let the style sheets find both parts.
#include "devicepanel/widgets/ZavLabelAndControlLayout.h"

#include <QLabel>

ZavLabelAndControlLayout::ZavLabelAndControlLayout(QLabel* label, QWidget* control, int labelWidth)
{
    setSpacing(5);
    label->setObjectName(QStringLiteral("combinedLabel"));
    label->setMinimumWidth(labelWidth);
    label->setMaximumWidth(labelWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addWidget(label, 0, Qt::AlignVCenter);
    control->setObjectName(QStringLiteral("combinedControl"));
    addWidget(control, 1);
}
