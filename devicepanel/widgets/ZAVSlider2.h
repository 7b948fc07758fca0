// A slider that jumps straight to the pointer on a click instead of stepping
// by a page.
#pragma once

#include "devicepanel/widgets/ZavSlider.h"

class ZAVSlider2 : public ZavSlider
{
    Q_OBJECT
public:
    explicit ZAVSlider2(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};
