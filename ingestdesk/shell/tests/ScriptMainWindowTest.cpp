// The scripting server on the real main window: started and stopped by the
// scripting preference change, commands driven with curl against the window,
// its bin and its device menu, the port that cannot be bound reported, and
// the server gone with the window.
#include "ScriptTestSupport.h"
#include "ShellTestApp.h"

#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/shell/UvoMainWindow.h"
#include "ingestdesk/shell/script/ScriptServerSettings.h"
#include "ingestdesk/shell/script/ScriptingServerControl.h"
#include "ingestdesk/shell/script/UvoMainWindowScriptHost.h"

#include <QLabel>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

using namespace ScriptTest;

namespace {

class ScriptMainWindowTest : public ShellTest::TwoBoards {
protected:
    void SetUp() override
    {
        ShellTest::TwoBoards::SetUp();
        ZAV_NEED_TOOLS("curl");
    }

    // Stores the scripting preferences for a port (by default a free one
    // outside the ephemeral range, see portOutsideEphemeralRange); the
    // server settings the window will start with.
    Server *enableScripting(bool enabled, int port = -1)
    {
        if (port < 0)
            port = portOutsideEphemeralRange();
        QSettings settings;
        settings.setValue(QStringLiteral("prefs/scripting_enable_key"), enabled ? 1 : 0);
        settings.setValue(QLatin1String(kScriptingPortKey), QString::number(port));
        settings.setValue(QLatin1String(kScriptingTokenKey), QStringLiteral("window-token"));
        settings.sync();
        ScriptServerSettings address;
        address.port = port;
        address.token = "window-token";
        client.reset(new Server(nullptr, address, false));
        return client.get();
    }

    // Switches scripting on in the preferences and lets the window start
    // its server on the stored port; another port only when a program took
    // the chosen one first.
    Server *startScripting(UvoMainWindow *w)
    {
        Server *s = nullptr;
        for (int attempt = 0; attempt < 5; ++attempt) {
            s = enableScripting(true);
            w->preferenceChanged(0, 1);
            if (gScriptingServer || !ScriptServerStatus::instance()->text().contains(QLatin1String("in use")))
                break;
        }
        return s;
    }

    std::unique_ptr<Server> client;  // only its address and token are used
};

QByteArray ok(const QByteArray &body)
{
    return expectedReply(200, body);
}

} // namespace

TEST_F(ScriptMainWindowTest, PreferenceChangeStartsTheServerAndCommandsReachTheWindow)
{
    auto w = std::make_unique<UvoMainWindow>(nullptr);
    Server *s = startScripting(w.get());
    ASSERT_NE(gScriptingServer, nullptr) << ScriptServerStatus::instance()->text().toStdString();
    EXPECT_EQ(int(gScriptingServer->serverPort()), s->port);

    w->resize(1280, 800);
    EXPECT_EQ(curl(*s, QStringLiteral("/app/size")), ok("{\"value\": {\"w\": 1280,\"h\": 800}}"));
    // Sizes the screens can show (offscreen: one 800x600 screen) within the
    // window's own limits.
    const QSize least = w->minimumSize();
    if (least.width() <= 790 && least.height() <= 590) {
        EXPECT_EQ(curl(*s, QStringLiteral("/app/set_size/790x590")), ok("{\"value\": {\"w\": 790,\"h\": 590}}"));
        EXPECT_EQ(w->size(), QSize(790, 590));
    }
    const QSize sized = w->size();
    EXPECT_TRUE(curl(*s, QStringLiteral("/app/set_size/30000x30000")).startsWith("HTTP/1.0 400 Bad Request\r\n"));
    EXPECT_EQ(w->size(), sized);
    EXPECT_EQ(curl(*s, QStringLiteral("/app/set_position/60,70")), ok("{\"value\": {\"x\": 60,\"y\": 70}}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/app/position")),
              ok(QStringLiteral("{\"value\": {\"x\": %1,\"y\": %2}}").arg(w->x()).arg(w->y()).toUtf8()));
    EXPECT_EQ(w->pos(), QPoint(60, 70));

    // The device menu's own handling: the title names the chosen board.
    EXPECT_EQ(curl(*s, QStringLiteral("/app/device_index")), ok("{\"value\": 0}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/app/set_device_index/1")), ok("{\"value\": 1}"));
    EXPECT_EQ(w->deviceIndex(), 1);
    EXPECT_TRUE(w->windowTitle().startsWith(UvoMainWindow::deviceDisplayName(1)));
    EXPECT_TRUE(curl(*s, QStringLiteral("/app/set_device_index/2")).startsWith("HTTP/1.0 400 Bad Request\r\n"));
    EXPECT_TRUE(curl(*s, QStringLiteral("/app/set_device_index/abc")).startsWith("HTTP/1.0 400 Bad Request\r\n"));
    EXPECT_EQ(w->deviceIndex(), 1);

    EXPECT_EQ(curl(*s, QStringLiteral("/bin/files")), ok("{\"value\": []}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/bin/visible")), ok("{\"value\": true}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/bin/set_visible/FALSE")), ok("{\"value\": false}"));
    EXPECT_FALSE(w->isBinVisible());
    EXPECT_EQ(curl(*s, QStringLiteral("/bin/visible")), ok("{\"value\": false}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/bin/set_visible/no")), ok("{\"value\": true}"));
    EXPECT_TRUE(w->isBinVisible());

    // Without the token nothing changes.
    EXPECT_TRUE(curl(*s, QStringLiteral("/app/set_size/10x10"), false).startsWith("HTTP/1.0 403 Forbidden\r\n"));
    EXPECT_EQ(w->size(), sized);

    // Quit closes the window as the user's closing does, and still answers.
    w->show();
    EXPECT_EQ(curl(*s, QStringLiteral("/app/quit")), ok("{\"value\": null}"));
    EXPECT_FALSE(w->isVisible());

    // Switching scripting off stops the server; the window's end stops it too.
    enableScripting(false, s->port);
    w->preferenceChanged(0, 0);
    EXPECT_EQ(gScriptingServer, nullptr);
    int code = 0;
    runProgram(QStringLiteral("curl"), {"-s", "--max-time", "3", client->url(QStringLiteral("/app/size"))}, &code);
    EXPECT_EQ(code, 7);
    startScripting(w.get());
    EXPECT_NE(gScriptingServer, nullptr) << ScriptServerStatus::instance()->text().toStdString();
    w.reset();
    EXPECT_EQ(gScriptingServer, nullptr);
}

