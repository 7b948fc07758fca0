// Every command of the scripting table against a recording host: its reply
// text, its status and what it asked of the application; the refusals of
// unknown words, malformed arguments, a running capture and a missing viewer;
// modal boxes closed and reported.
#include "ScriptTestSupport.h"

#include "ingestdesk/shell/script/ScriptCommandTable.h"
#include "ingestdesk/shell/script/ScriptCommands.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPair>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using ScriptTest::FakeHost;

namespace {

// Feeds requests, each a target, a command and an argument, to scriptCommand and compares what
// comes back with what the host recorded. Most tests are tables of rows that run() plays one at a
// time, each against its own FakeHost, so state set for one row cannot reach the next. Where the
// wording of an error or a modal box matters, the test calls scriptCommand itself. Stops that wait
// for their take need requests that overlap, so that test starts a real server and sends them with
// curl, using a host whose take ends only when finish() is called.
struct Case {
    // Bare pointers, not copies: a row made from a QByteArray's constData() is valid only while
    // that array lives. A named array in the test or a temporary inside the run() call itself
    // lasts long enough.
    const char *target, *command, *argument;
    int status;
    QString body;        // exact; "ERR" for any {"error": ...} text
    // Compared as a whole list, so {} is a claim too: on a refused row it says the command was
    // turned down before the host recorded any request.
    QStringList calls;   // what the host was asked, in order
    // Runs before the command to bring the host into the state the row needs; left null, the host
    // keeps its defaults.
    std::function<void(FakeHost &)> setup = nullptr;
    std::function<void(FakeHost &)> check = nullptr;
};

class ScriptCommandTest : public ::testing::Test {
protected:
    // Widgets may only be created once a QApplication exists, and the hosts have a main window.
    void SetUp() override { ScriptTest::ensureApplication(); }

    // Plays the rows in order. The comparisons are EXPECTs, so a failing row is reported and the
    // rows after it still run.
    void run(const QList<Case> &cases)
    {
        for (const Case &c : cases) {
            // All rows fail at the same few lines below, so the trace names the row by its
            // request, such as "/app/set_size/640x480".
            SCOPED_TRACE(QStringLiteral("/%1/%2/%3").arg(c.target, c.command, c.argument).toStdString());
            FakeHost host;
            if (c.setup)
                c.setup(host);
            const ScriptReply r = scriptCommand(host, QString::fromUtf8(c.target), QString::fromUtf8(c.command),
                                                QString::fromUtf8(c.argument));
            EXPECT_EQ(r.status, c.status);
            // "ERR" pins only the shape of the error and leaves its wording free to change. A test
            // that cares about the words has to look at the body itself.
            if (c.body == QLatin1String("ERR")) {
                EXPECT_TRUE(r.body.startsWith(QLatin1String("{\"error\": \""))) << r.body.toStdString();
            } else {
                EXPECT_EQ(r.body, c.body);
            }
            // The order counts as well: a start that recorded before it switched the mode would
            // fail here.
            EXPECT_EQ(host.calls, c.calls);
            if (c.check)
                c.check(host);
        }
    }
};

// Used by the rows that expect 409 because a take is running.
auto capturing = [](FakeHost &h) { h.capturing = true; };
auto noViewer = [](FakeHost &h) { h.viewer = false; };

} // namespace

