// Placement of windows on the desktop and the coloured separator line of the
// preferences dialog; a null widget is ignored.
#pragma once

#include <QColor>
#include <QRect>

class QFrame;
class QLineEdit;
class QWidget;

// Moves the widget so it is centred on the rectangle's centre.
void centerWidgetInRect(const QRect &rect, QWidget *widget);
// Centres the widget in the rectangle when its frame is not inside it.
void keepWidgetInsideRect(const QRect &rect, QWidget *widget);
void centerWidgetOnDesktop(QWidget *widget);
void keepWidgetOnDesktop(QWidget *widget);
// A one-pixel line of the colour, horizontal for orientation 1, else vertical.
void applyColorStyleSheet(QFrame *frame, const QColor &colour, int orientation);
// The counter rule applied to a field's text, written back to the field.
void bumpCounterText(QLineEdit *edit);
