// The command table of the scripting server and the commands themselves. Each
// command does what the user's own action does, through the ScriptHost, and
// answers what it did: a command that changes something reads the change
// back and answers it, and one that cannot do what it was asked answers why
// instead of a success (a missing viewer, bin, file or device, a capture
// that must not be dropped, a value the screens or the clip cannot take).
#include "ingestdesk/shell/script/ScriptCommandTable.h"

#include "ingestdesk/capture/CaptureNaming.h"
#include "ingestdesk/capture/RegularFileCheck.h"
#include "ingestdesk/shell/script/ScriptCommands.h"
#include "ingestdesk/shell/script/ScriptHost.h"
#include "ingestdesk/shell/script/ScriptModalGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

using K = ScriptArgumentKind;
using R = ScriptReply;

// Shared answer of the commands that cannot go on without a viewer. It is 409 because the request
// itself is well formed and may succeed once there is one. Most queries answer an empty value in
// this case instead; dropped_frames is a query that does answer this.
R noViewer()
{
    return R::error(409, QStringLiteral("there is no viewer"));
}

// `what` begins the sentence, so callers pass a noun phrase: "a mode change" gives "a mode change
// is refused while a capture runs". Callers test isCapturing() before they change anything, so a
// refusal leaves the program as it was.
R refusedWhileCapturing(const char *what)
{
    return R::error(409, QStringLiteral("%1 is refused while a capture runs").arg(QLatin1String(what)));
}

// For transport commands, given once the caller has found both that clipRange() has nothing and
// that no deck is under control; either one would be enough to go on.
R noClip()
{
    return R::error(409, QStringLiteral("no clip is loaded (and no deck is under control)"));
}

// In edit to tape the transport cues and plays the tape, whatever clip is
// loaded: without a deck under control a go-to or play would move nothing.
bool tapeWithoutDeck(ScriptHost &h)
{
    return h.viewerMode() == 2 && !h.deckControlled();
}

// Goes with tapeWithoutDeck(). Callers test that before they ask for a clip range, because in edit
// to tape a loaded clip could pass the range test although the transport would move nothing.
R noDeck()
{
    return R::error(409, QStringLiteral("no deck is under control (in edit to tape the transport moves the tape)"));
}

// The space the screens show, as one rectangle around them all.
QRect screensArea()
{
    // Starts as a null rectangle, which a union ignores, so the first screen sets the area. Two
    // 1920x1080 screens side by side give 3840x1080. Where screens differ in height, the rectangle
    // also covers space that no screen shows, which is why moveWidget() does not rely on it alone.
    QRect area;
    for (QScreen *screen : QGuiApplication::screens())
        area |= screen->geometry();
    return area;
}

// For queries: a window that does not exist is answered as 0x0 with status 200, while
// resizeWidget() refuses it with 409. Width and height leave out the window frame, the same
// measure resize() takes, so a size read here can be sent back unchanged.
R widgetSize(QWidget *w)
{
    return R::ok(w ? jsonSizeReply(w->width(), w->height()) : jsonSizeReply(0, 0));
}

// x() and y() of a window include its frame, as move() does, so a position read here can be given
// to moveWidget() as it is. A missing window is answered as 0,0.
R widgetPosition(QWidget *w)
{
    return R::ok(w ? jsonPointReply(w->x(), w->y()) : jsonPointReply(0, 0));
}

// A window is sized only to what the screens can show (a huge size would
// cost its whole back buffer in memory) and within its own limits.
R resizeWidget(QWidget *w, const ScriptArguments &a)
{
    // The main window and the preferences dialog are both passed in as pointers that may be null,
    // so this test comes before any use.
    if (!w)
        return R::error(409, QStringLiteral("the window does not exist"));
    // Width and height are compared with the area separately, so a window may span several screens
    // but may not exceed their joint extent in either direction.
    const QRect area = screensArea();
    if (a.first > area.width() || a.second > area.height())
        return R::error(400, QStringLiteral("%1x%2 is larger than the screens show (%3x%4)")
                                 .arg(a.first).arg(a.second).arg(area.width()).arg(area.height()));
    // Qt would quietly clamp a resize to these limits. Testing them first gives the script a 400
    // with the limit in it. Either dimension is enough to refuse: with a smallest size of 640x480,
    // 600x500 is turned down for its width.
    const QSize least = w->minimumSize(), most = w->maximumSize();
    if (a.first < least.width() || a.second < least.height())
        return R::error(400, QStringLiteral("%1x%2 is smaller than the window's smallest size (%3x%4)")
                                 .arg(a.first).arg(a.second).arg(least.width()).arg(least.height()));
    if (a.first > most.width() || a.second > most.height())
        return R::error(400, QStringLiteral("%1x%2 is larger than the window's largest size (%3x%4)")
                                 .arg(a.first).arg(a.second).arg(most.width()).arg(most.height()));
    w->resize(a.first, a.second);
    // A resize is a request that the window may not follow exactly. The size is read back, and a
    // difference is answered as 409 with the size the window really has.
    if (w->size() != QSize(a.first, a.second))
        return R::error(409, QStringLiteral("the window kept the size %1x%2").arg(w->width()).arg(w->height()));
    return R::checked(jsonSizeReply(w->width(), w->height()));
}

