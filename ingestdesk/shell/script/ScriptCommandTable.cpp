// The command table of the scripting server and the commands themselves. Each
// command does what the user's own action does, through the ScriptHost.
// Commands that would do nothing answer why instead of a silent 200: a
// missing viewer or bin, a capture that must not be dropped (device change,
// quit), a recording that is or is not running.
#include "ingestdesk/shell/script/ScriptCommandTable.h"

#include "ingestdesk/shell/script/ScriptHost.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QWidget>

namespace {

using K = ScriptArgumentKind;

ScriptReply noViewer()
{
    return ScriptReply::error(409, QStringLiteral("there is no viewer"));
}

ScriptReply refusedWhileCapturing(const char *what)
{
    return ScriptReply::error(409, QStringLiteral("%1 is refused while a capture runs").arg(QLatin1String(what)));
}

ScriptReply widgetSize(QWidget *w)
{
    return ScriptReply::ok(w ? jsonSizeReply(w->width(), w->height()) : jsonSizeReply(0, 0));
}

ScriptReply widgetPosition(QWidget *w)
{
    return ScriptReply::ok(w ? jsonPointReply(w->x(), w->y()) : jsonPointReply(0, 0));
}

ScriptReply resizeWidget(QWidget *w, const ScriptArguments &a)
{
    if (!w)
        return ScriptReply::error(409, QStringLiteral("the window does not exist"));
    w->resize(a.first, a.second);
    return ScriptReply::ok();
}

ScriptReply moveWidget(QWidget *w, const ScriptArguments &a)
{
    if (!w)
        return ScriptReply::error(409, QStringLiteral("the window does not exist"));
    w->move(a.first, a.second);
    return ScriptReply::ok();
}

// Capture mode as the mode segment control sets it.
void switchToCapture(ScriptHost &h)
{
    if (h.viewerMode() != 0)
        h.setModeSegment(0);
}

// The name part of a file name given to "set_file_name": a bare name, or a
// path whose folder is the capture folder. Empty when it lies elsewhere.
QString nameInsideCaptureFolder(ScriptHost &h, const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    if (!path.contains(QLatin1Char('/')))
        return name;
    const QString folder = QDir::cleanPath(h.captureFolder());
    if (folder.isEmpty() || info.isRelative())
        return QString();
    return QDir::cleanPath(info.absolutePath()) == folder ? name : QString();
}

const ScriptCommand kCommands[] = {
    {"app", "size", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) { return widgetSize(h.scriptMainWindow()); }},
    {"app", "set_size", true, K::Size,
     [](ScriptHost &h, const ScriptArguments &a) { return resizeWidget(h.scriptMainWindow(), a); }},
    {"app", "position", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) { return widgetPosition(h.scriptMainWindow()); }},
    {"app", "set_position", true, K::Point,
     [](ScriptHost &h, const ScriptArguments &a) { return moveWidget(h.scriptMainWindow(), a); }},
    {"app", "device_index", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) { return ScriptReply::ok(jsonIntReply(h.deviceIndex())); }},
    {"app", "set_device_index", true, K::Integer,
     [](ScriptHost &h, const ScriptArguments &a) {
         if (a.first < -1 || a.first >= h.deviceCount())
             return ScriptReply::error(400, QStringLiteral("there is no device %1").arg(a.first));
         if (h.isCapturing())
             return refusedWhileCapturing("a device change");
         h.selectDevice(a.first);
         return ScriptReply::ok();
     }},
    {"app", "quit", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (h.isCapturing())
             return refusedWhileCapturing("quit");
         h.quit();
         return ScriptReply::ok();
     }},

    {"bin", "files", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         return ScriptReply::ok(jsonValueReply(h.hasBin() ? h.binItems() : QStringList()));
     }},
    {"bin", "add_files", true, K::PathList,
     [](ScriptHost &h, const ScriptArguments &a) {
         if (!h.hasBin())
             return ScriptReply::error(409, QStringLiteral("there is no bin"));
         h.addBinFiles(a.paths);
         return ScriptReply::ok();
     }},
    {"bin", "visible", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) { return ScriptReply::ok(jsonBoolReply(h.isBinVisible())); }},
    {"bin", "set_visible", true, K::Bool,
     [](ScriptHost &h, const ScriptArguments &a) {
         h.setBinVisible(a.flag);
         return ScriptReply::ok();
     }},

    {"viewer", "mode", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return ScriptReply::ok(jsonStringReply(QString()));
         const int mode = h.viewerMode();
         return ScriptReply::ok(jsonStringReply(mode == 1   ? QStringLiteral("playback")
                                                : mode == 2 ? QStringLiteral("edit_to_tape")
                                                            : QStringLiteral("capture")));
     }},
    {"viewer", "set_mode", true, K::Word,
     [](ScriptHost &h, const ScriptArguments &a) {
         static const struct { const char *word; int mode; } kModes[] = {
             {"capture", 0}, {"playback", 1}, {"edit_to_tape", 2}, {"output", 2}};
         for (const auto &m : kModes) {
             if (a.text == QLatin1String(m.word)) {
                 if (!h.hasViewer())
                     return noViewer();
                 h.setViewerMode(m.mode);
                 return ScriptReply::ok();
             }
         }
         return ScriptReply::error(400, QStringLiteral("unknown viewer mode \"%1\"").arg(a.text));
     }},
    {"viewer", "settings_visible", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         return ScriptReply::ok(jsonBoolReply(h.hasViewer() && h.viewerSettingsVisible()));
     }},
    {"viewer", "set_settings_visible", true, K::Bool,
     [](ScriptHost &h, const ScriptArguments &a) {
         if (!h.hasViewer())
             return noViewer();
         h.setViewerSettingsVisible(a.flag);
         return ScriptReply::ok();
     }},
    {"viewer", "load_file", true, K::Path,
     [](ScriptHost &h, const ScriptArguments &a) {
         if (!h.hasViewer())
             return noViewer();
         h.loadFile(a.path);
         return ScriptReply::ok();
     }},
    {"viewer", "loaded_file", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         return ScriptReply::ok(jsonStringReply(h.hasViewer() ? h.loadedFile() : QString()));
     }},
    {"viewer", "play_file", true, K::Path,
     [](ScriptHost &h, const ScriptArguments &a) {
         if (!h.hasViewer())
             return noViewer();
         h.loadFile(a.path);
         // The load finishes its work on other threads; play then starts on
         // the loaded clip, as the command always has.
         QThread::msleep(100);
         h.play();
         return ScriptReply::ok();
     }},
    {"viewer", "frames", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         return ScriptReply::ok(jsonIntReply(h.hasViewer() ? h.mediaFrameCount() : 0));
     }},
    {"viewer", "play", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return noViewer();
         h.play();
         return ScriptReply::ok();
     }},
    {"viewer", "pause", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return noViewer();
         h.pause();
         return ScriptReply::ok();
     }},
    {"viewer", "stop", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return noViewer();
         h.stop();
         return ScriptReply::ok();
     }},
    {"viewer", "goto_frame", true, K::Integer,
     [](ScriptHost &h, const ScriptArguments &a) {
         if (!h.hasViewer())
             return noViewer();
         h.gotoFrame(a.first);
         return ScriptReply::ok();
     }},
    {"viewer", "goto_in_point", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return noViewer();
         h.gotoInPoint();
         return ScriptReply::ok();
     }},
    {"viewer", "goto_out_point", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return noViewer();
         h.gotoOutPoint();
         return ScriptReply::ok();
     }},

    {"capture", "start_record", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return noViewer();
         if (h.isCapturing())
             return ScriptReply::error(409, QStringLiteral("a capture is already running"));
         switchToCapture(h);
         h.crashRecord();
         return ScriptReply::ok();
     }},
    {"capture", "stop_record", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return noViewer();
         if (!h.isCapturing())
             return ScriptReply::error(409, QStringLiteral("no capture is running"));
         h.stop();
         return ScriptReply::ok();
     }},
    {"capture", "dropped_frames", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return noViewer();
         qint64 dropped = 0;
         QString first;
         if (!h.captureDrops(&dropped, &first))
             return ScriptReply::error(409, QStringLiteral("the viewer is not in capture mode"));
         return ScriptReply::ok(jsonDropsReply(dropped, first));
     }},
    {"capture", "set_file_name", true, K::PathOrEmpty,
     [](ScriptHost &h, const ScriptArguments &a) {
         if (!h.hasViewer())
             return noViewer();
         QString name;
         if (!a.path.isEmpty()) {
             name = nameInsideCaptureFolder(h, a.path);
             if (name.isEmpty())
                 return ScriptReply::error(400, QStringLiteral("the file name must lie inside the capture folder"));
         }
         switchToCapture(h);
         if (name.isEmpty())
             return ScriptReply::ok();
         return ScriptReply::ok(h.scriptSetUserParam(QStringLiteral("file_name"), name));
     }},

    {"prefs", "size", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) { return widgetSize(h.scriptPreferencesDialog()); }},
    {"prefs", "set_size", true, K::Size,
     [](ScriptHost &h, const ScriptArguments &a) { return resizeWidget(h.scriptPreferencesDialog(), a); }},
    {"prefs", "position", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) { return widgetPosition(h.scriptPreferencesDialog()); }},
    {"prefs", "set_position", true, K::Point,
     [](ScriptHost &h, const ScriptArguments &a) { return moveWidget(h.scriptPreferencesDialog(), a); }},
    {"prefs", "visible", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         QWidget *w = h.scriptPreferencesDialog();
         return ScriptReply::ok(jsonBoolReply(w && w->isVisible()));
     }},
    {"prefs", "set_visible", true, K::Bool,
     [](ScriptHost &h, const ScriptArguments &a) {
         QWidget *w = h.scriptPreferencesDialog();
         if (!w)
             return ScriptReply::error(409, QStringLiteral("the window does not exist"));
         w->setVisible(a.flag);
         return ScriptReply::ok();
     }},

    {"log", "*", false, K::Any, [](ScriptHost &, const ScriptArguments &) { return ScriptReply::ok(); }},
};

} // namespace

