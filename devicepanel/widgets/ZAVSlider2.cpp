// Sets the value under the pointer on every button press and release; the
// event then goes on to the slider as usual.
#include "devicepanel/widgets/ZAVSlider2.h"

#include <QMouseEvent>
#include <QStyle>

#include <cmath>

ZAVSlider2::ZAVSlider2(QWidget* parent) : ZavSlider(parent)
{
    setFocusPolicy(Qt::NoFocus);
    installEventFilter(this);
}

bool ZAVSlider2::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool horizontal = orientation() == Qt::Horizontal;
        const int span = (horizontal ? width() : height()) - 1;
        const double position = horizontal ? mouse->localPos().x() : mouse->localPos().y();
        const int rounded = int(std::round(position));
        setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), rounded, span + 1, false));
    }
    return ZavSlider::eventFilter(object, event);
}