// The host's window starts at 1280x800 at 40,30, larger than the screen, so reading that size
// succeeds while setting 801x600 is refused for a single pixel. Refused rows look at the window
// again to see that it kept its old size or place. Device indexes run from -1, meaning no device,
// to 1 here, so 2 and -2 are the first values outside on either side.
TEST_F(ScriptCommandTest, AppCommands)
{
    // The offscreen screens are 800x600; sizes and positions are held to them.
    run({
        {"app", "size", "", 200, "{\"value\": {\"w\": 1280,\"h\": 800}}", {}},
        {"app", "set_size", "640x480", 200, "{\"value\": {\"w\": 640,\"h\": 480}}", {}, nullptr,
         [](FakeHost &h) { EXPECT_EQ(h.mainWindow->size(), QSize(640, 480)); }},
        {"app", "set_size", "1280", 400, "ERR", {}, nullptr,
         [](FakeHost &h) { EXPECT_EQ(h.mainWindow->size(), QSize(1280, 800)); }},
        {"app", "set_size", "", 400, "ERR", {}},
        {"app", "set_size", "axb", 400, "ERR", {}},
        {"app", "set_size", "-5x10", 400, "ERR", {}},
        // Was taken: 3.7 GB of back buffer.
        {"app", "set_size", "30000x30000", 400, "ERR", {}, nullptr,
         [](FakeHost &h) { EXPECT_EQ(h.mainWindow->size(), QSize(1280, 800)); }},
        {"app", "set_size", "801x600", 400, "ERR", {}},
        {"app", "set_size", "300x200", 400, "ERR", {}, [](FakeHost &h) { h.mainWindow->setMinimumSize(400, 300); }},
        {"app", "position", "", 200, "{\"value\": {\"x\": 40,\"y\": 30}}", {}},
        {"app", "set_position", "100,50", 200, "{\"value\": {\"x\": 100,\"y\": 50}}", {}, nullptr,
         [](FakeHost &h) { EXPECT_EQ(h.mainWindow->pos(), QPoint(100, 50)); }},
        {"app", "set_position", "100", 400, "ERR", {}},
        {"app", "set_position", "30000,30000", 400, "ERR", {}, nullptr,
         [](FakeHost &h) { EXPECT_EQ(h.mainWindow->pos(), QPoint(40, 30)); }},
        {"app", "set_position", "-10,5", 400, "ERR", {}},
        {"app", "device_index", "", 200, "{\"value\": 0}", {}},
        {"app", "device_index", "", 200, "{\"value\": -1}", {}, [](FakeHost &h) { h.device = -1; }},
        {"app", "set_device_index", "1", 200, "{\"value\": 1}", {"selectDevice 1"}},
        {"app", "set_device_index", "-1", 200, "{\"value\": -1}", {"selectDevice -1"}},
        {"app", "set_device_index", "2", 400, "ERR", {}},
        {"app", "set_device_index", "-2", 400, "ERR", {}},
        {"app", "set_device_index", "abc", 400, "ERR", {}},
        {"app", "set_device_index", "1", 409, "ERR", {}, capturing},
        {"app", "quit", "", 200, "{\"value\": null}", {"quit"}, nullptr,
         [](FakeHost &h) { EXPECT_FALSE(h.mainWindow->isVisible()); }},
        {"app", "quit", "", 409, "ERR", {}, capturing},
        {"app", "unknown", "", 404, "ERR", {}},
        {"APP", "size", "", 404, "ERR", {}},
        {"", "", "", 404, "ERR", {}},
    });
}

// add_files takes all or nothing: one missing path refuses the whole list with 404 and the host is
// not asked. A folder is accepted here, whereas the viewer's load_file refuses one.
TEST_F(ScriptCommandTest, BinCommands)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.mov")), b = dir.filePath(QStringLiteral("b.mov"));
    // The files must exist, because a missing path is refused, but they may stay empty: the rows
    // expect 200 without any clip data in them.
    for (const QString &f : {a, b}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // In an argument '?' stands for '/', which already separates the parts of a request:
    // /tmp/x/a.mov is sent as ?tmp?x?a.mov. replace() changes the string it is called on, hence
    // the copy of a.
    const QByteArray argA = QString(a).replace(QLatin1Char('/'), QLatin1Char('?')).toUtf8();
    const QByteArray argB = QString(b).replace(QLatin1Char('/'), QLatin1Char('?')).toUtf8();
    // "<=>" separates the paths. In gap the doubled separator leaves an empty entry, which still
    // reaches the host (recorded as a||b) but does not appear in the reply. withMissing pairs a
    // good path with one that does not exist.
    const QByteArray both = argA + "<=>" + argB, gap = argA + "<=><=>" + argB, withMissing = argA + "<=>?nowhere?x.mov";
    const QByteArray folder = QString(dir.path()).replace(QLatin1Char('/'), QLatin1Char('?')).toUtf8();
    // The reply has the slashes back, so it is built from a and b and not from the encoded
    // arguments. Both the plain list and the one with a gap must answer exactly this.
    const QString listed = QStringLiteral("{\"value\": [\"%1\",\"%2\"]}").arg(a, b);
    run({
        {"bin", "files", "", 200, "{\"value\": []}", {}},
        {"bin", "files", "", 200, "{\"value\": [\"a.mov\",\"C:\\\\b.mov\"]}", {},
         [](FakeHost &h) { h.items = QStringList{"a.mov", "C:\\b.mov"}; }},
        {"bin", "files", "", 200, "{\"value\": []}", {}, [](FakeHost &h) {
             // An item is set although there is no bin, so the empty list in the reply must come
             // from the missing bin and not from a host without items.
             h.bin = false;
             h.items = QStringList{"x"};
         }},
        {"bin", "add_files", both.constData(), 200, listed, {"addBinFiles " + a + "|" + b}},
        {"bin", "add_files", gap.constData(), 200, listed, {"addBinFiles " + a + "||" + b}},
        {"bin", "add_files", folder.constData(), 200, "{\"value\": [\"" + dir.path() + "\"]}",
         {"addBinFiles " + dir.path()}},
        // Was accepted: nothing of it is added.
        {"bin", "add_files", withMissing.constData(), 404, "ERR", {}},
        {"bin", "add_files", "?dev?zero", 400, "ERR", {}},
        {"bin", "add_files", "", 400, "ERR", {}},
        {"bin", "add_files", "<=>", 400, "ERR", {}},
        {"bin", "add_files", argA.constData(), 409, "ERR", {}, [](FakeHost &h) { h.bin = false; }},
        {"bin", "visible", "", 200, "{\"value\": true}", {}},
        {"bin", "set_visible", "FALSE", 200, "{\"value\": false}", {"setBinVisible 0"}},
        {"bin", "set_visible", "0", 200, "{\"value\": false}", {"setBinVisible 0"}},
        {"bin", "set_visible", "no", 200, "{\"value\": true}", {"setBinVisible 1"}},
        {"bin", "set_visible", "", 400, "ERR", {}},
    });
}

