// A SpinBox that only takes wheel steps while the pointer is over it, so that
// scrolling a panel past it neither changes its value nor stops the scroll.
#pragma once

#include <QSpinBox>

class ZavSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit ZavSpinBox(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
