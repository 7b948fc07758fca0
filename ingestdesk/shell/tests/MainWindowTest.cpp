// The main window: construction defaults, the menu table, the Device menu
// and device choice with its no-device notice, background release, bin
// visibility, the launchers, preference changes, Shift at start, and the
// reply helpers of the scripting commands.
#include "ShellTestApp.h"

#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/bin/capture/UvoCaptureSetup.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/shell/UvoMainWindow.h"
#include "ingestdesk/shell/UvoWorkspace.h"
#include "ingestdesk/viewer/UvoAudioChannelGroup.h"
#include "ingestdesk/viewer/UvoModeSettings.h"
#include "ingestdesk/viewer/UvoViewer.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavMenu.h"
#include "widgets/ZavSegmentControl.h"

#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSplashScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>

#include <functional>
#include <memory>

using namespace ShellTest;

namespace {

const QString kNoDevice = QStringLiteral(
    "No Zav Device has been detected.\n\nMany functions will be disabled. Check that your Zav Device is properly "
    "connected, and the latest Zav driver software is installed.\n\nAlso, make sure your device is not in use by "
    "another application.");

std::unique_ptr<UvoMainWindow> makeWindow(QSplashScreen *splash = nullptr)
{
    return std::make_unique<UvoMainWindow>(splash);
}

QMenu *menuNamed(UvoMainWindow &w, const QString &title)
{
    for (QAction *a : w.menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

void sendApplicationEvent(UvoMainWindow &w, QEvent::Type type)
{
    QEvent event(type);
    EXPECT_FALSE(w.eventFilter(qApp, &event));
}

} // namespace

TEST_F(ShellFixture, WithoutWorkspaceTheWindowHasItsDefaultSizeAndSplit)
{
    auto w = makeWindow();
    EXPECT_EQ(w->size(), QSize(1065, 833));
    EXPECT_EQ(w->binWidth(), 200);
    EXPECT_EQ(w->viewerWidth(), 1000);
    // Shown, the bin keeps its width; the viewer panel takes what the window has.
    w->show();
    EXPECT_EQ(w->splitter()->sizes().value(0), 200);
    EXPECT_GT(w->splitter()->sizes().value(1), 200);
    EXPECT_EQ(w->splitter()->orientation(), Qt::Horizontal);
    EXPECT_EQ(w->splitter()->count(), 2);
    ASSERT_NE(w->bin(), nullptr);
    EXPECT_TRUE(w->splitter()->widget(0)->isAncestorOf(w->bin()));
    // The mode switch: three segments, the current one the viewer's mode.
    ASSERT_NE(w->modeControl(), nullptr);
    EXPECT_EQ(w->modeControl()->count(), 3);
    EXPECT_EQ(w->modeControl()->currentSegment(), w->viewerMode());
    EXPECT_EQ(w->clipNameField()->objectName(), QStringLiteral("lineEditThatActsLikeLabelBright"));
    EXPECT_TRUE(w->clipNameField()->isReadOnly());
    EXPECT_EQ(w->clipNameField()->focusPolicy(), Qt::NoFocus);
}

TEST_F(ShellFixture, SplashShowsTheProgressMessagesInOrder)
{
    QPixmap pixmap(200, 100);
    QSplashScreen splash(pixmap);
    QSignalSpy messages(&splash, &QSplashScreen::messageChanged);
    auto w = makeWindow(&splash);
    QStringList texts;
    for (const QList<QVariant> &m : messages)
        texts << m[0].toString();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Loading Bin ..."), QStringLiteral("Loading Viewer ..."),
                                  QStringLiteral("Loading Menu ..."), QStringLiteral("Loading Preferences ...")}));
}

struct MenuRow {
    const char *menu;
    const char *text;      // string-table key, or "" for a separator
    const char *shortcut;  // string-table key, or "" for none
};