// A window's top-left corner goes only where a screen shows it.
R moveWidget(QWidget *w, const ScriptArguments &a)
{
    if (!w)
        return R::error(409, QStringLiteral("the window does not exist"));
    // Asks for a real screen under the point, not just a place inside the joint rectangle. With a
    // 1920x1080 screen and a 1280x720 one to its right, aligned at the top, 2000,900 lies inside
    // the rectangle of 3200x1080 but on no screen, and is refused.
    if (!QGuiApplication::screenAt(QPoint(a.first, a.second))) {
        const QRect area = screensArea();
        // right() and bottom() of a QRect are the last pixels inside it, so one 1920x1080 screen
        // at the origin is reported as "0,0 to 1919,1079".
        return R::error(400, QStringLiteral("%1,%2 lies on no screen (the screens cover %3,%4 to %5,%6)")
                                 .arg(a.first).arg(a.second).arg(area.left()).arg(area.top())
                                 .arg(area.right()).arg(area.bottom()));
    }
    w->move(a.first, a.second);
    // Compared after the move for the same reason as the size in resizeWidget(): the window may
    // end up elsewhere, and the script is then told where.
    if (w->pos() != QPoint(a.first, a.second))
        return R::error(409, QStringLiteral("the window stayed at %1,%2").arg(w->x()).arg(w->y()));
    return R::checked(jsonPointReply(w->x(), w->y()));
}

// Capture mode as the mode segment control sets it.
void switchToCapture(ScriptHost &h)
{
    // Does nothing when capture mode (0) is already on. The switch may fail and no result is
    // returned, so callers read viewerMode() again afterwards.
    if (h.viewerMode() != 0)
        h.setModeSegment(0);
}

// The name part of a file name given to "set_file_name": a bare name, or a
// path whose folder is the capture folder. Empty when it lies elsewhere.
QString nameInsideCaptureFolder(ScriptHost &h, const QString &path)
{
    // With the capture folder "/captures", "take.mov" and "/captures/take.mov" both give
    // "take.mov", while "/captures/day1/take.mov" and "day1/take.mov" give an empty string, which
    // the caller answers as 400.
    const QFileInfo info(path);
    const QString name = info.fileName();
    // A path that ends in "/" has an empty file name, and "." and ".." name folders, so none of
    // them can be the name of a capture file.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    if (!path.contains(QLatin1Char('/')))
        return name;
    // Cleaned as the path's own folder is below, so that a trailing slash or a doubled separator
    // does not make equal folders look different.
    const QString folder = QDir::cleanPath(h.captureFolder());
    // A relative path with a folder in it would be resolved against the process's working
    // directory, which has nothing to do with the capture folder, so it is refused. Without a
    // capture folder there is nothing to lie inside.
    if (folder.isEmpty() || info.isRelative())
        return QString();
    // Compares text and does not resolve symbolic links, so a path that reaches the capture folder
    // through a link counts as lying elsewhere.
    return QDir::cleanPath(info.absolutePath()) == folder ? name : QString();
}

// The status that fits a file that cannot be opened.
int fileProblemStatus(int errorNumber)
{
    // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist either,
    // and it shares the 404 of ENOENT. Lack of permission is 403. Whatever is left, including 0
    // when no system error was noted, becomes 400.
    return errorNumber == ENOENT || errorNumber == ENOTDIR ? 404 : errorNumber == EACCES ? 403 : 400;
}

// Loads the clip and checks that the viewer and its engine took it.
R loadClip(ScriptHost &h, const QString &path)
{
    // The program's state is tested before the disk is touched: without a viewer or during a
    // capture, the path is not looked at, and the answer is 409 even when the file is missing too.
    if (!h.hasViewer())
        return noViewer();
    if (h.isCapturing())
        return refusedWhileCapturing("loading a clip");
    int errorNumber = 0;
    // Comes before loadFile(), so that a folder, device or pipe is turned down before anything
    // tries to open it. An empty string means that the path is a regular file; otherwise it holds
    // the reason, which goes into the answer.
    const QString notAFile = regularFileProblem(path, &errorNumber);
    if (!notAFile.isEmpty())
        return R::error(fileProblemStatus(errorNumber), notAFile);
    // Empty when the load worked, otherwise the reason. The file exists at this point, so a
    // failure is answered as 415, a matter of its content.
    const QString failed = h.loadFile(path);
    if (!failed.isEmpty())
        return R::error(415, failed);
    // The viewer and the engine each keep a path, and both must name the new clip; if one still
    // held the old clip, later commands would act on the wrong one. The paths are compared as text
    // with the one that was asked for.
    if (h.loadedFile() != path || h.engineClipPath() != path)
        return R::error(500, QStringLiteral("%1 was opened but the viewer did not take it").arg(path));
    return R::checked(jsonStringReply(path));
}

// The goto commands move within the loaded clip, or the tape of a deck
// under control.
R gotoMark(ScriptHost &h, bool inPoint)
{
    if (!h.hasViewer())
        return noViewer();
    if (tapeWithoutDeck(h))
        return noDeck();
    // Read further down only when clipRange() returned true; on a deck without a range it is not
    // used.
    ScriptHost::ClipRange range;
    const bool clip = h.clipRange(&range);
    // A clip or a controlled deck is enough. The call is refused only when both are missing.
    if (!clip && !h.deckControlled())
        return noClip();
    if (inPoint)
        h.gotoInPoint();
    else
        h.gotoOutPoint();
    // The answer is the mark as read before the move, not the frame the viewer has reached. When
    // only a deck is there, no mark is known and the value is null.
    return R::ok(clip ? jsonIntReply(int(inPoint ? range.markIn : range.markOut)) : QStringLiteral("{\"value\": null}"));
}

