// The main window as the scripting commands see it: each ScriptHost call is
// the user's own action on the window, its viewer, its bin, the device menu
// and the preferences dialog. One per window, a child of it.
#pragma once

#include "ingestdesk/shell/script/ScriptHost.h"

#include <QObject>

class UvoMainWindow;

class UvoMainWindowScriptHost : public QObject, public ScriptHost {
    Q_OBJECT
public:
    // The window's host, made on first use.
    static UvoMainWindowScriptHost *of(UvoMainWindow *window);

    QWidget *scriptMainWindow() override;
    QWidget *scriptPreferencesDialog() override;
    int deviceIndex() override;
    int deviceCount() override;
    void selectDevice(int index) override;
    void quit() override;
    bool isCapturing() override;
    bool hasBin() override;
    QStringList binItems() override;
    void addBinFiles(const QStringList &paths) override;
    bool isBinVisible() override;
    void setBinVisible(bool visible) override;
    bool hasViewer() override;
    int viewerMode() override;
    void setViewerMode(int mode) override;
    void setModeSegment(int segment) override;
    bool viewerSettingsVisible() override;
    void setViewerSettingsVisible(bool visible) override;
    QString loadFile(const QString &path) override;
    QString loadedFile() override;
    QString engineClipPath() override;
    int mediaFrameCount() override;
    bool clipRange(ClipRange *range) override;
    int currentFrame() override;
    bool deckControlled() override;
    void play() override;
    void pause() override;
    void stop() override;
    void gotoFrame(int frame) override;
    void gotoInPoint() override;
    void gotoOutPoint() override;
    void crashRecord() override;
    bool canCapture() override;
    QString captureRefusal() override;
    CaptureStatus captureStatus() override;
    bool whenTakeFinished(std::function<void()> ending, std::function<void()> ended) override;
    QString scriptSetUserParam(const QString &key, const QVariant &value) override;
    QString captureFileName() override;
    QString captureFolder() override;
    bool captureDrops(qint64 *dropped, QString *firstLostTimeCode) override;

private:
    explicit UvoMainWindowScriptHost(UvoMainWindow *window);
    UvoMainWindow *m_window;
};

// Shows the scripting server's state (listening, or why it is not) on the
// preferences dialog's scripting page, once the dialog exists.
void attachScriptServerStatus();