TEST_F(ShellFixture, MenusFollowTheirTable)
{
    auto w = makeWindow();
    const QList<QAction *> bar = w->menuBar()->actions();
    ASSERT_EQ(bar.size(), 4);
    EXPECT_EQ(bar[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(bar[1]->text(), QStringLiteral("&View"));
    EXPECT_EQ(bar[2]->text(), QStringLiteral("&Device"));
    EXPECT_EQ(bar[3]->text(), QStringLiteral("&Help"));

    const MenuRow rows[] = {
        {"menu_file", "new_bin", "new_bin_key"},
        {"menu_file", "", ""},
        {"menu_file", "open_bin", "open_bin_key"},
        {"menu_file", "menu_import_file_to_bin", "menu_import_file_to_bin_key"},
        {"menu_file", "", ""},
        {"menu_file", "save_bin", "save_bin_key"},
        {"menu_file", "save_bin_as", ""},
        {"menu_file", "", ""},
        {"menu_file", "menu_launch_zav_devicepanel", ""},
        {"menu_file", "", ""},
        {"menu_file", "menu_preferences", "menu_preferences_key"},
        {"menu_file", "", ""},
        {"menu_file", "=E&xit", ""},
        {"menu_view", "menu_toggle_fullscreen", "menu_toggle_fullscreen_key"},
        {"menu_view", "menu_toggle_viewer_settings", "menu_toggle_viewer_settings_key"},
        {"menu_view", "menu_toggle_bin", "menu_toggle_bin_key"},
        {"menu_view", "", ""},
        {"menu_view", "menu_toggle_capture_mode", "menu_toggle_capture_key"},
        {"menu_view", "menu_toggle_playback_mode", "menu_toggle_playback_key"},
        {"menu_view", "menu_toggle_output_mode", "menu_toggle_output_key"},
        {"menu_help", "menu_zav_software_site", ""},
        {"menu_help", "", ""},
        {"menu_help", "menu_about", ""},
    };
    QMap<QString, int> position;
    for (const MenuRow &row : rows) {
        QMenu *menu = menuNamed(*w, gAppStrings[row.menu]);
        ASSERT_NE(menu, nullptr) << row.menu;
        const int index = position[QString::fromLatin1(row.menu)]++;
        ASSERT_LT(index, menu->actions().size()) << row.menu << " " << row.text;
        QAction *a = menu->actions()[index];
        if (!*row.text) {
            EXPECT_TRUE(a->isSeparator()) << row.menu << " item " << index;
            continue;
        }
        const QString text =
            row.text[0] == '=' ? QString::fromLatin1(row.text + 1) : gAppStrings[row.text];
        EXPECT_EQ(a->text(), text) << row.text;
        const QKeySequence expected =
            *row.shortcut ? QKeySequence(gAppStrings[row.shortcut], QKeySequence::NativeText) : QKeySequence();
        EXPECT_EQ(a->shortcut(), expected) << row.text;
    }
    EXPECT_EQ(menuNamed(*w, gAppStrings["menu_file"])->actions().size(), position["menu_file"]);
    EXPECT_EQ(menuNamed(*w, gAppStrings["menu_view"])->actions().size(), position["menu_view"]);
    EXPECT_EQ(menuNamed(*w, gAppStrings["menu_help"])->actions().size(), position["menu_help"]);
    // Ctrl+1..3 reach the mode items; the shortcut texts a user sees.
    EXPECT_EQ(menuNamed(*w, gAppStrings["menu_view"])->actions()[4]->shortcut().toString(QKeySequence::PortableText),
              QStringLiteral("Ctrl+1"));
}

TEST_F(NoBoards, DeviceMenuHoldsOnlyNoDeviceMarked)
{
    auto w = makeWindow();
    ZavMenu *menu = w->deviceMenu();
    ASSERT_EQ(menu->itemCount(), 1);
    EXPECT_EQ(menu->itemText(0), QStringLiteral("no device"));
    EXPECT_EQ(menu->itemData(0).toInt(), -1);
    EXPECT_TRUE(menu->action(0)->isChecked());
    EXPECT_EQ(w->deviceIndex(), -1);
    EXPECT_EQ(w->windowTitle(), gAppStrings["full_app_name"]);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(TwoBoards, DeviceMenuListsTheBoardsAndMarksTheDefault)
{
    auto w = makeWindow();
    ZavMenu *menu = w->deviceMenu();
    ASSERT_EQ(menu->itemCount(), 4);
    EXPECT_EQ(menu->itemData(0).toInt(), 0);
    EXPECT_EQ(menu->itemData(1).toInt(), 1);
    EXPECT_TRUE(menu->action(2)->isSeparator());
    EXPECT_EQ(menu->itemText(3), QStringLiteral("no device"));
    EXPECT_EQ(menu->itemText(0), UvoMainWindow::deviceDisplayName(0));
    EXPECT_FALSE(menu->itemText(0).isEmpty());
    EXPECT_EQ(w->deviceIndex(), 0);
    EXPECT_TRUE(menu->action(0)->isChecked());
    EXPECT_FALSE(menu->action(1)->isChecked());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("%1 - %2").arg(menu->itemText(0), gAppStrings["full_app_name"]));

    // Choosing the second board marks it alone and names it in the title.
    menu->action(1)->trigger();
    EXPECT_EQ(w->deviceIndex(), 1);
    EXPECT_FALSE(menu->action(0)->isChecked());
    EXPECT_TRUE(menu->action(1)->isChecked());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("%1 - %2").arg(menu->itemText(1), gAppStrings["full_app_name"]));
}

TEST(MainWindowNames, SerixIsShownAsTolvan)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"SERIX 3G", "TOLVAN 3G"},
        {"SERIX SERIX", "TOLVAN TOLVAN"},
        {"Serix 3G", "Serix 3G"},  // case-sensitive
        {"Tolvan 4", "Tolvan 4"},
        {"", ""},
        // The board index set off from the model name (not "Tolvan4- 0").
        {"Tolvan4- 0", "Tolvan4 - 0"},
        {"SERIX 3G- 1", "TOLVAN 3G - 1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UvoMainWindow::deviceDisplayNameFor(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

// "no device" twice shows the notice once; a real board in between re-arms it.
TEST_F(TwoBoards, NoDeviceNoticeOnceUntilARealDevice)
{
    auto w = makeWindow();
    ZavMenu *menu = w->deviceMenu();
    QAction *none = menu->action(menu->itemCount() - 1);
    none->trigger();
    EXPECT_EQ(w->deviceIndex(), -1);
    EXPECT_EQ(notices, QStringList{kNoDevice});
    EXPECT_TRUE(none->isChecked());
    none->trigger();
    EXPECT_EQ(notices.size(), 1);
    menu->action(0)->trigger();
    EXPECT_TRUE(none->isChecked() == false);
    none->trigger();
    EXPECT_EQ(notices.size(), 2);
    // No action at all stands for "no device" and shows nothing new now.
    w->selectDeviceAction(nullptr);
    EXPECT_EQ(w->deviceIndex(), -1);
    EXPECT_EQ(notices.size(), 2);
}

// Activation claims the device again (here: the missing one, so the notice
// shows); with the hold preference set, or while capturing, only forced
// changes go through.
TEST_F(NoBoards, ActivationAndForcedChangesFollowHoldAndCapture)
{
    const struct {
        bool hold;
        bool capturing;
        int noticesAfterActivate;
        int noticesAfterForced;
    } cases[] = {
        {false, false, 1, 1},
        {true, false, 0, 1},
        {false, true, 0, 1},
    };
    for (const auto &c : cases) {
        notices.clear();
        QSettings().setValue(gAppStrings["prefs_hold_device_in_background_key"], c.hold ? 1 : 0);
        UvoPreferences::dropCaches();
        UvoDataSingleton::setCapturing(c.capturing);
        auto w = makeWindow();
        sendApplicationEvent(*w, QEvent::ApplicationDeactivate);
        sendApplicationEvent(*w, QEvent::ApplicationActivate);
        EXPECT_EQ(notices.size(), c.noticesAfterActivate) << c.hold << c.capturing;
        // A change of the deck time base selects the device again, forced.
        w->preferenceChanged(2, 0);
        EXPECT_EQ(notices.size(), c.noticesAfterForced) << c.hold << c.capturing;
        w->attemptToAcquireDevice(-1);
        EXPECT_EQ(notices.size(), c.noticesAfterForced);
        UvoDataSingleton::setCapturing(false);
    }
}

TEST_F(ShellFixture, HidingAndShowingTheBinRestoresItsWidth)
{
    auto w = makeWindow();
    w->show();
    w->splitter()->setSizes({300, 700});
    const QList<int> before = w->splitter()->sizes();
    ASSERT_TRUE(w->isBinVisible());
    w->toggleBin();
    EXPECT_FALSE(w->isBinVisible());
    EXPECT_EQ(w->splitter()->sizes()[0], 0);
    EXPECT_EQ(w->splitter()->sizes()[1], before[0] + before[1]);
    w->setBinVisible(false);  // already hidden: nothing
    EXPECT_EQ(w->splitter()->sizes()[0], 0);
    w->toggleBin();
    EXPECT_EQ(w->splitter()->sizes(), before);
}

TEST_F(ShellFixture, ABinHiddenFromTheStartComesBackOnePixelWide)
{
    QDir().mkpath(QFileInfo(UvoMainWindow::workspacePath()).absolutePath());
    QFile file(UvoMainWindow::workspacePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"0":{"workspace":{"bin_width":0,"h":700,"viewer_width":1000,"w":1000,"x":10,"y":10}}})");
    file.close();
    auto w = makeWindow();
    w->show();
    EXPECT_FALSE(w->isBinVisible());
    // Asked for 1 pixel, the splitter gives the bin panel its smallest width.
    w->setBinVisible(true);
    EXPECT_TRUE(w->isBinVisible());
    EXPECT_EQ(w->splitter()->sizes()[0], w->splitter()->widget(0)->minimumSizeHint().width());
}

