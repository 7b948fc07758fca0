// The top-level window of ingestdesk: the clip bin beside the viewer, the
// viewer-mode switch and clip name above the viewer, the File/View/Device/Help
// menus, the choice of device (given up while the application is in the
// background), the launchers of the device panel, help files and web page,
// the reactions to preference changes and the scripting server's way onto
// the GUI thread. Its work is split by job over UvoMainWindow*.cpp.
#pragma once

#include "ingestdesk/engines/UvoEditInfo.h"

#include <QMainWindow>
#include <QString>
#include <QUrl>

#include <functional>

class QAction;
class QLineEdit;
class QSplashScreen;
class QSplitter;
class RynDataEdl;
class UvoBatchCapture;
class UvoBrowser;
class UvoViewer;
class ZavMenu;
class ZavSegmentControl;

class UvoMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // What the window asks of the desktop; tests replace them so that no box
    // waits for a person and no program or browser starts.
    struct Hooks {
        // Whether Shift is held at start, and whether the user agrees to clear every setting.
        std::function<bool()> shiftHeld;
        std::function<bool(QWidget *parent)> confirmClearSettings;
        // An information box (title, text).
        std::function<void(QWidget *parent, const QString &title, const QString &text)> notice;
        std::function<bool(const QUrl &url)> openUrl;
        std::function<bool(const QString &program)> startProgram;
        // Brings a running program's window to the front by title pattern.
        std::function<bool(const char *title)> activateWindow;
    };
    // The hooks in force; unset members fall back to the desktop's own.
    static Hooks &hooks();

    // Whole: everything is built and opened before the constructor returns.
    // AfterFirstPaint: the window, its bin, viewer and menus come first; the
    // device, the preferences dialog (which starts the scripting server) and
    // the last bin follow once the window has been drawn (the program's own
    // start, so that the window shows without waiting for the device).
    enum class Startup { Whole, AfterFirstPaint };

    explicit UvoMainWindow(QSplashScreen *splash, QWidget *parent = nullptr, Startup startup = Startup::Whole);
    ~UvoMainWindow() override;

    bool isBinVisible() const;
    void setBinVisible(bool show);
    void selectDeviceAction(QAction *action);
    static QString deviceDisplayName(int boardIndex);
    // The shown name with every "SERIX" read as "TOLVAN".
    static QString deviceDisplayNameFor(const QString &boardName);
    void updateDeviceTitle(const QString &deviceName);

    static QString jsonBoolReply(bool value);
    static QString jsonIntReply(int value);
    static bool scriptArgumentBool(const QString &text);

    // Scripting server (its body lives with the server).
    void restartScriptingServer();
    void stopScriptingServer();

    // The workspace file of this user: storage folder, name and extension.
    static QString workspacePath();
    // Where the device panel program is found, or empty when it is not installed.
    static QString devicePanelProgram();
    // A help file beside the program (or under the install prefix); empty when absent.
    static QString helpFilePath(const QString &fileName);

    // State the workspace file and the scripting commands read and set.
    int deviceIndex() const { return m_deviceIndex; }
    // The viewer mode the window starts the viewer in (from the workspace).
    int viewerMode() const { return m_viewerMode; }
    void setViewerMode(int mode) { m_viewerMode = mode; }
    int binWidth() const { return m_binWidth; }
    void setBinWidth(int width) { m_binWidth = width; }
    int viewerWidth() const { return m_viewerWidth; }
    void setViewerWidth(int width) { m_viewerWidth = width; }

    QSplitter *splitter() const;
    UvoBrowser *bin() const;
    UvoViewer *viewer() const;
    ZavSegmentControl *modeControl() const;
    QLineEdit *clipNameField() const;
    ZavMenu *deviceMenu() const;
    UvoBatchCapture *batchDialog() const;
    // The viewer's own mode, for the workspace file; -1 without a viewer.
    int viewerModeForWorkspace() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Ends the program for a termination signal (SIGTERM, SIGHUP, SIGINT)
    // as a quit does, with no one there to answer: the capture or playout
    // is stopped as the stop button stops it, the take's file finished, the
    // stop's messages logged instead of shown, the workspace saved (and the
    // bin, to its file when it has one), and the event loop ends with 0.
    void endOnSignal(int signalNumber);

signals:
    void setViewerSettingsVisible(bool value);
    void incommingCommand(void *conn, QString group, QString method, QString params);

public slots:
    void attemptToAcquireDevice(int index);
    void attemptToReleaseDevice(int index);
    void changeDeviceTo(int index, bool force = false);
    void toggleFullscreen();
    void toggleViewerSettings();
    void toggleBin();
    void showLogger();
    void doubleClickFromBrowser(UvoEditInfo info, UVO::BrowserFileGenre genre);
    void handleBatchCapture(RynDataEdl *edl);
    void openManual();
    void openReleaseNotes();
    void openSoftwareSite();
    void openAbout();
    void openPreferences();
    void openExternalDevicePanel();
    void preferenceChanged(int prefType, int val);

protected slots:
    void deviceMenuChanged();
    void toggleViewerMode();
    void viewerModeSegmentChanged(int mode);
    void serverCommand(void *conn, QString group, QString method, QString params);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Private;

    void buildLayout();
    void buildMenus();
    void showSplashMessage(const QString &text);
    void releaseViewerDevice();
    void replaceBatchDialog(UvoBatchCapture *dialog);
    void openHelpFile(const QString &fileName);

    // The viewer's side, in one file so the window builds without a viewer.
    void createViewer(int deviceIndex, QWidget *parent);
    void finishStartup();
    // The viewer as a widget, or the stand-in shown while there is none.
    QWidget *viewerWidget() const;
    int viewerCurrentMode() const;
    void setViewerCurrentMode(int mode);
    bool viewerSettingsShown() const;
    void viewerTakeBinClip(const UvoEditInfo &info);
    void viewerChangeDevice(int index);
    void viewerReleaseDevice();
    void viewerPreference(int prefType, int val);
    void deleteViewer();
    UvoBatchCapture *makeBatchCapture(const QString *path, RynDataEdl *edl);

    Private *d;
    int m_deviceIndex = -1;
    int m_viewerMode = 1;
    int m_binWidth = 200;
    int m_viewerWidth = 1000;
};
