// The application object the viewer widget tests share (offscreen platform,
// slate style), created on first use so that it coexists with any other
// application set-up of this test program.
#pragma once

#include <QImage>

class QWidget;

namespace ViewerWidgetsTest {

// Makes sure an application object exists and the resources are loaded.
void ensureApp();
// The widget as it draws now.
QImage grab(QWidget *widget);

}  // namespace ViewerWidgetsTest