TEST_F(ShellFixture, FullscreenToggles)
{
    auto w = makeWindow();
    w->toggleFullscreen();
    EXPECT_TRUE(w->windowState() & Qt::WindowFullScreen);
    w->toggleFullscreen();
    EXPECT_FALSE(w->windowState() & Qt::WindowFullScreen);
}

// Shift at start asks first; only a yes clears the stored settings, and the
// clearing happens before the workspace and last bin are read.
TEST_F(ShellFixture, ShiftAtStartAsksBeforeClearingSettings)
{
    const QString key = QStringLiteral("prefs/some_setting");
    for (const bool agree : {false, true}) {
        QSettings().setValue(key, 42);
        QSettings().setValue(gAppStrings["prefs_last_bin_file"], QStringLiteral("/nonexistent/old.uvbin"));
        shiftHeld = true;
        confirmClear = agree;
        confirmAsked = 0;
        auto w = makeWindow();
        EXPECT_EQ(confirmAsked, 1);
        EXPECT_EQ(QSettings().contains(key), !agree) << agree;
    }
    shiftHeld = false;
    confirmAsked = 0;
    auto w = makeWindow();
    EXPECT_EQ(confirmAsked, 0);
}

TEST_F(ShellFixture, SettingsAreAnIniFileUnderTheConfigFolder)
{
    QSettings settings;
    settings.setValue(QStringLiteral("prefs/probe"), 1);
    settings.sync();
    const QString expected = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Zav/Stavel.conf");
    EXPECT_EQ(settings.fileName(), expected);
    EXPECT_TRUE(QFile::exists(expected));
}