R captureStatusReply(ScriptHost &h)
{
    // One snapshot feeds all three members, so they describe the same moment even if the capture
    // ends while the answer is built.
    const ScriptHost::CaptureStatus status = h.captureStatus();
    // The booleans are spelled out because arg() would print them as 1 and 0. The three values are
    // filled in by one call, so a "%2" in a file name is not mistaken for a marker.
    return R::ok(QStringLiteral("{\"value\": {\"recording\": %1,\"file\": %2,\"error\": %3}}")
                     .arg(status.recording ? QStringLiteral("true") : QStringLiteral("false"),
                          jsonTextOrNull(status.file), jsonTextOrNull(status.error)));
}

// Tells a script that finds no capture running why the last one ended, if it ended with an error.
// stop_record uses it when nothing runs, and stoppedCapture() when the capture had failed before
// the stop was asked for.
QString lastCaptureEnd(ScriptHost &h)
{
    const QString error = h.captureStatus().error;
    return error.isEmpty() ? QStringLiteral("no capture is running")
                           : QStringLiteral("no capture is running; the last one stopped: %1").arg(error);
}

// What stop_record answers once the capture has stopped and its file is
// closed. `before`: the status when the stop was asked for.
R stoppedCapture(ScriptHost &h, const ScriptHost::CaptureStatus &before)
{
    // A capture that had already stopped on its own (a failed write the
    // viewer had not acted on yet) is ended with its notice, and the script
    // learns why as if the viewer had been first.
    if ((!before.recording || before.endedOnItsOwn) && !before.error.isEmpty())
        return R::error(409, lastCaptureEnd(h));
    // Read anew, because `before` describes the capture as it was ahead of the stop. The file name
    // in the answer comes from this later reading.
    const ScriptHost::CaptureStatus status = h.captureStatus();
    if (status.recording)
        return R::error(500, QStringLiteral("the capture did not stop"));
    return R::checked(jsonStringReply(status.file));
}

