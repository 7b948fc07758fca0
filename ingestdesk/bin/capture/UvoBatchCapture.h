// Batch capture: captures clips from tape by an edit list, one line (Capture
// Clip) or every line of the selected line's tape (Capture Tape), asking for
// the next tape in between. The capture itself is the edit engine's capture
// from tape, reached through the viewer state; the dialog prepares the edit
// request and capture format from the capture settings, follows the engine
// through its callback and status, shows progress per line and hands every
// captured clip to the bin.
#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QMessageBox;
class QTimer;
class RynDataEdit;
class RynDataEditStatus;
class RynDataEdl;
class RynLib;
class UvoBatchTableView;
class UvoEdlModel;
class ZavPushButton;

class UvoBatchCapture : public QDialog
{
    Q_OBJECT
public:
    // A list built by the bin (taken over) or loaded from a file. The viewer
    // state is the viewer's media module (not owned).
    UvoBatchCapture(RynDataEdl *edl, QWidget *parent, RynLib *viewerState);
    UvoBatchCapture(const QString &path, QWidget *parent, RynLib *viewerState);
    ~UvoBatchCapture() override;

    // Reads an edit-list file through the framework's batch-list module.
    static RynDataEdl *loadEdlFile(const QString &path);

    // Shows message boxes modally unless a handler answers them (tests and
    // scripted runs); the handler returns the button to take, or null.
    using MessageBoxHandler = std::function<QAbstractButton *(QMessageBox &)>;
    static void setMessageBoxHandler(MessageBoxHandler handler);

    // The engine's callback (registered with the edit engine).
    static int64_t engineCallback(int64_t code, int64_t context);

    // The clip file a row captures into.
    QString clipFilePath(int row) const;

    UvoBatchTableView *table() const { return m_table; }
    UvoEdlModel *model() const { return m_model; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QLabel *clipLabel() const { return m_clipLabel; }
    QLabel *tapeLabel() const { return m_tapeLabel; }
    ZavPushButton *captureTapeButton() const { return m_captureTape; }
    ZavPushButton *captureClipButton() const { return m_captureClip; }
    ZavPushButton *cancelButton() const { return m_cancel; }
    int mode() const { return m_mode; }

signals:
    void startingCapture(int deviceIndex);
    void doneWithCapture(int deviceIndex);
    void addItemToBin(QVariantMap map);
    void signalCaptureNext();
    void signalCaptureCancelDone();
    void signalCaptureDone();
    void signalCaptureError();
    // Asks the viewer to switch to its capture mode before a capture starts.
    void requestCaptureMode();

public slots:
    void itemSelected(QModelIndex selected);
    void gotoNextItem();
    void updateTimer();
    void captureTape();
    void captureClip();
    void cancelCapture();
    void captureStarted(int deviceIndex);
    void captureDone(int deviceIndex);
    void captureNext();
    void captureCancelDone();
    void captureDone();
    void captureError();

private:
    void build(const QString &edlPath);
    void setBusy(bool busy);
    void startCapture();
    bool confirmOverwrite();
    void updateRowStatus();
    void addRowToBin(int row);
    void selectRow(int row);
    int currentTableRow() const;
    QString tapeOf(int row) const;
    int rowCount() const;
    int nextRowFor(int row) const;
    int firstUncapturedRow() const;
    void setRowStatusFromEngine(int row);
    void stopEngine();
    int writeControl(int command, int64_t second = 0, bool withCallback = false);
    int askButton(QMessageBox &box);
    void finishIdle();

    RynLib *m_viewerState;
    std::unique_ptr<RynDataEdl> m_edl;
    UvoEdlModel *m_model = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_clipLabel = nullptr;
    QLabel *m_tapeLabel = nullptr;
    UvoBatchTableView *m_table = nullptr;
    ZavPushButton *m_captureTape = nullptr;
    ZavPushButton *m_captureClip = nullptr;
    ZavPushButton *m_cancel = nullptr;
    int m_mode = 0;
    uint8_t m_continue = 0;
    uint8_t m_endOfList = 0;
    QTimer *m_timer = nullptr;
    QString m_edlPath;
    std::unique_ptr<RynDataEdit> m_edit;
    std::unique_ptr<RynDataEditStatus> m_status;
    QString m_lastStatusText;
    QString m_captureFolder;
    QString m_fileExtension;
    // The rows of the running capture, in order; the engine's thread reads
    // them through the callback, so they change only while it is idle.
    QList<int> m_runRows;
    std::atomic<int64_t> m_firstRow{-1};
    std::atomic<int64_t> m_lastRow{-1};
    std::atomic<int64_t> m_currentRow{-1};
    std::atomic<int> m_runIndex{-1};
    uint8_t m_fromBin = 0;
    int64_t m_context = 0;
    // Rows captured in this dialog, and what each row's file was before the
    // row started (so a cancel removes only what this run wrote).
    QSet<int> m_captured;
    struct FileBefore {
        bool existed = false;
        qint64 size = 0;
        qint64 modified = 0;
    };
    QHash<int, FileBefore> m_filesBefore;
    // Rows of the run finished so far (GUI thread only).
    int m_doneInRun = 0;
};