TEST_F(ShellFixture, DevicePanelIsRaisedWhenRunningElseStartedFromTheKeyFile)
{
    auto w = makeWindow();
    // A running device panel is brought to the front, nothing is started.
    activateAnswer = true;
    w->openExternalDevicePanel();
    EXPECT_EQ(activated, QStringList{QStringLiteral("*Zav DevicePanel")});
    EXPECT_TRUE(started.isEmpty());

    // The key file names the program: it is started directly.
    activateAnswer = false;
    const QString program = tempRoot() + QStringLiteral("/bin/devicepanel");
    QDir().mkpath(tempRoot() + QStringLiteral("/bin"));
    QFile exe(program);
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.write("#!/bin/sh\nexit 0\n");
    exe.close();
    exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString keyFile =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Zav/Zav.conf");
    {
        QSettings keys(keyFile, QSettings::IniFormat);
        keys.setValue(QStringLiteral("devicePanelPath"), program);
    }
    w->openExternalDevicePanel();
    EXPECT_EQ(started, QStringList{program});
    EXPECT_TRUE(notices.isEmpty());

    // A relative or missing path in the key file is never used.
    for (const QString &bad : {QStringLiteral("devicepanel"), tempRoot() + QStringLiteral("/bin/missing")}) {
        {
            QSettings keys(keyFile, QSettings::IniFormat);
            keys.setValue(QStringLiteral("devicePanelPath"), bad);
        }
        EXPECT_NE(UvoMainWindow::devicePanelProgram(), bad);
    }
    QFile::remove(keyFile);
}

