// Every command of the scripting table against a recording host: its reply
// text, its status and what it asked of the application; the refusals of
// unknown words, malformed arguments, a running capture and a missing viewer;
// modal boxes closed and reported.
#include "ScriptTestSupport.h"

#include "ingestdesk/shell/script/ScriptCommandTable.h"
#include "ingestdesk/shell/script/ScriptCommands.h"

#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <functional>

using ScriptTest::FakeHost;

namespace {

struct Case {
    const char *target, *command, *argument;
    int status;
    QString body;        // exact; "ERR" for any {"error": ...} text
    QStringList calls;   // what the host was asked, in order
    std::function<void(FakeHost &)> setup = nullptr;
    std::function<void(FakeHost &)> check = nullptr;
};

class ScriptCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ScriptTest::ensureApplication(); }

    void run(const QList<Case> &cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("/%1/%2/%3").arg(c.target, c.command, c.argument).toStdString());
            FakeHost host;
            if (c.setup)
                c.setup(host);
            const ScriptReply r = scriptCommand(host, QString::fromUtf8(c.target), QString::fromUtf8(c.command),
                                                QString::fromUtf8(c.argument));
            EXPECT_EQ(r.status, c.status);
            if (c.body == QLatin1String("ERR")) {
                EXPECT_TRUE(r.body.startsWith(QLatin1String("{\"error\": \""))) << r.body.toStdString();
            } else {
                EXPECT_EQ(r.body, c.body);
            }
            EXPECT_EQ(host.calls, c.calls);
            if (c.check)
                c.check(host);
        }
    }
};

auto capturing = [](FakeHost &h) { h.capturing = true; };
auto noViewer = [](FakeHost &h) { h.viewer = false; };

} // namespace

TEST_F(ScriptCommandTest, AppCommands)
{
    run({
        {"app", "size", "", 200, "{\"value\": {\"w\": 1280,\"h\": 800}}", {}},
        {"app", "set_size", "1280x720", 200, "", {}, nullptr,
         [](FakeHost &h) { EXPECT_EQ(h.mainWindow->size(), QSize(1280, 720)); }},
        {"app", "set_size", "1280", 400, "ERR", {}, nullptr,
         [](FakeHost &h) { EXPECT_EQ(h.mainWindow->size(), QSize(1280, 800)); }},
        {"app", "set_size", "", 400, "ERR", {}},
        {"app", "set_size", "axb", 400, "ERR", {}},
        {"app", "set_size", "-5x10", 400, "ERR", {}},
        {"app", "position", "", 200, "{\"value\": {\"x\": 40,\"y\": 30}}", {}},
        {"app", "set_position", "100,50", 200, "", {}, nullptr,
         [](FakeHost &h) { EXPECT_EQ(h.mainWindow->pos(), QPoint(100, 50)); }},
        {"app", "set_position", "100", 400, "ERR", {}},
        {"app", "device_index", "", 200, "{\"value\": 0}", {}},
        {"app", "device_index", "", 200, "{\"value\": -1}", {}, [](FakeHost &h) { h.device = -1; }},
        {"app", "set_device_index", "1", 200, "", {"selectDevice 1"}},
        {"app", "set_device_index", "-1", 200, "", {"selectDevice -1"}},
        {"app", "set_device_index", "2", 400, "ERR", {}},
        {"app", "set_device_index", "-2", 400, "ERR", {}},
        {"app", "set_device_index", "abc", 400, "ERR", {}},
        {"app", "set_device_index", "1", 409, "ERR", {}, capturing},
        {"app", "quit", "", 200, "", {"quit"}, nullptr,
         [](FakeHost &h) { EXPECT_FALSE(h.mainWindow->isVisible()); }},
        {"app", "quit", "", 409, "ERR", {}, capturing},
        {"app", "unknown", "", 404, "ERR", {}},
        {"APP", "size", "", 404, "ERR", {}},
        {"", "", "", 404, "ERR", {}},
    });
}