// What a command may do depends on the viewer, the mode, the loaded clip and the deck, and the
// setups below combine these. The order of the checks shows in goto_frame: with nothing loaded an
// empty argument gets 400 but "5" gets 409, so the argument is judged before the state. With a
// deck and no clip, "5" is accepted, as there is no range to hold it to.
TEST_F(ScriptCommandTest, ViewerCommands)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mov"));
    {
        // Left empty on purpose: whether it counts as a clip is decided by the host, which accepts
        // it unless loadRefusal is set, and then the answer is 415.
        QFile file(clip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QByteArray arg = QString(clip).replace(QLatin1Char('/'), QLatin1Char('?')).toUtf8();
    const QString answered = QStringLiteral("{\"value\": \"%1\"}").arg(clip);
    // Makes a setup that puts the host in mode m: 0 is capture, 1 playback (the host's default)
    // and 2 edit to tape. Another number, such as 7, is reported as capture. m is captured by
    // value because the setup runs after this call has returned.
    auto mode = [](int m) { return [m](FakeHost &h) { h.mode = m; }; };
    auto loaded = [](FakeHost &h) {
        h.loaded = QStringLiteral("/clips/a.mov");
        // First frame, count, in point and out point. The last frame is 100 + 50 - 1 = 149, so
        // goto_frame accepts 100 and 149 and refuses 99 and 150.
        h.range = {100, 50, 110, 139};
    };
    // A clip is loaded and has a range, yet range must answer null and the moves 409, so having a
    // clip is not enough in this mode.
    auto tapeNoDeck = [loaded](FakeHost &h) {
        loaded(h);
        h.mode = 2;
    };
    // Differs from tapeNoDeck only in the deck, so the deck alone explains the different answers.
    // The range still applies: 150 is refused here too.
    auto tapeWithDeck = [loaded](FakeHost &h) {
        loaded(h);
        h.mode = 2;
        h.deck = true;
    };
    run({
        {"viewer", "mode", "", 200, "{\"value\": \"playback\"}", {}},
        {"viewer", "mode", "", 200, "{\"value\": \"edit_to_tape\"}", {}, mode(2)},
        {"viewer", "mode", "", 200, "{\"value\": \"capture\"}", {}, mode(0)},
        {"viewer", "mode", "", 200, "{\"value\": \"capture\"}", {}, mode(7)},
        {"viewer", "mode", "", 200, "{\"value\": null}", {}, noViewer},
        {"viewer", "set_mode", "capture", 200, "{\"value\": \"capture\"}", {"setViewerMode 0"}},
        {"viewer", "set_mode", "playback", 200, "{\"value\": \"playback\"}", {"setViewerMode 1"}},
        {"viewer", "set_mode", "edit_to_tape", 200, "{\"value\": \"edit_to_tape\"}", {"setViewerMode 2"}},
        {"viewer", "set_mode", "output", 200, "{\"value\": \"edit_to_tape\"}", {"setViewerMode 2"}},
        {"viewer", "set_mode", "Output", 400, "ERR", {}},
        {"viewer", "set_mode", "", 400, "ERR", {}},
        {"viewer", "set_mode", "capture", 409, "ERR", {}, noViewer},
        {"viewer", "set_mode", "capture", 409, "ERR", {}, capturing},
        {"viewer", "settings_visible", "", 200, "{\"value\": false}", {}},
        {"viewer", "settings_visible", "", 200, "{\"value\": false}", {}, [](FakeHost &h) {
             // The flag says visible while the viewer is gone; the expected false shows that the
             // missing viewer wins.
             h.viewer = false;
             h.settingsVisible = true;
         }},
        {"viewer", "set_settings_visible", "true", 200, "{\"value\": true}", {"setViewerSettingsVisible 1"}},
        {"viewer", "set_settings_visible", "", 400, "ERR", {}},
        {"viewer", "load_file", arg.constData(), 200, answered, {"loadFile " + clip}},
        {"viewer", "load_file", "", 400, "ERR", {}},
        {"viewer", "load_file", arg.constData(), 409, "ERR", {}, noViewer},
        {"viewer", "load_file", arg.constData(), 409, "ERR", {}, capturing},
        // Were answered 200 with nothing loaded; never handed to the viewer.
        {"viewer", "load_file", "?nowhere?x.mov", 404, "ERR", {}},
        {"viewer", "load_file", "?tmp", 400, "ERR", {}},
        {"viewer", "load_file", "?dev?zero", 400, "ERR", {}},
        // A file the viewer cannot read as a clip.
        {"viewer", "load_file", arg.constData(), 415, "ERR", {"loadFile " + clip},
         [](FakeHost &h) { h.loadRefusal = QStringLiteral("not a clip"); }},
        {"viewer", "loaded_file", "", 200, "{\"value\": null}", {}},
        {"viewer", "loaded_file", "", 200, "{\"value\": \"C:/clips/\\u00e9.mov\"}", {},
         [](FakeHost &h) { h.loaded = QStringLiteral("C:/clips/\u00e9.mov"); }},
        {"viewer", "loaded_file", "", 200, "{\"value\": \"a\\\\b.mov\"}", {},
         [](FakeHost &h) { h.loaded = QStringLiteral("a\\b.mov"); }},
        {"viewer", "play_file", arg.constData(), 200, answered, {"loadFile " + clip, "play"}},
        {"viewer", "play_file", "?nowhere?x.mov", 404, "ERR", {}},
        {"viewer", "play_file", "", 400, "ERR", {}},
        {"viewer", "frames", "", 200, "{\"value\": 250}", {}, [](FakeHost &h) { h.frames = 250; }},
        {"viewer", "frames", "", 200, "{\"value\": 0}", {}, noViewer},
        {"viewer", "range", "", 200, "{\"value\": null}", {}},
        {"viewer", "range", "", 200, "{\"value\": {\"first\": 100,\"count\": 50,\"in\": 110,\"out\": 139}}", {},
         loaded},
        {"viewer", "current_frame", "", 200, "{\"value\": 7}", {}, [](FakeHost &h) { h.frame = 7; }},
        {"viewer", "play", "", 200, "{\"value\": null}", {"play"}, loaded},
        {"viewer", "play", "", 200, "{\"value\": null}", {"play"}, [](FakeHost &h) { h.deck = true; }},
        {"viewer", "play", "", 409, "ERR", {}},
        {"viewer", "pause", "", 200, "{\"value\": null}", {"pause"}},
        {"viewer", "stop", "", 200, "{\"value\": null}", {"stop"}},
        {"viewer", "stop", "", 409, "ERR", {}, noViewer},
        {"viewer", "goto_frame", "120", 200, "{\"value\": 120}", {"gotoFrame 120"}, loaded},
        {"viewer", "goto_frame", "100", 200, "{\"value\": 100}", {"gotoFrame 100"}, loaded},
        {"viewer", "goto_frame", "149", 200, "{\"value\": 149}", {"gotoFrame 149"}, loaded},
        // Were answered 200 and did nothing.
        {"viewer", "goto_frame", "150", 400, "ERR", {}, loaded},
        {"viewer", "goto_frame", "99", 400, "ERR", {}, loaded},
        {"viewer", "goto_frame", "-1", 400, "ERR", {}, loaded},
        {"viewer", "goto_frame", "5", 409, "ERR", {}},
        {"viewer", "goto_frame", "5", 200, "{\"value\": 5}", {"gotoFrame 5"}, [](FakeHost &h) { h.deck = true; }},
        {"viewer", "goto_frame", "12x", 400, "ERR", {}, loaded},
        {"viewer", "goto_frame", "", 400, "ERR", {}},
        {"viewer", "goto_in_point", "", 200, "{\"value\": 110}", {"gotoInPoint"}, loaded,
         [](FakeHost &h) { EXPECT_EQ(h.frame, 110); }},
        {"viewer", "goto_out_point", "", 200, "{\"value\": 139}", {"gotoOutPoint"}, loaded,
         [](FakeHost &h) { EXPECT_EQ(h.frame, 139); }},
        {"viewer", "goto_in_point", "", 409, "ERR", {}},
        {"viewer", "goto_out_point", "", 409, "ERR", {}, [](FakeHost &h) {
             // With a clip loaded, only capture mode is left as the reason for the 409.
             h.loaded = QStringLiteral("/clips/a.mov");
             h.mode = 0;
         }},
        // Edit to tape moves the tape: without a deck under control, were
        // answered 200 (range: the tape's timeline) with nothing moving.
        {"viewer", "range", "", 200, "{\"value\": null}", {}, tapeNoDeck},
        {"viewer", "goto_frame", "120", 409, "ERR", {}, tapeNoDeck},
        {"viewer", "goto_in_point", "", 409, "ERR", {}, tapeNoDeck},
        {"viewer", "goto_out_point", "", 409, "ERR", {}, tapeNoDeck},
        {"viewer", "play", "", 409, "ERR", {}, tapeNoDeck},
        {"viewer", "range", "", 200, "{\"value\": {\"first\": 100,\"count\": 50,\"in\": 110,\"out\": 139}}", {},
         tapeWithDeck},
        {"viewer", "goto_frame", "120", 200, "{\"value\": 120}", {"gotoFrame 120"}, tapeWithDeck},
        {"viewer", "goto_frame", "150", 400, "ERR", {}, tapeWithDeck},
        {"viewer", "play", "", 200, "{\"value\": null}", {"play"}, tapeWithDeck},
        {"viewer", "Play", "", 404, "ERR", {}},
    });
}

// start_record switches to capture mode first, and skips that step when the mode is already 0. A
// missing device or input is refused before the switch, so those rows record no calls, whereas a
// recording that fails to start is noticed only after both calls. set_file_name takes a bare name
// or one directly inside the capture folder, and answers with the bare name: ?captures?take2 gives
// take2.
TEST_F(ScriptCommandTest, CaptureCommands)
{
    // A take that ended by itself: nothing is running, but its file and reason remain. stop_record
    // then has nothing to stop and answers 409 without calling the host, while status still
    // reports both.
    auto failed = [](FakeHost &h) {
        h.capturing = false;
        h.captureFile = QStringLiteral("/captures/take_03.mov");
        h.captureError = QStringLiteral("Writing the captured file failed (error 28), stopping capture.");
    };
    run({
        {"capture", "start_record", "", 200, "{\"value\": \"/captures/untitled_01.mov\"}",
         {"setModeSegment 0", "crashRecord"}},
        {"capture", "start_record", "", 200, "{\"value\": \"/captures/untitled_01.mov\"}", {"crashRecord"},
         [](FakeHost &h) { h.mode = 0; }},
        {"capture", "start_record", "", 409, "ERR", {}, capturing},
        {"capture", "start_record", "", 409, "ERR", {}, noViewer},
        // Were answered 200 with no capture running.
        {"capture", "start_record", "", 409, "ERR", {}, [](FakeHost &h) { h.device = -1; }},
        {"capture", "start_record", "", 409, "ERR", {}, [](FakeHost &h) { h.input = false; }},
        {"capture", "start_record", "", 409, "ERR", {"setModeSegment 0", "crashRecord"},
         [](FakeHost &h) { h.recordFails = true; }},
        {"capture", "stop_record", "", 200, "{\"value\": \"/captures/take_01.mov\"}", {"stop"},
         [](FakeHost &h) {
             // The file has a name of its own, so the reply can be told from the host's
             // untitled_01. The mode stays at playback, which shows that stopping a take does not
             // depend on the mode.
             h.capturing = true;
             h.captureFile = QStringLiteral("/captures/take_01.mov");
         }},
        {"capture", "stop_record", "", 409, "ERR", {}},
        // A capture that failed on its own says why.
        {"capture", "stop_record", "", 409, "ERR", {}, failed,
         [](FakeHost &h) { (void)h; }},
        {"capture", "status", "", 200, "{\"value\": {\"recording\": false,\"file\": null,\"error\": null}}", {}},
        {"capture", "status", "",  200,
         "{\"value\": {\"recording\": false,\"file\": \"/captures/take_03.mov\",\"error\": \"Writing the captured "
         "file failed (error 28), stopping capture.\"}}",
         {}, failed},
        {"capture", "status", "", 200, "{\"value\": null}", {}, noViewer},
        {"capture", "set_file_name", "", 200, "{\"value\": null}", {"setModeSegment 0"}},
        {"capture", "set_file_name", "take1", 200, "{\"value\": \"take1\"}",
         {"setModeSegment 0", "scriptSetUserParam file_name take1"}},
        {"capture", "set_file_name", "?captures?take2", 200, "{\"value\": \"take2\"}",
         {"setModeSegment 0", "scriptSetUserParam file_name take2"}},
        {"capture", "set_file_name", "take1", 409, "ERR", {"setModeSegment 0", "scriptSetUserParam file_name take1"},
         [](FakeHost &h) { h.refuseName = QStringLiteral("no free name"); }},
        {"capture", "set_file_name", "?captures?..?etc?passwd", 400, "ERR", {}},
        {"capture", "set_file_name", "?tmp?take3", 400, "ERR", {}},
        {"capture", "set_file_name", "sub?take4", 400, "ERR", {}},
        {"capture", "set_file_name", "..", 400, "ERR", {}},
        // Were answered 200 with nothing set.
        {"capture", "set_file_name", "a..b", 400, "ERR", {}},
        {"capture", "set_file_name", "a\\b", 400, "ERR", {}},
        {"capture", "set_file_name", "a\x01" "b", 400, "ERR", {}},
        {"capture", "set_file_name", QByteArray(300, 'n').constData(), 400, "ERR", {}},
        {"capture", "dropped_frames", "", 200, "{\"value\": {\"dropped\": 0,\"first_lost_timecode\": null}}", {},
         [](FakeHost &h) { h.mode = 0; }},
        {"capture", "dropped_frames", "", 200,
         "{\"value\": {\"dropped\": 3,\"first_lost_timecode\": \"01:00:00;04\"}}", {},
         [](FakeHost &h) {
             // dropped_frames answers only in capture mode; the row that leaves the host in
             // playback gets 409. The timecode is null as long as no frame was lost.
             h.mode = 0;
             h.dropped = 3;
             h.firstLost = QStringLiteral("01:00:00;04");
         }},
        {"capture", "dropped_frames", "", 409, "ERR", {}},
        {"capture", "dropped_frames", "", 409, "ERR", {}, noViewer},
    });
    // The error of a failed capture names its reason.
    FakeHost host;
    // Done outside the table because "ERR" would check only the start of the body. capturing stays
    // false, so the stored reason is the only sign of the take.
    host.captureError = QStringLiteral("Dropped frames, stopping capture.");
    const ScriptReply r = scriptCommand(host, QStringLiteral("capture"), QStringLiteral("stop_record"), QString());
    EXPECT_TRUE(r.body.contains(QLatin1String("Dropped frames"))) << r.body.toStdString();
    // A write failed and the viewer has not acted on it yet: the stop ends
    // the capture and answers why it had already stopped (was 200).
    FakeHost pending;
    // Both flags are set at once: the engine has given up, but the host still counts the capture
    // as running.
    pending.capturing = pending.engineStopped = true;
    pending.captureError = QStringLiteral("Writing the captured file failed (error 27), stopping capture.");
    const ScriptReply p = scriptCommand(pending, QStringLiteral("capture"), QStringLiteral("stop_record"), QString());
    EXPECT_EQ(p.status, 409);
    EXPECT_TRUE(p.body.contains(QLatin1String("Writing the captured file failed"))) << p.body.toStdString();
    // Unlike a take that is already over, this one is still stopped, exactly once, even though the
    // reply is an error. Without that call the host would go on counting it as running.
    EXPECT_EQ(pending.calls, QStringList{QStringLiteral("stop")});
}

namespace {

// A host whose stop finishes the take later, as the viewer does under a
// slow disk: the capture counts as running until finish().
class FinishingHost : public FakeHost {
public:
    // The base call records "stop"; the flags are set after it, so whatever it does to capturing,
    // the take still counts as running until finish().
    void stop() override
    {
        FakeHost::stop();
        capturing = finishing = true;
    }
    // The base class cannot see this class's flag, so it is added to the status here. It is what
    // lets a start be refused because the take is still being written.
    CaptureStatus captureStatus() override
    {
        CaptureStatus s = FakeHost::captureStatus();
        s.finishing = finishing;
        return s;
    }
    // True means the callbacks are kept and finish() will call them; false means no take is
    // finishing, and they are dropped without being called.
    bool whenTakeFinished(std::function<void()> ending, std::function<void()> ended) override
    {
        if (!finishing)
            return false;
        waiters.append({std::move(ending), std::move(ended)});
        return true;
    }
    // Ends the take and releases those waiting on it in two rounds: with two waiters the order is
    // ending, ending, ended, ended, so no ended runs before every ending has.
    void finish()
    {
        // Cleared before the callbacks run, so one that asks for the status already sees the take
        // as over.
        finishing = capturing = false;
        // Empties the member before the calls, so a callback that adds a waiter does not change
        // the list being walked, and no waiter is called twice.
        const auto now = std::exchange(waiters, {});
        // Either callback may be empty, and calling an empty std::function throws, hence the
        // checks in both loops.
        for (const auto &w : now)
            if (w.first)
                w.first();
        for (const auto &w : now)
            if (w.second)
                w.second();
    }
    bool finishing = false;
    // Each pair holds ending first and ended second. The tests poll the size to learn how many
    // stops are waiting.
    QList<QPair<std::function<void()>, std::function<void()>>> waiters;
};

// stop_record in the background; its whole reply once it ends.
struct PendingRequest {
    // Sends the request from a separate process and returns without waiting for the reply, so the
    // test can go on while the request is open. The token is needed because stop_record changes
    // state.
    PendingRequest(const ScriptTest::Server &s, const QString &path)
    {
        // -i puts the status line and headers into the output, so a reply can be compared whole.
        // -m 60 makes curl give up after 60 seconds, so a stop that is never answered still ends.
        process.start(QStringLiteral("curl"), {"-s", "-i", "-m", "60", "-H",
                                               QStringLiteral("X-Zav-Token: ") + QString::fromLatin1(s.settings.token),
                                               s.url(path)});
        process.waitForStarted(10000);
    }
    // Judged by the process alone: curl exits once it has the full reply, but also when it runs
    // into its time limit, so the content has to be checked through reply().
    bool answered() const { return process.state() == QProcess::NotRunning; }
    QByteArray reply()
    {
        // Turns the event loop instead of blocking on the process, so the server can go on and
        // write the very reply this waits for. The count bounds the wait.
        for (int i = 0; i < 6000 && !answered(); ++i)
            ScriptTest::spin(10);
        // Without a reply this is empty or incomplete, so the comparison in the test fails instead
        // of the test hanging.
        return process.readAll();
    }
    QProcess process;
};

} // namespace

// A stop whose take is still being written answers once it is done, while
// the server answers the others meanwhile: a query, a refused start (with
// why), a second stop (answered with the first). The server's stop answers
// a waiting stop 503.
TEST_F(ScriptCommandTest, AStopAnswersOnceItsTakeIsFinishedAndOthersAreServedMeanwhile)
{
    // Declared before the server, which keeps a pointer to it: locals are destroyed in reverse
    // order, so the host outlives the server.
    FinishingHost host;
    host.capturing = true;
    host.mode = 0;
    host.captureFile = QStringLiteral("/captures/take_01.mov");
    ScriptTest::Server s(&host);
    ASSERT_GT(s.port, 0);
    PendingRequest stop(s, QStringLiteral("/capture/stop_record"));
    // finishing turns true inside the host's stop(), so it shows that the request has arrived. The
    // requests below prove something only if they come after that.
    for (int i = 0; i < 3000 && !host.finishing; ++i)
        ScriptTest::spin(10);
    ASSERT_TRUE(host.finishing) << "the stop did not arrive";
    EXPECT_EQ(ScriptTest::curl(s, QStringLiteral("/viewer/mode")),
              ScriptTest::expectedReply(200, "{\"value\": \"capture\"}"));
    // Only the status and the telling phrase are checked, not the full text of the refusal.
    const QByteArray refused = ScriptTest::curl(s, QStringLiteral("/capture/start_record"));
    EXPECT_TRUE(refused.startsWith("HTTP/1.0 409 ") && refused.contains("still being written")) << refused.toStdString();
    // recording stays true while the take is being written, although the stop has already reached
    // the host.
    EXPECT_EQ(ScriptTest::curl(s, QStringLiteral("/capture/status")),
              ScriptTest::expectedReply(
                  200, "{\"value\": {\"recording\": true,\"file\": \"/captures/take_01.mov\",\"error\": null}}"));
    PendingRequest second(s, QStringLiteral("/capture/stop_record"));
    // Waits until the second stop is registered as well; if finish() ran earlier, that stop would
    // find no take to join.
    for (int i = 0; i < 3000 && host.waiters.size() < 2; ++i)
        ScriptTest::spin(10);
    ASSERT_EQ(host.waiters.size(), 2);
    EXPECT_FALSE(stop.answered());
    // The second stop joined the take already finishing and did not stop the host again.
    EXPECT_EQ(host.calls.count(QStringLiteral("stop")), 1);
    host.finish();
    const QByteArray done = ScriptTest::expectedReply(200, "{\"value\": \"/captures/take_01.mov\"}");
    EXPECT_EQ(stop.reply(), done);
    EXPECT_EQ(second.reply(), done);

    // The server stops while a stop waits for its take.
    host.capturing = true;
    // finish() cleared the flags and the waiters, so with capturing set again this is a new take,
    // and the loop below waits for this request's own entry.
    PendingRequest cut(s, QStringLiteral("/capture/stop_record"));
    for (int i = 0; i < 3000 && host.waiters.isEmpty(); ++i)
        ScriptTest::spin(10);
    ASSERT_EQ(host.waiters.size(), 1);
    s.server->stop();
    EXPECT_TRUE(cut.reply().startsWith("HTTP/1.0 503 ")) << "the waiting stop was not answered";
    // The host still holds the callbacks of the request that was cut off. They run now, after the
    // server has stopped and the 503 has gone out.
    host.finish();
}

// Sizes and positions are checked on the dialog itself, as these commands leave no entry in the
// host's calls. 700x500 fits the 800x600 screen and 30000x30000 does not. The log target answers
// null to whatever command and argument it gets, even empty ones.
TEST_F(ScriptCommandTest, PrefsAndLogCommands)
{
    run({
        {"prefs", "size", "", 200, "{\"value\": {\"w\": 600,\"h\": 400}}", {}},
        {"prefs", "set_size", "700x500", 200, "{\"value\": {\"w\": 700,\"h\": 500}}", {}, nullptr,
         [](FakeHost &h) { EXPECT_EQ(h.prefs->size(), QSize(700, 500)); }},
        {"prefs", "set_size", "700", 400, "ERR", {}},
        {"prefs", "set_size", "30000x30000", 400, "ERR", {}},
        {"prefs", "position", "", 200, "{\"value\": {\"x\": 5,\"y\": 6}}", {},
         [](FakeHost &h) { h.scriptPreferencesDialog()->move(5, 6); }},
        {"prefs", "set_position", "10,20", 200, "{\"value\": {\"x\": 10,\"y\": 20}}", {}, nullptr,
         [](FakeHost &h) { EXPECT_EQ(h.prefs->pos(), QPoint(10, 20)); }},
        {"prefs", "set_position", "-30000,20", 400, "ERR", {}},
        {"prefs", "visible", "", 200, "{\"value\": false}", {}},
        {"prefs", "set_visible", "1", 200, "{\"value\": true}", {}, nullptr,
         [](FakeHost &h) { EXPECT_TRUE(h.prefs->isVisible()); }},
        {"prefs", "visible", "", 200, "{\"value\": true}", {}, [](FakeHost &h) { h.scriptPreferencesDialog()->show(); }},
        {"log", "anything", "at all", 200, "{\"value\": null}", {}},
        {"log", "", "", 200, "{\"value\": null}", {}},
    });
}

// Which commands need the token: exactly those that change something.
TEST_F(ScriptCommandTest, QueriesAreTheOnlyCommandsWithoutToken)
{
    // Written in the order of the table, because the lists are compared entry by entry: a new
    // query has to be added here at the same place. A command that changes something but is not
    // marked so would show up as an extra entry.
    const QStringList queries{"app/size",           "app/position",          "app/device_index",
                              "bin/files",          "bin/visible",           "viewer/mode",
                              "viewer/settings_visible", "viewer/loaded_file", "viewer/frames",
                              "viewer/range",       "viewer/current_frame",  "capture/dropped_frames",
                              "capture/status",     "prefs/size",            "prefs/position",
                              "prefs/visible",      "log/*"};
    int count = 0;
    const ScriptCommand *rows = scriptCommandTable(&count);
    QStringList found;
    for (int i = 0; i < count; ++i)
        if (!rows[i].changesState)
            found << QStringLiteral("%1/%2").arg(QLatin1String(rows[i].target), QLatin1String(rows[i].command));
    EXPECT_EQ(found, queries);
}

// A command that opens a modal box answers an error; the box is closed
// instead of waiting for a person.
TEST_F(ScriptCommandTest, ModalBoxesAreClosedAndReported)
{
    FakeHost host;
    // No button has the value -1, so it would reveal a box that never opened or never returned.
    int answer = -1;
    // The question cancels the close, as the bin's "save?" does.
    host.mainWindow->show();
    // exec() runs its own event loop and returns only when the box is closed, so the command has
    // to close it while its own call to the host is still in progress.
    host.onQuit = [&] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Save Bin"), QStringLiteral("Save the bin?"),
                        QMessageBox::Save | QMessageBox::Cancel);
        answer = box.exec();
    };
    const ScriptReply r = scriptCommand(host, QStringLiteral("app"), QStringLiteral("quit"), QString());
    EXPECT_EQ(r.status, 409);
    EXPECT_TRUE(r.body.contains(QLatin1String("Save Bin"))) << r.body.toStdString();
    // Both the title and the text of the box must be in the error, since nobody sees the box
    // itself.
    EXPECT_TRUE(r.body.contains(QLatin1String("Save the bin?"))) << r.body.toStdString();
    EXPECT_TRUE(host.mainWindow->isVisible());
    // Closing a message box that has a Cancel button counts as pressing Cancel, so the question is
    // declined and the window checked above stays open.
    EXPECT_EQ(answer, int(QMessageBox::Cancel));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A command without a box still answers normally afterwards.
    EXPECT_EQ(scriptCommand(host, QStringLiteral("app"), QStringLiteral("size"), QString()).status, 200);
}