// A row holds the target, the command, whether it changes something, the kind of argument, the
// handler, and four texts for the reference: argument, effect, answer and errors. A handler may
// use only the fields that readScriptArguments() fills for its kind. Keep the rows of one target
// together, since the reference starts a section at each change of target, and put a "*" row last
// within its target, since the search stops at the first match. When a handler's behaviour
// changes, its texts must change with it.
const ScriptCommand kCommands[] = {
    {"app", "size", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) { return widgetSize(h.scriptMainWindow()); },
     "-", "-", "the main window's size: `{\"value\": {\"w\": 1280,\"h\": 800}}`", "-"},
    {"app", "set_size", true, K::Size,
     [](ScriptHost &h, const ScriptArguments &a) { return resizeWidget(h.scriptMainWindow(), a); },
     "`<width>x<height>`, e.g. `1280x720`", "resizes the main window",
     "the new size, as `size` answers it",
     "400 not a size, larger than the screens show or outside the window's own limits; 409 the window kept "
     "another size"},
    {"app", "position", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) { return widgetPosition(h.scriptMainWindow()); },
     "-", "-", "the top-left corner of the main window's frame: `{\"value\": {\"x\": 100,\"y\": 50}}`", "-"},
    {"app", "set_position", true, K::Point,
     [](ScriptHost &h, const ScriptArguments &a) { return moveWidget(h.scriptMainWindow(), a); },
     "`<x>,<y>`, e.g. `100,50`", "moves the main window's top-left corner there",
     "the new position, as `position` answers it",
     "400 not a position, or a point no screen shows; 409 the window stayed elsewhere"},
    {"app", "device_index", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) { return R::ok(jsonIntReply(h.deviceIndex())); },
     "-", "-", "the index of the device in use, -1 for none: `{\"value\": 0}`", "-"},
    {"app", "set_device_index", true, K::Integer,
     [](ScriptHost &h, const ScriptArguments &a) {
         // -1 is accepted and means no device. With two devices the valid values are -1, 0 and 1.
         if (a.first < -1 || a.first >= h.deviceCount())
             return R::error(400, QStringLiteral("there is no device %1").arg(a.first));
         // Refused during a capture even when the index is the one already in use, unlike
         // set_mode, which lets an unchanged mode through.
         if (h.isCapturing())
             return refusedWhileCapturing("a device change");
         h.selectDevice(a.first);
         // selectDevice() gives no result here, so the index is read back to learn whether the
         // device was taken.
         if (h.deviceIndex() != a.first)
             return R::error(409, QStringLiteral("the device %1 was not taken").arg(a.first));
         return R::checked(jsonIntReply(h.deviceIndex()));
     },
     "device index from 0, or -1 for no device", "selects the device as the Device menu does",
     "the device now in use, as `device_index` answers it",
     "400 no such device; 409 refused while a capture runs, or the device was not taken"},
    {"app", "quit", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         // Tested before quit() is called, so a script has to end the capture itself, with
         // stop_record for instance, before it can close the program.
         if (h.isCapturing())
             return refusedWhileCapturing("quit");
         h.quit();
         // Fetched after quit(), not before it, since closing may have changed what the host
         // returns. A null window counts as closed; one that is still visible means the close was
         // turned down.
         QWidget *w = h.scriptMainWindow();
         if (w && w->isVisible())
             return R::error(409, QStringLiteral("the main window did not close"));
         return R::checked(QStringLiteral("{\"value\": null}"));
     },
     "-", "closes the main window as the user's closing it does; the program ends", "`{\"value\": null}`",
     "409 refused while a capture runs, or the window did not close (a question it asked was closed unanswered)"},

    {"bin", "files", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         // Without a bin the answer is an empty list, not an error, so a script can read it
         // without a special case.
         return R::ok(jsonValueReply(h.hasBin() ? h.binItems() : QStringList()));
     },
     "-", "-", "the bin's clips, depth-first: `{\"value\": [\"/media/a.mov\"]}`", "-"},
    {"bin", "add_files", true, K::PathList,
     [](ScriptHost &h, const ScriptArguments &a) {
         if (!h.hasBin())
             return R::error(409, QStringLiteral("there is no bin"));
         // Every path must be there before any is added: a bin item for a
         // missing file would only stand for nothing.
         QStringList problems, files;
         // Stays true only while each problem found is a missing file. It decides the status: two
         // missing paths give 404, while a missing path together with a pipe gives 400, because
         // "not found" would then be only half of the reason.
         bool allMissing = true;
         for (const QString &path : a.paths) {
             // A doubled or trailing "<=>" leaves an empty part, which is passed over here. A
             // request made of nothing but empty parts is caught after the loop.
             if (path.isEmpty())
                 continue;
             // Folders are accepted without a look inside. They are not put in `files`, so the
             // check after the add does not cover what they hold.
             if (QFileInfo(path).isDir())
                 continue;
             int errorNumber = 0;
             const QString why = regularFileProblem(path, &errorNumber);
             if (why.isEmpty()) {
                 // Kept in the form QFileInfo gives, to be looked up as text among the bin's items
                 // once they have been added.
                 files << QFileInfo(path).filePath();
                 continue;
             }
             allMissing = allMissing && errorNumber == ENOENT;
             problems << why;
         }
         // All problems are reported together, so a script can correct its whole list at once.
         // Nothing has been added by this point.
         if (!problems.isEmpty())
             return R::error(allMissing ? 404 : 400, problems.join(QStringLiteral("; ")));
         // Without this test, a list of empty parts would pass the loop with no problem noted and
         // be answered as a success that added nothing.
         if (std::all_of(a.paths.begin(), a.paths.end(), [](const QString &p) { return p.isEmpty(); }))
             return R::error(400, QStringLiteral("no path was given"));
         // Gets the full list, folders included, not just the checked files in `files`.
         h.addBinFiles(a.paths);
         const QStringList items = h.binItems();
         // Looks for each named file rather than comparing counts: a file that was already in the
         // bin adds no item, yet the request is still fulfilled.
         for (const QString &file : files)
             if (!items.contains(file))
                 return R::error(500, QStringLiteral("the bin did not take %1").arg(file));
         return R::checked(jsonValueReply(items));
     },
     "paths joined by `<=>`, each with `?` for `/` (`%3Fmedia%3Fa.mov<=>%3Fmedia%3Fb.mov`); folders add what "
     "they hold",
     "adds the files and folders to the bin (a path already there is kept once)",
     "the bin's clips afterwards, as `files` answers them",
     "404 a path does not exist (nothing is added); 400 a path is not a regular file or folder, or none was "
     "given; 409 there is no bin"},
    {"bin", "visible", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) { return R::ok(jsonBoolReply(h.isBinVisible())); },
     "-", "-", "whether the bin is shown: `{\"value\": true}`", "-"},
    {"bin", "set_visible", true, K::Bool,
     [](ScriptHost &h, const ScriptArguments &a) {
         h.setBinVisible(a.flag);
         // Compared with the state asked for, so hiding a bin that is already hidden succeeds.
         if (h.isBinVisible() != a.flag)
             return R::error(409, QStringLiteral("the bin did not change"));
         return R::checked(jsonBoolReply(h.isBinVisible()));
     },
     "`false` (any case) or `0` hides, anything else shows", "shows or hides the bin",
     "the new state, as `visible` answers it", "409 the bin did not change"},

    {"viewer", "mode", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return R::ok(jsonStringReply(QString()));
         const int mode = h.viewerMode();
         // Mode 1 is playback and 2 is edit to tape; any other value is reported as capture.
         // set_mode uses the same numbers.
         return R::ok(jsonStringReply(mode == 1   ? QStringLiteral("playback")
                                      : mode == 2 ? QStringLiteral("edit_to_tape")
                                                  : QStringLiteral("capture")));
     },
     "-", "-", "`capture`, `playback` or `edit_to_tape`: `{\"value\": \"playback\"}`; null without a viewer", "-"},
    {"viewer", "set_mode", true, K::Word,
     [](ScriptHost &h, const ScriptArguments &a) {
         // Two words lead to mode 2. A script that sends "output" gets "edit_to_tape" back, so it
         // should not compare the answer with the word it sent.
         static const struct { const char *word; int mode; } kModes[] = {
             {"capture", 0}, {"playback", 1}, {"edit_to_tape", 2}, {"output", 2}};
         for (const auto &m : kModes) {
             // The word is matched before the viewer is looked at, so an unknown word is answered
             // as 400 whether or not there is a viewer.
             if (a.text != QLatin1String(m.word))
                 continue;
             if (!h.hasViewer())
                 return noViewer();
             // Asking for the mode already in force is allowed during a capture, since it would
             // not interrupt anything; just a real change is refused.
             if (h.isCapturing() && m.mode != h.viewerMode())
                 return refusedWhileCapturing("a mode change");
             h.setViewerMode(m.mode);
             // The mode is read back because a device may not offer it. The error repeats the word
             // the script used, "output" for instance.
             if (h.viewerMode() != m.mode)
                 return R::error(409, QStringLiteral("the device offers no %1 mode").arg(a.text));
             return R::checked(jsonStringReply(QString::fromLatin1(m.mode == 0   ? "capture"
                                                                   : m.mode == 1 ? "playback"
                                                                                 : "edit_to_tape")));
         }
         return R::error(400, QStringLiteral("unknown viewer mode \"%1\"").arg(a.text));
     },
     "`capture`, `playback`, `edit_to_tape` or `output` (the same as `edit_to_tape`)",
     "switches the viewer's mode as the mode buttons do", "the new mode, as `mode` answers it",
     "400 unknown mode; 409 no viewer, refused while a capture runs, or the device offers no such mode"},
    {"viewer", "settings_visible", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         // The order matters: the panel is asked about only when there is a viewer, and without
         // one the answer is false.
         return R::ok(jsonBoolReply(h.hasViewer() && h.viewerSettingsVisible()));
     },
     "-", "-", "whether the viewer's mode settings are shown: `{\"value\": false}`", "-"},
    {"viewer", "set_settings_visible", true, K::Bool,
     [](ScriptHost &h, const ScriptArguments &a) {
         if (!h.hasViewer())
             return noViewer();
         h.setViewerSettingsVisible(a.flag);
         // The panel's own state decides about success, so the flag in the answer below is known
         // to match it.
         if (h.viewerSettingsVisible() != a.flag)
             return R::error(409, QStringLiteral("the settings panel did not change"));
         return R::checked(jsonBoolReply(a.flag));
     },
     "`false` (any case) or `0` hides, anything else shows", "shows or hides the mode settings",
     "the new state, as `settings_visible` answers it", "409 no viewer, or the panel did not change"},
    {"viewer", "load_file", true, K::Path,
     [](ScriptHost &h, const ScriptArguments &a) { return loadClip(h, a.path); },
     "a path with `?` for `/` (`%3Fmedia%3Fclip.mov`)",
     "opens the clip and shows it: in playback (switching there from capture), or as the clip of edit to tape; "
     "the player holds the new clip",
     "the loaded path, as `loaded_file` answers it",
     "404 no such file; 403 not readable; 400 a folder, device, pipe or other file that is not a regular file "
     "(never opened); 415 not a clip this program reads; 409 no viewer, or refused while a capture runs"},
    {"viewer", "loaded_file", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         return R::ok(jsonStringReply(h.hasViewer() ? h.loadedFile() : QString()));
     },
     "-", "-", "the path of the current mode's clip: `{\"value\": \"/media/clip.mov\"}`; null for none", "-"},
    {"viewer", "play_file", true, K::Path,
     [](ScriptHost &h, const ScriptArguments &a) {
         R loaded = loadClip(h, a.path);
         // Any failure of the load is handed on with its own status and text, and nothing is
         // played. A clip that was loaded before does not start by mistake.
         if (loaded.status != 200)
             return loaded;
         // The load finishes its work on other threads; play then starts on
         // the loaded clip, as the command always has.
         QThread::msleep(100);
         // Whether playing began is not checked. The answer is that of the load, so it names the
         // clip and says nothing about the transport.
         h.play();
         return loaded;
     },
     "a path as for `load_file`", "`load_file`, then plays the clip", "the loaded path",
     "those of `load_file`"},
    {"viewer", "frames", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         return R::ok(jsonIntReply(h.hasViewer() ? h.mediaFrameCount() : 0));
     },
     "-", "-", "the loaded clip's length in frames, 0 for none: `{\"value\": 250}`", "-"},
    {"viewer", "range", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         ScriptHost::ClipRange r;
         // Tested from left to right: clipRange() is asked last, and `r` is read only when it
         // returned true. In edit to tape without a deck the range is null even if a clip is
         // loaded, in line with goto_frame, which refuses in that state.
         if (!h.hasViewer() || tapeWithoutDeck(h) || !h.clipRange(&r))
             return R::ok(QStringLiteral("{\"value\": null}"));
         return R::ok(QStringLiteral("{\"value\": {\"first\": %1,\"count\": %2,\"in\": %3,\"out\": %4}}")
                          .arg(r.first).arg(r.count).arg(r.markIn).arg(r.markOut));
     },
     "-", "-",
     "the loaded clip's frame numbers, which `goto_frame` takes (the first may be its start time code's), and "
     "its marks: `{\"value\": {\"first\": 0,\"count\": 250,\"in\": 0,\"out\": 249}}`; in edit to tape the "
     "tape's frames while a deck is under control; null for none",
     "-"},
    {"viewer", "current_frame", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         return R::ok(jsonIntReply(h.hasViewer() ? h.currentFrame() : 0));
     },
     "-", "-", "the frame the viewer's timeline shows: `{\"value\": 120}`", "-"},
    {"viewer", "play", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return noViewer();
         // Must come before the clip test below: in edit to tape a loaded clip would satisfy that
         // test, and the command would report success while no tape moves.
         if (tapeWithoutDeck(h))
             return noDeck();
         // Its content is not used; the call just tells whether there is a range to play.
         ScriptHost::ClipRange r;
         if (!h.clipRange(&r) && !h.deckControlled())
             return noClip();
         // The state is not read back, so the success below says that the order was passed on, not
         // that the picture is moving.
         h.play();
         return R::ok();
     },
     "-", "plays the clip between its marks (or the deck)", "`{\"value\": null}`",
     "409 no viewer, or no clip is loaded and no deck is under control, or edit to tape without a deck under "
     "control"},
    {"viewer", "pause", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return noViewer();
         // Needs a viewer but no clip, so pausing with nothing loaded is answered as a success.
         h.pause();
         return R::ok();
     },
     "-", "stops the picture where it is", "`{\"value\": null}`", "409 no viewer"},
    {"viewer", "stop", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return noViewer();
         // Returns without waiting for a take's file to be finished. A script that needs the
         // complete file should use capture/stop_record, which answers after that.
         h.stop();
         return R::ok();
     },
     "-", "stops playing, or capturing, as the stop button does", "`{\"value\": null}`", "409 no viewer"},
    {"viewer", "goto_frame", true, K::Integer,
     [](ScriptHost &h, const ScriptArguments &a) {
         if (!h.hasViewer())
             return noViewer();
         if (tapeWithoutDeck(h))
             return noDeck();
         ScriptHost::ClipRange r;
         if (h.clipRange(&r)) {
             // Frame numbers start at the clip's first frame, not at 0, and the upper bound is
             // exclusive. With first 100 and count 250, frames 100 to 349 are accepted, while 99
             // and 350 are refused.
             if (a.first < r.first || a.first >= r.first + r.count)
                 return R::error(400, QStringLiteral("frame %1 is outside the clip, whose frames are %2 to %3")
                                          .arg(a.first).arg(r.first).arg(r.first + r.count - 1));
         } else if (!h.deckControlled()) {
             // Reached when there is no range and no deck. With a deck but no range, the frame
             // goes on unchecked, as there are no bounds to compare it with.
             return noClip();
         }
         h.gotoFrame(a.first);
         return R::ok(jsonIntReply(a.first));
     },
     "a frame number of the clip (see `range`)", "moves the viewer (or the deck) to the frame",
     "the frame asked for; `current_frame` shows it once the picture is there",
     "400 not a number, or outside the clip; 409 no viewer, or no clip is loaded and no deck is under control, or "
     "edit to tape without a deck under control"},
    {"viewer", "goto_in_point", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) { return gotoMark(h, true); },
     "-", "moves the viewer (or the deck) to the in point, as the go-to-in button does",
     "the in point's frame (null on a deck)",
     "409 no viewer, or no clip is loaded and no deck is under control, or edit to tape without a deck under "
     "control"},
    {"viewer", "goto_out_point", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) { return gotoMark(h, false); },
     "-", "moves the viewer (or the deck) to the out point, as the go-to-out button does",
     "the out point's frame (null on a deck)",
     "409 no viewer, or no clip is loaded and no deck is under control, or edit to tape without a deck under "
     "control"},

    {"capture", "start_record", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return noViewer();
         // Comes before the isCapturing() test, because a take that is still being written counts
         // as capturing too, and the script would otherwise read that a capture is running
         // although it has already stopped it.
         if (h.captureStatus().finishing)
             return R::error(409, QStringLiteral("the last capture's file is still being written: start again once "
                                                 "stop_record has answered"));
         if (h.isCapturing())
             return R::error(409, QStringLiteral("a capture is already running"));
         // The device tests come before the switch to capture mode, so a request that fails here
         // leaves the viewer's mode alone.
         if (h.deviceIndex() < 0)
             return R::error(409, QStringLiteral("no device is selected"));
         if (!h.canCapture())
             return R::error(409, QStringLiteral("the device has no input to capture"));
         switchToCapture(h);
         // switchToCapture() reports nothing, so the mode is read again. Recording must not be
         // started from another mode.
         if (h.viewerMode() != 0)
             return R::error(409, QStringLiteral("capture mode could not be chosen"));
         // Refused before anything starts: no file is made.
         const QString refused = h.captureRefusal();
         // By now the viewer is in capture mode, and it stays there when the capture is refused.
         if (!refused.isEmpty())
             return R::error(409, QStringLiteral("the capture cannot start: %1").arg(refused));
         h.crashRecord();
         // Read after the start, since crashRecord() returns nothing here. Both the success and
         // the file name come from this status.
         const ScriptHost::CaptureStatus status = h.captureStatus();
         if (!status.recording)
             return R::error(409, status.error.isEmpty()
                                      ? QStringLiteral("the capture did not start")
                                      : QStringLiteral("the capture did not start: %1").arg(status.error));
         return R::checked(jsonStringReply(status.file));
     },
     "-", "switches to capture mode and starts recording the input at once, as the record button does",
     "the file being recorded: `{\"value\": \"/captures/take_01.mov\"}`",
     "409 no viewer, no device, a device without input, a device that no longer answers (removed), a capture "
     "folder without room for a second of the capture, a capture already running (or the last one's file still "
     "being written after `stop_record`), or the capture did not start (each with the reason, e.g. the capture "
     "folder is missing or the file exists)"},
    {"capture", "stop_record", true, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return noViewer();
         // Also true while an earlier stop is still writing its file, so a second stop_record gets
         // past this line and waits for the same take.
         if (!h.isCapturing())
             return R::error(409, lastCaptureEnd(h));
         // Copied before the stop, because stopping may alter the status. stoppedCapture() needs
         // the old error to tell a capture that failed on its own from one ended by this command.
         ScriptHost::CaptureStatus before = h.captureStatus();
         // A second stop while the first one's take is still being written
         // answers with it.
         if (before.finishing)
             before.error.clear();
         else
             h.stop();
         // Asked again after the stop. If no file is being written any more, the result is known
         // and can be answered at once.
         if (!h.captureStatus().finishing)
             return stoppedCapture(h, before);
         // The frames still in the pool are being written and the file
         // closed off the GUI thread (a slow disk may take seconds): the
         // answer comes once the file is complete, and the program serves
         // other requests meanwhile. Boxes the stop's end opens are closed
         // as for any command.
         ScriptHost *host = &h;
         // The handler returns here without an answer, and `answer` delivers it later. `before` is
         // copied into the lambda because this function's locals are gone by then; the host is
         // held as a plain pointer and has to outlive the wait.
         return R::later([host, before](R::Answer answer) {
             // Shared by the two callbacks below: the first creates the guard and the second reads
             // it. The outer shared_ptr keeps the lambdas copyable, which a captured unique_ptr
             // would not.
             auto guard = std::make_shared<std::unique_ptr<ScriptModalGuard>>();
             const bool waiting = host->whenTakeFinished(
                 [guard] { *guard = std::make_unique<ScriptModalGuard>(); },
                 [host, before, guard, answer] {
                     const R reply = stoppedCapture(*host, before);
                     // With a guard, the reply goes through scriptReplyAfterBoxes(), so that boxes
                     // opened while the take was ending are taken into account. The pointer is
                     // tested because the guard exists only once the first callback has run.
                     answer(*guard ? scriptReplyAfterBoxes(reply, **guard) : reply);
                 });
             // The take may have finished between the test above and this registration. A false
             // result is treated as nothing left to wait for, and the answer is given here so that
             // the client is not left waiting.
             if (!waiting)
                 answer(stoppedCapture(*host, before));
         });
     },
     "-", "stops the capture; answers once the file is complete (its last frames written and the file closed), "
     "while other requests are served",
     "the file recorded: `{\"value\": \"/captures/take_01.mov\"}`",
     "409 no viewer, or no capture is running (with why the last one stopped, when it stopped on its own)"},
    {"capture", "dropped_frames", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         if (!h.hasViewer())
             return noViewer();
         qint64 dropped = 0;
         QString first;
         // Both values are filled by the call and used only when it returns true; false is
         // answered as the viewer not being in capture mode.
         if (!h.captureDrops(&dropped, &first))
             return R::error(409, QStringLiteral("the viewer is not in capture mode"));
         return R::ok(jsonDropsReply(dropped, first));
     },
     "-", "-",
     "the frames the running capture (or the last one) lost and the time code of the first: "
     "`{\"value\": {\"dropped\": 2,\"first_lost_timecode\": \"01:00:10:05\"}}` (null when none was lost)",
     "409 no viewer, or the viewer is not in capture mode"},
    {"capture", "status", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         // A script may poll this at any time, so a missing viewer gives null with status 200 and
         // not the 409 of the commands that act.
         if (!h.hasViewer())
             return R::ok(QStringLiteral("{\"value\": null}"));
         return captureStatusReply(h);
     },
     "-", "-",
     "whether a capture runs (a stopped capture whose file is still being written counts until the file is "
     "complete, as does one that stopped on its own until its file is), its file (or the last one's) and why the last capture stopped on its own "
     "(a write failure, dropped frames, a change of input format or a lost input signal, a device that stopped "
     "answering): "
     "`{\"value\": {\"recording\": false,\"file\": \"/captures/take_01.mov\",\"error\": null}}`",
     "-"},
    {"capture", "set_file_name", true, K::PathOrEmpty,
     [](ScriptHost &h, const ScriptArguments &a) {
         if (!h.hasViewer())
             return noViewer();
         // Stays empty when no argument was sent, and the later steps use that to tell a mere
         // change of mode from a request to set a name.
         QString name;
         if (!a.path.isEmpty()) {
             // Both tests of the name come before the mode is switched, so a name refused with 400
             // leaves the viewer in the mode it was in.
             name = nameInsideCaptureFolder(h, a.path);
             if (name.isEmpty())
                 return R::error(400, QStringLiteral("the file name must lie inside the capture folder"));
             if (!isConfinedFileName(name))
                 return R::error(400, QStringLiteral("the capture setup takes no file name with \"..\", a "
                                                     "backslash or a control character, or longer than %1 "
                                                     "characters")
                                          .arg(kMaxScriptedNameLength));
         }
         switchToCapture(h);
         if (h.viewerMode() != 0)
             return R::error(409, QStringLiteral("capture mode could not be chosen"));
         // Without a name the switch to capture mode was the whole task.
         if (name.isEmpty())
             return R::ok();
         const QString refused = h.scriptSetUserParam(QStringLiteral("file_name"), name);
         // A reason in text means that the name was not set. The request was readable, so this is
         // 409 and not 400; the viewer is in capture mode by now.
         if (!refused.isEmpty())
             return R::error(409, refused);
         // Read back instead of repeating `name`, because the name set can differ: "_" is appended
         // when the file already exists. Scripts should go on with the name in the answer.
         return R::checked(jsonStringReply(h.captureFileName()));
     },
     "a file name, or a path (with `?` for `/`) inside the capture folder; may be empty",
     "switches to capture mode (also with no argument) and sets the capture file name; when a file of that "
     "name exists, `_` is appended (up to four times)",
     "the file name set (null with no argument)",
     "400 outside the capture folder, or a name the capture setup refuses (`..`, `\\`, control characters, "
     "over 200 characters); 409 no viewer, capture mode not available, or no free name"},

    {"prefs", "size", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) { return widgetSize(h.scriptPreferencesDialog()); },
     "-", "-", "the preferences dialog's size, as `app/size`", "-"},
    {"prefs", "set_size", true, K::Size,
     [](ScriptHost &h, const ScriptArguments &a) { return resizeWidget(h.scriptPreferencesDialog(), a); },
     "`<width>x<height>`", "resizes the preferences dialog", "the new size", "those of `app/set_size`"},
    {"prefs", "position", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) { return widgetPosition(h.scriptPreferencesDialog()); },
     "-", "-", "the preferences dialog's position, as `app/position`", "-"},
    {"prefs", "set_position", true, K::Point,
     [](ScriptHost &h, const ScriptArguments &a) { return moveWidget(h.scriptPreferencesDialog(), a); },
     "`<x>,<y>`", "moves the preferences dialog", "the new position", "those of `app/set_position`"},
    {"prefs", "visible", false, K::None,
     [](ScriptHost &h, const ScriptArguments &) {
         // The dialog may not exist, which counts as not shown. set_visible does not create one
         // either; it answers 409.
         QWidget *w = h.scriptPreferencesDialog();
         return R::ok(jsonBoolReply(w && w->isVisible()));
     },
     "-", "-", "whether the preferences dialog is shown: `{\"value\": false}`", "-"},
    {"prefs", "set_visible", true, K::Bool,
     [](ScriptHost &h, const ScriptArguments &a) {
         QWidget *w = h.scriptPreferencesDialog();
         if (!w)
             return R::error(409, QStringLiteral("the window does not exist"));
         w->setVisible(a.flag);
         // The dialog's own state decides, so asking for the state it is already in succeeds.
         if (w->isVisible() != a.flag)
             return R::error(409, QStringLiteral("the dialog did not change"));
         return R::checked(jsonBoolReply(w->isVisible()));
     },
     "`false` (any case) or `0` hides, anything else shows", "shows or hides the preferences dialog",
     "the new state, as `visible` answers it", "409 the dialog did not change"},

    {"log", "*", false, K::Any, [](ScriptHost &, const ScriptArguments &) { return R::ok(); },
     "anything", "-", "`{\"value\": null}`; nothing is done (kept for scripts that write to it)", "-"},
};

} // namespace