TEST_F(ScriptCommandTest, BinCommands)
{
    run({
        {"bin", "files", "", 200, "{\"value\": []}", {}},
        {"bin", "files", "", 200, "{\"value\": [\"a.mov\",\"C:\\\\b.mov\"]}", {},
         [](FakeHost &h) { h.items = QStringList{"a.mov", "C:\\b.mov"}; }},
        {"bin", "files", "", 200, "{\"value\": []}", {}, [](FakeHost &h) {
             h.bin = false;
             h.items = QStringList{"x"};
         }},
        {"bin", "add_files", "C:?a.mov<=>C:?b.mov", 200, "", {"addBinFiles C:/a.mov|C:/b.mov"}},
        {"bin", "add_files", "a<=><=>b", 200, "", {"addBinFiles a||b"}},
        {"bin", "add_files", "", 400, "ERR", {}},
        {"bin", "add_files", "a", 409, "ERR", {}, [](FakeHost &h) { h.bin = false; }},
        {"bin", "visible", "", 200, "{\"value\": true}", {}},
        {"bin", "set_visible", "FALSE", 200, "", {"setBinVisible 0"}},
        {"bin", "set_visible", "0", 200, "", {"setBinVisible 0"}},
        {"bin", "set_visible", "no", 200, "", {"setBinVisible 1"}},
        {"bin", "set_visible", "", 400, "ERR", {}},
    });
}

TEST_F(ScriptCommandTest, ViewerCommands)
{
    auto mode = [](int m) { return [m](FakeHost &h) { h.mode = m; }; };
    run({
        {"viewer", "mode", "", 200, "{\"value\": \"playback\"}", {}},
        {"viewer", "mode", "", 200, "{\"value\": \"edit_to_tape\"}", {}, mode(2)},
        {"viewer", "mode", "", 200, "{\"value\": \"capture\"}", {}, mode(0)},
        {"viewer", "mode", "", 200, "{\"value\": \"capture\"}", {}, mode(7)},
        {"viewer", "mode", "", 200, "{\"value\": null}", {}, noViewer},
        {"viewer", "set_mode", "capture", 200, "", {"setViewerMode 0"}},
        {"viewer", "set_mode", "playback", 200, "", {"setViewerMode 1"}},
        {"viewer", "set_mode", "edit_to_tape", 200, "", {"setViewerMode 2"}},
        {"viewer", "set_mode", "output", 200, "", {"setViewerMode 2"}},
        {"viewer", "set_mode", "Output", 400, "ERR", {}},
        {"viewer", "set_mode", "", 400, "ERR", {}},
        {"viewer", "set_mode", "capture", 409, "ERR", {}, noViewer},
        {"viewer", "settings_visible", "", 200, "{\"value\": false}", {}},
        {"viewer", "settings_visible", "", 200, "{\"value\": false}", {}, [](FakeHost &h) {
             h.viewer = false;
             h.settingsVisible = true;
         }},
        {"viewer", "set_settings_visible", "true", 200, "", {"setViewerSettingsVisible 1"}},
        {"viewer", "set_settings_visible", "", 400, "ERR", {}},
        {"viewer", "load_file", "C:?clips?a.mov", 200, "", {"loadFile C:/clips/a.mov"}},
        {"viewer", "load_file", "", 400, "ERR", {}},
        {"viewer", "load_file", "a", 409, "ERR", {}, noViewer},
        {"viewer", "loaded_file", "", 200, "{\"value\": null}", {}},
        {"viewer", "loaded_file", "", 200, "{\"value\": \"C:/clips/\\u00e9.mov\"}", {},
         [](FakeHost &h) { h.loaded = QStringLiteral("C:/clips/\u00e9.mov"); }},
        {"viewer", "loaded_file", "", 200, "{\"value\": \"a\\\\b.mov\"}", {},
         [](FakeHost &h) { h.loaded = QStringLiteral("a\\b.mov"); }},
        {"viewer", "play_file", "?m?a.mov", 200, "", {"loadFile /m/a.mov", "play"}},
        {"viewer", "play_file", "", 400, "ERR", {}},
        {"viewer", "frames", "", 200, "{\"value\": 250}", {}, [](FakeHost &h) { h.frames = 250; }},
        {"viewer", "frames", "", 200, "{\"value\": 0}", {}, noViewer},
        {"viewer", "play", "", 200, "", {"play"}},
        {"viewer", "pause", "", 200, "", {"pause"}},
        {"viewer", "stop", "", 200, "", {"stop"}},
        {"viewer", "stop", "", 409, "ERR", {}, noViewer},
        {"viewer", "goto_frame", "120", 200, "", {"gotoFrame 120"}},
        {"viewer", "goto_frame", "12x", 400, "ERR", {}},
        {"viewer", "goto_frame", "", 400, "ERR", {}},
        {"viewer", "goto_in_point", "", 200, "", {"gotoInPoint"}},
        {"viewer", "goto_out_point", "", 200, "", {"gotoOutPoint"}},
        {"viewer", "Play", "", 404, "ERR", {}},
    });
}

