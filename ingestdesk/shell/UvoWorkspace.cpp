// Reading and writing the workspace file. The file is replaced in one step
// (written beside it, then renamed over it), so a crash or a full disk while
// saving leaves the previous workspace instead of a cut-off one; anything
// that does not parse is reported to the debug output and the window falls
// back to its default size.
#include "ingestdesk/shell/UvoWorkspace.h"

#include "ingestdesk/bin/capture/WidgetPlacement.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/json/Json.h"
#include "ingestdesk/shell/UvoMainWindow.h"
#include "ingestdesk/shell/UvoPreferencesLink.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>

namespace {

constexpr int kDefaultWidth = 1065;
constexpr int kDefaultHeight = 833;

// A member read as an integer, or the fallback when it is absent.
int member(const QVariantMap &map, const char *key, int fallback)
{
    const auto it = map.constFind(QLatin1String(key));
    return it == map.constEnd() ? fallback : it.value().toInt();
}

QRect availableDesktop()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

bool loadWorkspace(UvoMainWindow *window, const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    QString error;
    const QVariant root = Json::parse(file.readAll(), &error);
    if (root.isNull()) {
        qDebug().noquote() << QStringLiteral("Failed to parse workspace file: ") + error;
        return false;
    }
    const QVariantMap revision = root.toMap().value(gAppStrings["workspace_file_rev_num"]).toMap();
    restoreWorkspace(window, revision.value(QStringLiteral("workspace")).toMap());
    keepWidgetOnDesktop(window);
    return true;
}

void restoreWorkspace(UvoMainWindow *window, const QVariantMap &workspace)
{
    const int x = member(workspace, "x", -1);
    const int y = member(workspace, "y", -1);
    const int w = member(workspace, "w", -1);
    const int h = member(workspace, "h", -1);
    const int mode = member(workspace, "viewer_mode", 0);
    const bool prefsVisible = member(workspace, "prefs_visible", 0) == 1;
    window->setBinWidth(member(workspace, "bin_width", window->binWidth()));
    window->setViewerWidth(member(workspace, "viewer_width", window->viewerWidth()));
    // "logger_visible" and "dp_launcher_visible" are read by older builds only.

    if (w >= 1 && h >= 1)
        window->resize(w, h);
    else
        window->resize(kDefaultWidth, kDefaultHeight);
    if (x >= 0 && y >= 0)
        window->move(x, y);
    else
        centerWidgetOnDesktop(window);
    keepWidgetInsideRect(availableDesktop(), window);

    if (prefsVisible)
        UvoPreferencesLink::show(window);
    window->setViewerMode(qBound(0, mode, 2));
}

QVariantMap workspaceMap(UvoMainWindow *window)
{
    QVariantMap map;
    map.insert(QStringLiteral("x"), window->x());
    map.insert(QStringLiteral("y"), window->y());
    map.insert(QStringLiteral("w"), window->width());
    map.insert(QStringLiteral("h"), window->height());
    if (window->viewer())
        map.insert(QStringLiteral("viewer_mode"), window->viewerModeForWorkspace());
    map.insert(QStringLiteral("logger_visible"), 0);
    map.insert(QStringLiteral("prefs_visible"), UvoPreferencesLink::isVisible() ? 1 : 0);
    const QList<int> sizes = window->splitter() ? window->splitter()->sizes() : QList<int>();
    if (sizes.size() >= 2) {
        map.insert(QStringLiteral("bin_width"), sizes[0]);
        map.insert(QStringLiteral("viewer_width"), sizes[1]);
    }
    return map;
}

bool saveWorkspace(UvoMainWindow *window, const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QVariantMap inner;
    inner.insert(QStringLiteral("workspace"), workspaceMap(window));
    QVariantMap root;
    root.insert(gAppStrings["workspace_file_rev_num"], inner);
    const QByteArray text = Json::serialize(root);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit() && !text.isEmpty();
}