// The array is visible in this file only, so its length is passed out through `count`, which must
// not be null. The pointer stays valid while the program runs, and the caller must not free it.
const ScriptCommand *scriptCommandTable(int *count)
{
    *count = int(sizeof(kCommands) / sizeof(kCommands[0]));
    return kCommands;
}

// Returns the first row that fits, or null. `targetKnown`, which may be null, lets the caller tell
// an unknown target from an unknown command of a known one: "viewer/fly" gives null with true,
// "deck/play" gives null with false.
const ScriptCommand *findScriptCommand(const QString &target, const QString &command, bool *targetKnown)
{
    bool known = false;
    const ScriptCommand *found = nullptr;
    for (const ScriptCommand &row : kCommands) {
        if (target != QLatin1String(row.target))
            continue;
        // Noted before the command is compared, so it holds even when no row of this target fits.
        known = true;
        // A "*" row takes any command name, the empty one included, so a row placed after it under
        // the same target would never be reached.
        if (qstrcmp(row.command, "*") == 0 || command == QLatin1String(row.command)) {
            found = &row;
            break;
        }
    }
    if (targetKnown)
        *targetKnown = known;
    return found;
}

// Turns the argument's text into the field that the command's kind calls for. On false, `error`
// holds the text for the answer, so it must not be null. `args` should be a fresh object: paths
// are appended to its list, and fields of other kinds are left as they were.
bool readScriptArguments(ScriptArgumentKind kind, const QString &text, ScriptArguments *args, QString *error)
{
    // Kept for all kinds. Word commands such as set_mode read it directly.
    args->text = text;
    // PathOrEmpty is the one kind that uses its argument but may go without: set_file_name then
    // just switches the mode.
    const bool needsText = kind != K::None && kind != K::Any && kind != K::PathOrEmpty;
    if (needsText && text.isEmpty()) {
        *error = QStringLiteral("the command needs an argument");
        return false;
    }
    switch (kind) {
    // An argument sent to a command that takes none is not an error; it is kept in `text` and the
    // command does not look at it.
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
        // There is no failure here: a non-empty text that does not mean false counts as true, so
        // "no" shows a panel instead of hiding it.
        args->flag = scriptArgumentBool(text);
        return true;
    case K::Size:
        // "1280x720" gives first 1280 and second 720. A negative number is refused as unreadable,
        // while 0 passes and is left to resizeWidget(), which knows the window's limits.
        if (scriptArgumentPair(text, QLatin1Char('x'), &args->first, &args->second) && args->first >= 0
            && args->second >= 0)
            return true;
        *error = QStringLiteral("\"%1\" is not a size written <width>x<height>").arg(text);
        return false;
    case K::Point:
        // Negative numbers are allowed, unlike for a size, because a screen to the left of or
        // above the primary one has negative coordinates. Whether a screen lies there is for
        // moveWidget() to decide.
        if (scriptArgumentPair(text, QLatin1Char(','), &args->first, &args->second))
            return true;
        *error = QStringLiteral("\"%1\" is not a position written <x>,<y>").arg(text);
        return false;
    case K::Path:
    case K::PathOrEmpty:
        // Only converts the text. Whether the file exists or may be used is tested by the command
        // itself, so those errors get their own status.
        args->path = scriptArgumentPath(text);
        return true;
    case K::PathList:
        // Split before the parts are converted, so each path is read on its own. Empty parts are
        // kept: "a<=>" gives two entries, and add_files passes over the empty one.
        for (const QString &part : text.split(QStringLiteral("<=>"), Qt::KeepEmptyParts))
            args->paths << scriptArgumentPath(part);
        return true;
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can warn when a new kind is added without a case.
    return false;
}
