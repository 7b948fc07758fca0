// The workspace file: what is written (checked with Python's json module),
// what a read restores (a table of member cases), the round trip through a
// closed and re-opened window, and files that are missing, truncated,
// garbage or randomly damaged (a clear message, defaults, never a crash).
#include "ShellTestApp.h"

#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/json/Json.h"
#include "ingestdesk/shell/UvoMainWindow.h"
#include "ingestdesk/shell/UvoWorkspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSplitter>

#include <memory>
#include <random>

using namespace ShellTest;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The centre a centred window has on the offscreen desktop.
QPoint desktopCentre()
{
    return QGuiApplication::primaryScreen()->geometry().center();
}

// Debug messages of the code under test, collected instead of printed.
QStringList &debugMessages()
{
    static QStringList messages;
    return messages;
}

void collectMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    debugMessages() << text;
}

} // namespace

TEST_F(ShellFixture, WorkspacePathIsTheStorageFolderNameAndExtension)
{
    const QString path = UvoMainWindow::workspacePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Zav/Stavel/lastworkspace.zavw"))) << path.toStdString();
    EXPECT_TRUE(path.startsWith(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")))) << path.toStdString();
}

// Closing writes the file; Python reads it as the format says; a new
// window comes back with the same size, place and split.
TEST_F(ShellFixture, WorkspaceRoundTripsThroughClose)
{
    QSize size;
    QPoint place;
    {
        auto w = std::make_unique<UvoMainWindow>(nullptr);
        w->show();
        w->resize(700, 500);
        w->move(40, 30);
        w->splitter()->setSizes({260, 600});
        // The viewer may hold the window to a larger minimum.
        size = w->size();
        place = w->pos();
        w->close();
    }
    const QString path = UvoMainWindow::workspacePath();
    const QByteArray text = readFile(path);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains("dp_launcher_visible"));
    EXPECT_FALSE(text.contains(' '));

    QProcess python;
    python.start(QStringLiteral(ZAV_PYTHON),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json,sys\n"
                                 "d=json.load(open(sys.argv[1]))\n"
                                 "assert list(d)==['0'] and list(d['0'])==['workspace']\n"
                                 "w=d['0']['workspace']\n"
                                 "assert list(w)==sorted(w)\n"
                                 "print(w['w'],w['h'],w['x'],w['y'],w['bin_width'],w['viewer_width'],"
                                 "w['logger_visible'],w['prefs_visible'])"),
                  path});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList fields = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char(' '));
    ASSERT_EQ(fields.size(), 8);
    EXPECT_EQ(fields[0].toInt(), size.width());
    EXPECT_EQ(fields[1].toInt(), size.height());
    EXPECT_EQ(fields[2].toInt(), place.x());
    EXPECT_EQ(fields[3].toInt(), place.y());
    const int bin = fields[4].toInt(), viewer = fields[5].toInt();
    EXPECT_GT(bin, 0);
    EXPECT_GT(viewer, bin);
    EXPECT_EQ(fields[6], QStringLiteral("0"));
    EXPECT_EQ(fields[7].trimmed(), QStringLiteral("0"));

    auto again = std::make_unique<UvoMainWindow>(nullptr);
    EXPECT_EQ(again->size(), size);
    // Kept where it was when it fits the desktop (800 x 600 offscreen), else centred.
    if (QGuiApplication::primaryScreen()->availableGeometry().contains(QRect(place, size)))
        EXPECT_EQ(again->pos(), place);
    else
        EXPECT_LE((again->frameGeometry().center() - desktopCentre()).manhattanLength(), 2);
    EXPECT_EQ(again->binWidth(), bin);
    EXPECT_EQ(again->viewerWidth(), viewer);
    again->show();
    EXPECT_NEAR(again->splitter()->sizes().value(0), bin, 8);
}

struct RestoreCase {
    const char *name;
    const char *json;
    QSize size;
    bool centred;
    QPoint pos;
    int mode;
    int binWidth;
    int viewerWidth;
};

TEST_F(ShellFixture, RestoreAppliesEachMemberByItsRule)
{
    const RestoreCase cases[] = {
        {"all", R"({"x":5,"y":6,"w":600,"h":400,"viewer_mode":2,"bin_width":150,"viewer_width":650})",
         {600, 400}, false, {5, 6}, 2, 150, 650},
        {"empty", "{}", {1065, 833}, true, {}, 0, 200, 1000},
        {"negative x", R"({"x":-400,"y":6,"w":600,"h":400})", {600, 400}, true, {}, 0, 200, 1000},
        {"negative y", R"({"x":5,"y":-1,"w":600,"h":400})", {600, 400}, true, {}, 0, 200, 1000},
        // The default size does not fit the 800 x 600 offscreen desktop: centred.
        {"zero width", R"({"x":5,"y":6,"w":0,"h":400})", {1065, 833}, true, {}, 0, 200, 1000},
        {"zero height", R"({"x":5,"y":6,"w":600,"h":0})", {1065, 833}, true, {}, 0, 200, 1000},
        {"mode 7", R"({"viewer_mode":7})", {1065, 833}, true, {}, 2, 200, 1000},
        {"mode -3", R"({"viewer_mode":-3})", {1065, 833}, true, {}, 0, 200, 1000},
        {"mode 1", R"({"viewer_mode":1,"logger_visible":1,"dp_launcher_visible":1})", {1065, 833}, true, {}, 1,
         200, 1000},
        {"bin hidden", R"({"bin_width":0})", {1065, 833}, true, {}, 0, 0, 1000},
    };
    auto w = std::make_unique<UvoMainWindow>(nullptr);
    // The sizes in the table are smaller than the viewer's own minimum.
    w->setMinimumSize(1, 1);
    for (const RestoreCase &c : cases) {
        w->setBinWidth(200);
        w->setViewerWidth(1000);
        w->setViewerMode(1);
        w->move(300, 200);
        restoreWorkspace(w.get(), Json::parse(c.json).toMap());
        EXPECT_EQ(w->size(), c.size) << c.name;
        if (c.centred)
            EXPECT_LE((w->frameGeometry().center() - desktopCentre()).manhattanLength(), 2) << c.name;
        else
            EXPECT_EQ(w->pos(), c.pos) << c.name;
        EXPECT_EQ(w->viewerMode(), c.mode) << c.name;
        EXPECT_EQ(w->binWidth(), c.binWidth) << c.name;
        EXPECT_EQ(w->viewerWidth(), c.viewerWidth) << c.name;
    }
}

