// One row of a pane: a right-aligned label of fixed width and its control,
// which takes the rest of the row.
#pragma once

#include <QHBoxLayout>

class QLabel;

class ZavLabelAndControlLayout : public QHBoxLayout
{
    Q_OBJECT
public:
    ZavLabelAndControlLayout(QLabel* label, QWidget* control, int labelWidth);
};
