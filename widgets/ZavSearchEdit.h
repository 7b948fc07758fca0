// The search field: a line edit with a "Search" placeholder and room at the
// left for the magnifier image that the sheet draws.
#pragma once

#include <QLineEdit>

class ZavSearchEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ZavSearchEdit(QWidget *parent = nullptr);
};
