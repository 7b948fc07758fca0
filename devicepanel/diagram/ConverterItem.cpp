// Overlay pictures per (mode, side) and the base icon that follows the mode.
#include "devicepanel/diagram/ConverterItem.h"

#include <QDebug>
#include <QPainter>

namespace {
// Picture stems per mode; modes 8 and up use one picture for both sides.
const char* const kStems[16] = {"crossup", "down", "up", "crossdown", "letterbox", "hcrop", "pillarbox", "vcrop",
                                "deinterlace", "quad1", "quad2", "quad3", "quad4", "4kqtr", "pulldown_out",
                                "4k_half_rate"};
} // namespace

QString ConverterItem::OverlayName(int index)
{
    if (index < 0 || index >= kOverlays)
        return QString();
    // The index packs 2 x mode + side, so halving gives the mode and the low bit the side: 3 gives
    // "down_out", while 17 gives mode 8 and plain "deinterlace".
    const int m = index / 2;
    if (m >= Deinterlace)
        return QStringLiteral(":/media/%1.png").arg(QLatin1String(kStems[m]));
    return QStringLiteral(":/media/%1_%2.png").arg(QLatin1String(kStems[m]), QLatin1String(index % 2 ? "out" : "in"));
}

ConverterItem::ConverterItem(QWidget* parent) : DiagramItem(parent)
{
    bool failed = false;
    // The load stands left of || so that it runs even after an earlier failure.
    for (int i = 0; i < kOverlays; ++i)
        failed = !overlays[i].load(OverlayName(i)) || failed;
    if (failed)
        qDebug() << "Failed to load icon";
}

int ConverterItem::GetState() const
{
    // The inherited state field is ignored: the mode alone picks the base icon, slot 1 for Down, 2
    // for Up and 0 for the rest.
    return mode == Down ? 1 : mode == Up ? 2 : 0;
}

void ConverterItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QIcon* base = icons[GetState()];
    if (!base)
        return;
    painter.drawPixmap(0, 0, CurrentPixmap());
    const int index = 2 * mode + side;
    // A mode or side outside the table leaves the base icon without an overlay.
    if (index < 0 || index >= kOverlays)
        return;
    // Going through QIcon gives the overlay the same selected look as the pressed base icon.
    const QPixmap overlay = QIcon(overlays[index]).pixmap(iconSize, QIcon::Mode(iconMode), QIcon::Off);
    painter.drawPixmap(QPointF(10.0, 8.0), overlay);
}