TEST_F(ShellFixture, DevicePanelNotInstalledSaysSo)
{
    if (!UvoMainWindow::devicePanelProgram().isEmpty())
        GTEST_SKIP() << "a device panel is built beside the tests";
    auto w = makeWindow();
    w->openExternalDevicePanel();
    EXPECT_TRUE(started.isEmpty());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], QStringLiteral("Zav DevicePanel is not installed."));
}

TEST_F(ShellFixture, HelpFilesComeFromTheProgramFolderNeverTheWorkingFolder)
{
    auto w = makeWindow();
    // A manual in the working folder is not opened.
    const QString old = QDir::currentPath();
    QDir::setCurrent(tempRoot());
    QFile manual(tempRoot() + QStringLiteral("/uvo_manual.txt"));
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.close();
    w->openManual();
    w->openReleaseNotes();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(UvoMainWindow::helpFilePath(QStringLiteral("uvo_manual.txt")).isEmpty());
    QDir::setCurrent(old);

    // Beside the program it is found and opened as a file URL.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/uvo_release_notes.txt");
    QFile notes(beside);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    w->openReleaseNotes();
    QFile::remove(beside);
    EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(beside).toString()});

    w->openSoftwareSite();
    EXPECT_EQ(opened.last(), gAppStrings["menu_zav_software_site_url"]);
}

TEST_F(ShellFixture, UnknownPreferenceChangesDoNothing)
{
    auto w = makeWindow();
    const int device = w->deviceIndex();
    for (int type : {-1, 6, 99})
        w->preferenceChanged(type, 1);
    EXPECT_EQ(w->deviceIndex(), device);
    EXPECT_TRUE(notices.isEmpty());
}

