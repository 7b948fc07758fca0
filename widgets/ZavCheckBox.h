// A check box that never takes keyboard focus, so it shows no focus frame.
#pragma once

#include <QCheckBox>

class ZavCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit ZavCheckBox(const QString &text, QWidget *parent = nullptr);
    explicit ZavCheckBox(QWidget *parent = nullptr);
};
