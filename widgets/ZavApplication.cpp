// Builds the application object: style first, then its palette, then the sheet,
// so that every widget created afterwards is polished with the final look.
#include "widgets/ZavApplication.h"

#include "widgets/ZavStyle.h"

#include <cstdlib>

namespace {

// Qt sets the time zone again for every conversion to local time, and with
// TZ unset the C library then looks at /etc/localtime each time (a file
// status call): the style sheet's images alone are looked up, by the time
// of their resource file, thousands of times while a window is first
// built. Naming that same file in TZ lets the library read it once. Set
// before the application object exists (this passes argc on), so every
// conversion sees it.
int &NameTheLocalTimeZone(int &argc)
{
    if (!std::getenv("TZ"))
        setenv("TZ", ":/etc/localtime", 0);
    return argc;
}

// No window of ours draws with OpenGL, yet a top-level widget is by default
// made able to host OpenGL children, and the first one shown then loads the
// OpenGL driver (with a software renderer: its compiler library, a large
// part of a program's start). Plain raster windows load none of it. Set
// before the application object exists, as Qt asks.
int &DrawWindowsWithoutOpenGL(int &argc)
{
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    return argc;
}

} // namespace

ZavApplication::ZavApplication(int &argc, char **argv, int kind)
    : QApplication(DrawWindowsWithoutOpenGL(NameTheLocalTimeZone(argc)), argv)
{
    auto *style = new ZavStyle(kind);  // Qt owns the style from here on
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    QApplication::setStyleSheet(style->styleSheet());
}

ZavApplication::~ZavApplication() = default;