// The viewer's words reach the window's viewer (in builds that have one).
// Loading clips is left to the program test: this test application installs
// no file parsers.
TEST_F(ScriptMainWindowTest, ViewerWordsReachTheViewer)
{
    auto w = std::make_unique<UvoMainWindow>(nullptr);
    if (!w->viewer())
        GTEST_SKIP() << "this build has no viewer window";
    Server *s = startScripting(w.get());
    ASSERT_NE(gScriptingServer, nullptr) << ScriptServerStatus::instance()->text().toStdString();

    EXPECT_EQ(curl(*s, QStringLiteral("/viewer/set_mode/capture")), ok("{\"value\": \"capture\"}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/viewer/mode")), ok("{\"value\": \"capture\"}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/viewer/set_mode/playback")), ok("{\"value\": \"playback\"}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/viewer/mode")), ok("{\"value\": \"playback\"}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/viewer/loaded_file")), ok("{\"value\": null}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/viewer/frames")), ok("{\"value\": 0}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/viewer/range")), ok("{\"value\": null}"));
    // Nothing loaded: nowhere to go (these answered 200 and did nothing).
    EXPECT_TRUE(curl(*s, QStringLiteral("/viewer/goto_frame/5")).startsWith("HTTP/1.0 409 Conflict\r\n"));
    EXPECT_TRUE(curl(*s, QStringLiteral("/viewer/goto_in_point")).startsWith("HTTP/1.0 409 Conflict\r\n"));
    EXPECT_TRUE(curl(*s, QStringLiteral("/viewer/goto_out_point")).startsWith("HTTP/1.0 409 Conflict\r\n"));
    EXPECT_EQ(curl(*s, QStringLiteral("/viewer/set_settings_visible/0")), ok("{\"value\": false}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/viewer/settings_visible")), ok("{\"value\": false}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/viewer/set_settings_visible/1")), ok("{\"value\": true}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/viewer/settings_visible")), ok("{\"value\": true}"));
    // A file name outside the capture folder is refused before anything changes.
    EXPECT_TRUE(curl(*s, QStringLiteral("/capture/set_file_name/%3Fetc%3Fpasswd")).startsWith("HTTP/1.0 400 "));
    EXPECT_EQ(curl(*s, QStringLiteral("/viewer/mode")), ok("{\"value\": \"playback\"}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/capture/set_file_name/")), ok("{\"value\": null}"));
    EXPECT_EQ(curl(*s, QStringLiteral("/viewer/mode")), ok("{\"value\": \"capture\"}"));
}

TEST_F(ScriptMainWindowTest, AnUnbindablePortLeavesTheWindowWithoutServerAndSaysWhy)
{
    // Outside the ephemeral range: once the occupant goes, no client's
    // connection can take the port before the window listens on it.
    QTcpServer occupant;
    for (int attempt = 0; attempt < 5 && !occupant.isListening(); ++attempt)
        occupant.listen(QHostAddress::LocalHost, quint16(portOutsideEphemeralRange()));
    ASSERT_TRUE(occupant.isListening()) << occupant.errorString().toStdString();
    auto w = std::make_unique<UvoMainWindow>(nullptr);
    enableScripting(true, occupant.serverPort());
    w->preferenceChanged(0, 1);
    EXPECT_EQ(gScriptingServer, nullptr);
    EXPECT_TRUE(ScriptServerStatus::instance()->failed());
    EXPECT_TRUE(ScriptServerStatus::instance()->text().startsWith(
        QStringLiteral("Cannot listen on port %1").arg(occupant.serverPort())));
    // Said on the preferences dialog's scripting page, where the port is chosen.
    if (QWidget *dialog = UvoMainWindowScriptHost::of(w.get())->scriptPreferencesDialog()) {
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("scriptServerStatus"));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().contains(QStringLiteral("Cannot listen on port %1").arg(occupant.serverPort())))
            << label->text().toStdString();
        // A port that works afterwards replaces the text.
        occupant.close();
        w->preferenceChanged(0, 1);
        ASSERT_NE(gScriptingServer, nullptr);
        EXPECT_TRUE(label->text().contains(QStringLiteral("Listening on 127.0.0.1:%1").arg(gScriptingServer->serverPort())))
            << label->text().toStdString();
    }
}
