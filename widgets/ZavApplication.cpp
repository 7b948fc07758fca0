// Builds the application object: style first, then its palette, then the sheet,
// so that every widget created afterwards is polished with the final look.
#include "widgets/ZavApplication.h"

#include "widgets/ZavStyle.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cstdlib>
#include <system_error>
#include <thread>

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

// fontconfig reads its whole configuration (the XML files of /etc/fonts and
// the font caches: 8 ms of the main thread here) the first time any text is laid
// out, which in every program is before its first window shows; the empty
// window the programs are measured against draws no text and never pays it.
// Loading it is thread-safe and happens once per process, so a thread of its
// own does it while the application object is being built (which takes
// longer); Qt then finds it loaded. Started after TZ is set: the thread
// reads the environment.
std::thread &fontConfigurationLoader()
{
    static std::thread loader;
    return loader;
}

std::atomic<bool> g_fontConfigurationLoadedAside{false};

int &LoadFontConfigurationAside(int &argc)
{
    std::thread &loader = fontConfigurationLoader();
    if (loader.joinable())
        loader.join();
    try {
        loader = std::thread([] { g_fontConfigurationLoadedAside = FcInit() == FcTrue; });
    } catch (const std::system_error &) {
        // No thread to be had: Qt loads it at the first text, as it would.
    }
    return argc;
}

} // namespace

ZavApplication::ZavApplication(int &argc, char **argv, int kind)
    : QApplication(DrawWindowsWithoutOpenGL(LoadFontConfigurationAside(NameTheLocalTimeZone(argc))), argv)
{
    if (fontConfigurationLoader().joinable())
        fontConfigurationLoader().join();
    auto *style = new ZavStyle(kind);  // Qt owns the style from here on
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    QApplication::setStyleSheet(style->styleSheet());
}

ZavApplication::~ZavApplication() = default;

bool ZavApplication::fontConfigurationLoadedAside()
{
    return g_fontConfigurationLoadedAside;
}
