// Lazily created application object of the viewer widget tests.
#include "ViewerWidgetsTestApp.h"

#include "widgets/ZavApplication.h"
#include "widgets/ZavStyle.h"

#include <QApplication>
#include <QWidget>

namespace {

int g_argc = 1;
char g_name[] = "ingestdesk_viewer_tests";
char *g_argv[] = {g_name, nullptr};
// Kept reachable for the program's life; Qt tears it down at exit.
QApplication *g_app = nullptr;

}  // namespace

namespace ViewerWidgetsTest {

void ensureApp()
{
    if (!QApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        g_app = new ZavApplication(g_argc, g_argv, ZavStyle::Slate);
    }
    ZavStyle::initResources();
}

QImage grab(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace ViewerWidgetsTest

// Qt's offscreen platform plug-in and fontconfig keep a few small objects
// until exit on purpose; they are not leaks of ours. Weak, so that another
// definition in this program takes precedence without a clash.
extern "C" __attribute__((weak)) const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}