TEST_F(ScriptCommandTest, CaptureCommands)
{
    run({
        {"capture", "start_record", "", 200, "", {"setModeSegment 0", "crashRecord"}},
        {"capture", "start_record", "", 200, "", {"crashRecord"}, [](FakeHost &h) { h.mode = 0; }},
        {"capture", "start_record", "", 409, "ERR", {}, capturing},
        {"capture", "start_record", "", 409, "ERR", {}, noViewer},
        {"capture", "stop_record", "", 200, "", {"stop"}, capturing},
        {"capture", "stop_record", "", 409, "ERR", {}},
        {"capture", "set_file_name", "", 200, "", {"setModeSegment 0"}},
        {"capture", "set_file_name", "take1", 200, "", {"setModeSegment 0", "scriptSetUserParam file_name take1"}},
        {"capture", "set_file_name", "?captures?take2", 200, "",
         {"setModeSegment 0", "scriptSetUserParam file_name take2"}},
        {"capture", "set_file_name", "?captures?..?etc?passwd", 400, "ERR", {}},
        {"capture", "set_file_name", "?tmp?take3", 400, "ERR", {}},
        {"capture", "set_file_name", "sub?take4", 400, "ERR", {}},
        {"capture", "set_file_name", "..", 400, "ERR", {}},
        {"capture", "dropped_frames", "", 200, "{\"value\": {\"dropped\": 0,\"first_lost_timecode\": null}}", {},
         [](FakeHost &h) { h.mode = 0; }},
        {"capture", "dropped_frames", "", 200,
         "{\"value\": {\"dropped\": 3,\"first_lost_timecode\": \"01:00:00;04\"}}", {},
         [](FakeHost &h) {
             h.mode = 0;
             h.dropped = 3;
             h.firstLost = QStringLiteral("01:00:00;04");
         }},
        {"capture", "dropped_frames", "", 409, "ERR", {}},
        {"capture", "dropped_frames", "", 409, "ERR", {}, noViewer},
    });
}

TEST_F(ScriptCommandTest, PrefsAndLogCommands)
{
    run({
        {"prefs", "size", "", 200, "{\"value\": {\"w\": 600,\"h\": 400}}", {}},
        {"prefs", "set_size", "700x500", 200, "", {}, nullptr,
         [](FakeHost &h) { EXPECT_EQ(h.prefs->size(), QSize(700, 500)); }},
        {"prefs", "set_size", "700", 400, "ERR", {}},
        {"prefs", "position", "", 200, "{\"value\": {\"x\": 5,\"y\": 6}}", {},
         [](FakeHost &h) { h.scriptPreferencesDialog()->move(5, 6); }},
        {"prefs", "set_position", "10,20", 200, "", {}, nullptr,
         [](FakeHost &h) { EXPECT_EQ(h.prefs->pos(), QPoint(10, 20)); }},
        {"prefs", "visible", "", 200, "{\"value\": false}", {}},
        {"prefs", "set_visible", "1", 200, "", {}, nullptr, [](FakeHost &h) { EXPECT_TRUE(h.prefs->isVisible()); }},
        {"prefs", "visible", "", 200, "{\"value\": true}", {}, [](FakeHost &h) { h.scriptPreferencesDialog()->show(); }},
        {"log", "anything", "at all", 200, "", {}},
        {"log", "", "", 200, "", {}},
    });
}

// Which commands need the token: exactly those that change something.
TEST_F(ScriptCommandTest, QueriesAreTheOnlyCommandsWithoutToken)
{
    const QStringList queries{"app/size", "app/position", "app/device_index", "bin/files", "bin/visible",
                              "viewer/mode", "viewer/settings_visible", "viewer/loaded_file", "viewer/frames",
                              "capture/dropped_frames", "prefs/size", "prefs/position", "prefs/visible", "log/*"};
    int count = 0;
    const ScriptCommand *rows = scriptCommandTable(&count);
    EXPECT_EQ(count, 36);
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
    int answer = -1;
    host.onQuit = [&] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Save Bin"), QStringLiteral("Save the bin?"),
                        QMessageBox::Save | QMessageBox::Cancel);
        answer = box.exec();
    };
    const ScriptReply r = scriptCommand(host, QStringLiteral("app"), QStringLiteral("quit"), QString());
    EXPECT_EQ(r.status, 409);
    EXPECT_TRUE(r.body.contains(QLatin1String("Save Bin"))) << r.body.toStdString();
    EXPECT_EQ(answer, int(QMessageBox::Cancel));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A command without a box still answers normally afterwards.
    EXPECT_EQ(scriptCommand(host, QStringLiteral("app"), QStringLiteral("size"), QString()).status, 200);
}