// A notice closed on the way does not turn a change that happened into an
// error: choosing no device shows "no device" and still answers the change.
TEST_F(ScriptCommandTest, ANoticeDoesNotHideAChangeThatHappened)
{
    // In both halves a box opens during the command; what differs is whether the host ends up with
    // the device that was asked for, and that decides between 200 and 409.
    FakeHost host;
    host.onSelectDevice = [] {
        QMessageBox::information(nullptr, QStringLiteral("Ingest"), QStringLiteral("No Zav Device has been detected."));
    };
    const ScriptReply r = scriptCommand(host, QStringLiteral("app"), QStringLiteral("set_device_index"),
                                        QStringLiteral("-1"));
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.body, QStringLiteral("{\"value\": -1}"));
    EXPECT_EQ(host.device, -1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A change that did not happen answers the error, with the box's words.
    host.onSelectDevice = [&host] {
        // Leaves the host on 0, which is neither the requested 1 nor the -1 from the first half,
        // so the command finds that its change did not happen.
        host.device = 0;
        QMessageBox::critical(nullptr, QStringLiteral("Device"), QStringLiteral("The device is in use."));
    };
    const ScriptReply refused = scriptCommand(host, QStringLiteral("app"), QStringLiteral("set_device_index"),
                                              QStringLiteral("1"));
    EXPECT_EQ(refused.status, 409);
    EXPECT_TRUE(refused.body.contains(QLatin1String("The device is in use."))) << refused.body.toStdString();
}