TEST(MainWindowReplies, JsonRepliesAndScriptBooleans)
{
    EXPECT_EQ(UvoMainWindow::jsonBoolReply(true), QStringLiteral("{\"value\": true}"));
    EXPECT_EQ(UvoMainWindow::jsonBoolReply(false), QStringLiteral("{\"value\": false}"));
    EXPECT_EQ(UvoMainWindow::jsonIntReply(-42), QStringLiteral("{\"value\": -42}"));
    EXPECT_EQ(UvoMainWindow::jsonIntReply(0), QStringLiteral("{\"value\": 0}"));
    const struct {
        const char *text;
        bool value;
    } cases[] = {
        {"false", false}, {"FALSE", false}, {"False", false}, {"0", false},  {"00", false}, {"-0", false},
        {"true", true},   {"1", true},      {"no", true},     {"", true},    {"0x0", true}, {"2", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UvoMainWindow::scriptArgumentBool(QString::fromLatin1(c.text)), c.value) << c.text;
}

// With a board that offers capture and playback the viewer starts in
// playback; Ctrl+1 and Ctrl+2 (and the segments) switch it, the segment of
// the current mode changes nothing, and the workspace records the mode.
TEST_F(ShellFixture, ModeShortcutsAndSegmentsSwitchTheViewer)
{
    auto w = makeWindow();
    ASSERT_NE(w->viewer(), nullptr);
    w->viewer()->setMessageHandler([](const QString &, const QString &) {});
    EXPECT_EQ(w->viewer()->mode(), 1);
    EXPECT_EQ(w->modeControl()->currentSegment(), 1);
    QMenu *view = menuNamed(*w, gAppStrings["menu_view"]);
    view->actions()[4]->trigger();  // Ctrl+1
    EXPECT_EQ(w->viewer()->mode(), 0);
    EXPECT_EQ(w->modeControl()->currentSegment(), 0);
    EXPECT_EQ(workspaceMap(w.get()).value(QStringLiteral("viewer_mode")).toInt(), 0);
    view->actions()[5]->trigger();  // Ctrl+2
    EXPECT_EQ(w->viewer()->mode(), 1);
    w->modeControl()->setCurrentSegment(0);
    EXPECT_EQ(w->viewer()->mode(), 0);
    w->modeControl()->setCurrentSegment(0);
    EXPECT_EQ(w->viewer()->mode(), 0);
    // The settings panel follows the View menu's toggle.
    const bool shown = w->viewer()->viewerSettingsVisible();
    view->actions()[1]->trigger();
    EXPECT_NE(w->viewer()->viewerSettingsVisible(), shown);
}

// File > Preferences shows the one dialog (built hidden at start, a child of
// the window), and the workspace records that it is open.
TEST_F(ShellFixture, PreferencesOpenFromTheMenuAndAreRecorded)
{
    auto w = makeWindow();
    QDialog *box = w->findChild<QDialog *>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(workspaceMap(w.get()).value(QStringLiteral("prefs_visible")).toInt(), 0);
    QMenu *file = menuNamed(*w, gAppStrings["menu_file"]);
    file->actions()[10]->trigger();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(workspaceMap(w.get()).value(QStringLiteral("prefs_visible")).toInt(), 1);
    box->hide();
}

// The program's own start: the window shows with its bin, viewer and menus
// but without the device; once drawn it opens the device, returns to the
// mode the workspace asked for and builds the preferences dialog, and is
// then what a whole build gives.
TEST_F(ShellFixture, StartedWindowShowsBeforeItsDeviceThenBecomesWhole)
{
    int device = -1;
    {
        auto whole = makeWindow();
        device = whole->viewer()->viewerState()->deviceIndex;
        whole->modeControl()->setCurrentSegment(0);
        ASSERT_EQ(whole->viewer()->mode(), 0) << "capture is offered with a device";
        ASSERT_TRUE(saveWorkspace(whole.get(), UvoMainWindow::workspacePath()));
    }
    ASSERT_GE(device, 0);
    UvoMainWindow window(nullptr, nullptr, UvoMainWindow::Startup::AfterFirstPaint);
    auto processFor = [](int ms, const std::function<bool()> &done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    const auto opened = [&] {
        return window.viewer()->viewerState()->deviceIndex == device && window.findChild<QDialog *>() != nullptr;
    };
    ASSERT_NE(window.viewer(), nullptr);
    EXPECT_EQ(window.viewer()->viewerState()->deviceIndex, -1);
    EXPECT_EQ(window.findChild<QDialog *>(), nullptr);
    EXPECT_EQ(window.viewer()->mode(), 1) << "playback is all a viewer without a device offers";
    EXPECT_FALSE(processFor(100, opened)) << "nothing is opened before the window is shown";
    window.show();
    ASSERT_TRUE(processFor(10000, opened));
    EXPECT_EQ(window.viewer()->mode(), 0);
    EXPECT_EQ(window.modeControl()->currentSegment(), 0);
    EXPECT_EQ(workspaceMap(&window).value(QStringLiteral("viewer_mode")).toInt(), 0);
    EXPECT_FALSE(window.findChild<QDialog *>()->isVisible());
    window.hide();
}

// The started window leaves the viewer's capture and edit-to-tape pages
// until it has been drawn; built then, they are laid out as pages built at
// once are, and the tab order runs through their fields in the same place.
// The audio meters, made before the device was opened, get its channels.
TEST_F(ShellFixture, StartedWindowBuildsItsHiddenPagesOnceDrawnAsAWholeOneHasThem)
{
    // Each widget of a page (class, left edge and width, shown or not: the
    // height the page gets follows the status strip's changing text), and
    // the window's tab order (classes of the fields in turn).
    const auto pageLayout = [](UvoModeSettings *settings, int mode) {
        QStringList out;
        QWidget *page = settings->pages()->widget(mode);
        for (QWidget *w : page->findChildren<QWidget *>()) {
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(QString::fromLatin1(w->metaObject()->className()))
                       .arg(w->mapTo(page, QPoint(0, 0)).x())
                       .arg(w->width())
                       .arg(w->isVisibleTo(page));
        }
        return out.join(QLatin1Char('\n')).toStdString();
    };
    const auto tabOrder = [](QWidget *window) {
        QStringList out;
        QWidget *w = window;
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                out << QString::fromLatin1(w->metaObject()->className());
            w = w->nextInFocusChain();
        } while (w != window);
        return out.join(QLatin1Char(' ')).toStdString();
    };
    const auto processFor = [](int ms, const std::function<bool()> &done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };

    // Laid out as shown: layouts settle in the event loop.
    const auto settle = [&] { processFor(200, [] { return false; }); };
    std::string wholeCapture, wholeEditToTape, wholeTabs;
    int wholeChannels = 0;
    {
        auto whole = makeWindow();
        whole->resize(1065, 833);
        whole->show();
        UvoModeSettings *settings = whole->viewer()->modeSettings();
        ASSERT_NE(settings->captureSetup(), nullptr);
        wholeChannels = settings->channelGroup()->channelCount();
        ASSERT_GT(wholeChannels, 0);
        whole->viewer()->setMode(0);
        settle();
        wholeCapture = pageLayout(settings, 0);
        whole->viewer()->setMode(2);
        settle();
        wholeEditToTape = pageLayout(settings, 2);
        whole->viewer()->setMode(1);
        wholeTabs = tabOrder(whole.get());
        ASSERT_TRUE(saveWorkspace(whole.get(), UvoMainWindow::workspacePath()));
        whole->hide();
    }

    UvoMainWindow window(nullptr, nullptr, UvoMainWindow::Startup::AfterFirstPaint);
    window.resize(1065, 833);
    UvoModeSettings *settings = window.viewer()->modeSettings();
    EXPECT_EQ(settings->captureSetup(), nullptr) << "built before the window is drawn";
    EXPECT_EQ(settings->operationType(), nullptr);
    EXPECT_EQ(settings->pages()->count(), 3);
    EXPECT_EQ(settings->pages()->currentIndex(), 1);
    window.show();
    ASSERT_TRUE(processFor(10000, [&] { return window.findChild<QDialog *>() != nullptr; }));
    ASSERT_NE(settings->captureSetup(), nullptr);
    ASSERT_NE(settings->operationType(), nullptr);
    EXPECT_EQ(settings->pages()->indexOf(settings->captureSetup()->parentWidget()), 0);
    EXPECT_EQ(settings->pages()->indexOf(settings->operationType()->parentWidget()), 2);
    // The audio meters of the device opened after the first paint.
    EXPECT_EQ(settings->channelCount(), wholeChannels);
    EXPECT_EQ(settings->channelGroup()->channelCount(), wholeChannels);
    window.viewer()->setMode(0);
    settle();
    EXPECT_EQ(pageLayout(settings, 0), wholeCapture);
    EXPECT_TRUE(settings->captureSetup()->isVisible());
    window.viewer()->setMode(2);
    settle();
    EXPECT_EQ(pageLayout(settings, 2), wholeEditToTape);
    window.viewer()->setMode(1);
    EXPECT_EQ(tabOrder(&window), wholeTabs);
    window.hide();
}
