// Window placement and separator lines shared by the main window, the
// workspace restore and the preferences dialog.
#include "ingestdesk/bin/capture/WidgetPlacement.h"

#include "ingestdesk/capture/CaptureNaming.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

// Placement comes down to one centring routine: the desktop variants hand the primary screen's
// full geometry to the rectangle variants, and the keep-inside check calls the centring only when
// the widget's frame sticks out. The remaining functions dress a frame as a separator line and
// write a bumped counter back to a field.
void centerWidgetInRect(const QRect &rect, QWidget *widget)
{
    if (!widget)
        return;
    // QRect's right edge is left + width - 1, so a 1920-wide rectangle at 0 gives (0 + 1919) / 2 =
    // 959, and a 400-wide widget lands at x = 759.
    const int cx = (rect.left() + rect.right()) / 2;
    const int cy = (rect.top() + rect.bottom()) / 2;
    widget->move(cx - widget->width() / 2, cy - widget->height() / 2);
}

void keepWidgetInsideRect(const QRect &rect, QWidget *widget)
{
    if (!widget)
        return;
    if (!rect.contains(widget->frameGeometry()))
        centerWidgetInRect(rect, widget);
}

namespace {

QRect desktopGeometry()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

}  // namespace

void centerWidgetOnDesktop(QWidget *widget)
{
    centerWidgetInRect(desktopGeometry(), widget);
}

void keepWidgetOnDesktop(QWidget *widget)
{
    keepWidgetInsideRect(desktopGeometry(), widget);
}

void applyColorStyleSheet(QFrame *frame, const QColor &colour, int orientation)
{
    if (!frame)
        return;
    frame->setFrameShape(orientation == 1 ? QFrame::HLine : QFrame::VLine);
    frame->setStyleSheet(QStringLiteral("color: rgba(%1,%2,%3,%4);")
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue())
                             .arg(colour.alpha()));
    frame->setLineWidth(1);
}

void bumpCounterText(QLineEdit *edit)
{
    // The inner call passes a QString, so it picks the text overload and does not recurse.
    if (edit)
        edit->setText(bumpCounterText(edit->text()));
}
