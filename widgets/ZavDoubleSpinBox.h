// A DoubleSpinBox that only takes wheel steps while the pointer is over it, so that
// scrolling a panel past it neither changes its value nor stops the scroll.
#pragma once

#include <QDoubleSpinBox>

class ZavDoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit ZavDoubleSpinBox(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