TEST_F(ShellFixture, MissingOrUnreadableWorkspaceGivesDefaults)
{
    const QString path = UvoMainWindow::workspacePath();
    auto w = std::make_unique<UvoMainWindow>(nullptr);
    EXPECT_FALSE(loadWorkspace(w.get(), path + QStringLiteral(".missing")));

    const QByteArray bad[] = {
        "",
        "{",
        "{\"0\": {\"workspace\": {\"x\": 1",
        "\x00\x01\x02garbage",
        "[1,2,3",
        "nul",
    };
    for (const QByteArray &bytes : bad) {
        writeFile(path, bytes);
        debugMessages().clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
        EXPECT_FALSE(loadWorkspace(w.get(), path)) << bytes.toStdString();
        qInstallMessageHandler(previous);
        ASSERT_EQ(debugMessages().size(), 1);
        EXPECT_TRUE(debugMessages()[0].startsWith(QStringLiteral("Failed to parse workspace file: ")));
        EXPECT_GT(debugMessages()[0].size(), 32);
        auto fresh = std::make_unique<UvoMainWindow>(nullptr);
        EXPECT_EQ(fresh->size(), QSize(1065, 833));
        EXPECT_EQ(fresh->binWidth(), 200);
        EXPECT_EQ(fresh->viewerWidth(), 1000);
    }
    // Parses, but not a workspace: counts as loaded, with the defaults.
    for (const QByteArray &bytes : {QByteArray("[]"), QByteArray("{\"1\":{}}"), QByteArray("{\"0\":5}"),
                                    QByteArray("{\"0\":{\"workspace\":\"x\"}}")}) {
        writeFile(path, bytes);
        w->setViewerMode(2);
        EXPECT_TRUE(loadWorkspace(w.get(), path)) << bytes.toStdString();
        EXPECT_EQ(w->size(), QSize(1065, 833));
        EXPECT_EQ(w->viewerMode(), 0);
    }
}

// Bounded random damage of a good file: every outcome is a clean true or
// false with sizes inside the desktop's reach (run under ASan/UBSan).
TEST_F(ShellFixture, RandomlyDamagedWorkspacesNeverCrash)
{
    const QString path = UvoMainWindow::workspacePath();
    const QByteArray good =
        R"({"0":{"workspace":{"bin_width":250,"h":700,"logger_visible":0,"prefs_visible":0,"viewer_mode":1,"viewer_width":900,"w":1200,"x":20,"y":30}}})";
    auto w = std::make_unique<UvoMainWindow>(nullptr);
    std::mt19937 random(1234);
    const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = good;
        const int edits = 1 + int(random() % 6);
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const int at = int(random() % uint32_t(bytes.size()));
            switch (random() % 4) {
            case 0: bytes[at] = char(random() % 256); break;
            case 1: bytes.remove(at, 1 + int(random() % 8)); break;
            case 2: bytes.insert(at, char(random() % 256)); break;
            default: bytes.truncate(at); break;
            }
        }
        writeFile(path, bytes);
        loadWorkspace(w.get(), path);
        EXPECT_GE(w->viewerMode(), 0);
        EXPECT_LE(w->viewerMode(), 2);
        EXPECT_GT(w->width(), 0);
        EXPECT_GT(w->height(), 0);
    }
    qInstallMessageHandler(previous);
    debugMessages().clear();
}

TEST_F(ShellFixture, SavingRecreatesADeletedFolderAndReplacesTheFileWhole)
{
    auto w = std::make_unique<UvoMainWindow>(nullptr);
    const QString folder = tempRoot() + QStringLiteral("/gone/deeper");
    const QString path = folder + QStringLiteral("/lastworkspace.zavw");
    QDir(tempRoot() + QStringLiteral("/gone")).removeRecursively();
    ASSERT_TRUE(saveWorkspace(w.get(), path));
    const QVariantMap first = Json::parse(readFile(path)).toMap();
    ASSERT_TRUE(first.contains(QStringLiteral("0")));
    const QVariantMap ws = first.value(QStringLiteral("0")).toMap().value(QStringLiteral("workspace")).toMap();
    EXPECT_EQ(ws.value(QStringLiteral("logger_visible")).toInt(), 0);
    EXPECT_FALSE(ws.contains(QStringLiteral("dp_launcher_visible")));
    EXPECT_EQ(ws.value(QStringLiteral("w")).toInt(), w->width());

    // A longer old file is replaced, not overwritten in place.
    writeFile(path, QByteArray(10000, 'x'));
    ASSERT_TRUE(saveWorkspace(w.get(), path));
    EXPECT_FALSE(Json::parse(readFile(path)).isNull());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("lastworkspace.zavw")});

    // A folder that cannot be made (a file stands in its way) fails cleanly.
    writeFile(tempRoot() + QStringLiteral("/blocker"), "x");
    EXPECT_FALSE(saveWorkspace(w.get(), tempRoot() + QStringLiteral("/blocker/sub/lastworkspace.zavw")));
}