const ScriptCommand *scriptCommandTable(int *count)
{
    *count = int(sizeof(kCommands) / sizeof(kCommands[0]));
    return kCommands;
}

const ScriptCommand *findScriptCommand(const QString &target, const QString &command, bool *targetKnown)
{
    bool known = false;
    const ScriptCommand *found = nullptr;
    for (const ScriptCommand &row : kCommands) {
        if (target != QLatin1String(row.target))
            continue;
        known = true;
        if (qstrcmp(row.command, "*") == 0 || command == QLatin1String(row.command)) {
            found = &row;
            break;
        }
    }
    if (targetKnown)
        *targetKnown = known;
    return found;
}

bool readScriptArguments(ScriptArgumentKind kind, const QString &text, ScriptArguments *args, QString *error)
{
    args->text = text;
    const bool needsText = kind != K::None && kind != K::Any && kind != K::PathOrEmpty;
    if (needsText && text.isEmpty()) {
        *error = QStringLiteral("the command needs an argument");
        return false;
    }
    switch (kind) {
    case K::None:
    case K::Any:
    case K::Word:
        return true;
    case K::Integer:
        if (scriptArgumentInt(text, &args->first))
            return true;
        *error = QStringLiteral("\"%1\" is not a decimal integer").arg(text);
        return false;
    case K::Bool:
        args->flag = scriptArgumentBool(text);
        return true;
    case K::Size:
        if (scriptArgumentPair(text, QLatin1Char('x'), &args->first, &args->second) && args->first >= 0
            && args->second >= 0)
            return true;
        *error = QStringLiteral("\"%1\" is not a size written <width>x<height>").arg(text);
        return false;
    case K::Point:
        if (scriptArgumentPair(text, QLatin1Char(','), &args->first, &args->second))
            return true;
        *error = QStringLiteral("\"%1\" is not a position written <x>,<y>").arg(text);
        return false;
    case K::Path:
    case K::PathOrEmpty:
        args->path = scriptArgumentPath(text);
        return true;
    case K::PathList:
        for (const QString &part : text.split(QStringLiteral("<=>"), Qt::KeepEmptyParts))
            args->paths << scriptArgumentPath(part);
        return true;
    }
    return false;
}
