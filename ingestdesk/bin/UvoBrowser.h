// The bin window: the clip bin's tree with a thumbnail and information header,
// a search field and add/remove buttons. It is the bin's face to the rest of
// the program: bin files (new, open, save, import), items handed in by batch
// capture, clip logging and the scripting server, the exchange of clips and
// marks with the viewer, the context actions (reveal, remove, delete media,
// batch capture) and the watch on the folders of its files.
#pragma once

#include "base/common/ZAVTimeBase.h"
#include "ingestdesk/engines/UvoEditInfoMeta.h"
#include "media/core/RynDataEdl.h"

#include <QFileSystemWatcher>
#include <QModelIndexList>
#include <QPointer>
#include <QTextCursor>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

// The batch-capture edit list travels through a signal.
Q_DECLARE_METATYPE(RynDataEdl *)

class QAction;
class QLabel;
class QTextEdit;
class UvoBrowserItem;
class UvoBrowserModel;
class UvoBrowserSortFilterProxyModel;
class UvoBrowserView;
class ZavImageWell;
class ZavPushButton;
class ZavSearchEdit;

// What the batch-capture options dialog answered.
struct UvoBatchCaptureChoice {
    bool accepted = false;
    bool captureAll = true;   // "All Selected Items"; false: offline items only
    int handles = 0;          // frames added before and after each clip
};

class UvoBrowser : public QWidget
{
    Q_OBJECT
public:
    // An edit list holds at most this many events.
    static constexpr int MaxBatchEvents = 1024;
    // Asks the batch-capture options (the program installs its options dialog).
    using BatchOptionsChooser = std::function<UvoBatchCaptureChoice(QWidget *parent, const ZAVTimeBase &timeBase)>;

    explicit UvoBrowser(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~UvoBrowser() override;

    void setViewer(QWidget *viewer) { m_viewer = viewer; }
    QWidget *viewer() const { return m_viewer; }
    void setBatchOptionsChooser(BatchOptionsChooser chooser) { m_batchOptionsChooser = std::move(chooser); }

    // Bin files.
    bool loadBinFile(const QString &path, bool clear, QString *errorText = nullptr);
    bool saveBinFile(const QString &path, QString *errorText = nullptr);
    QStringList binItems() const;
    QVariantList binItemMaps() const;
    QString lastBinFile() const;
    QString lastBinDir() const;
    void rememberLastBin(const QString &path);
    QString binName() const;

    // Viewer exchange.
    void completeEditInfo(UvoEditInfo &info);
    bool setInPointForPath(const QString &filePath, uint frame);
    bool setOutPointForPath(const QString &filePath, uint frame);
    struct Positions {
        uint mediaIn = 0, mediaOut = 0, markIn = 0, markOut = 0;
        bool dropFrame = false;
        ZAVTimeBase timeBase;
    };
    bool itemPositions(const QString &filePath, Positions &positions) const;
    uint columnFrames(const QString &filePath, int column) const;
    bool setColumnFrames(const QString &filePath, uint frames, int column);

    // Context actions.
    void deleteSelectedMedia();
    void revealInFileBrowser(const QString &path);
    void batchCaptureSelected();
    void deleteMediaAtPath(const QString &path, bool isSequence);
    bool removeFolderRecursively(const QString &path);

    UvoBrowserView *view() const { return m_view; }
    UvoBrowserModel *model() const { return m_model; }
    UvoBrowserSortFilterProxyModel *proxy() const { return m_proxy; }
    ZavSearchEdit *searchEdit() const { return m_searchEdit; }
    ZavImageWell *imageWell() const { return m_imageWell; }
    QTextEdit *infoText() const { return m_infoText; }
    QTimer *fileTestTimer() const { return m_fileTestTimer; }
    QFileSystemWatcher *folderWatcher() const { return m_folderWatcher; }
    // Items of the last batch capture left out beyond the edit list's limit.
    int lastBatchDropped() const { return m_lastBatchDropped; }

signals:
    void itemDoubleClicked(UvoEditInfo info, UVO::BrowserFileGenre genre);
    void itemAdded(QString filePath);
    void itemRemoved(QString filePath);
    void loadGUISettings();
    void saveGUISettings();
    void batchCapture(RynDataEdl *edl);

public slots:
    void newBin();
    void openBin();
    void importFiles();
    bool saveBin();
    bool saveBinAs();
    void addItemWithMap(QVariantMap map);
    void addItemsWithPaths(const QStringList *paths);
    void addBinItems(QVariantList items);
    void addBinItems(QVariantMap map);
    bool setDurationPointForPath(QString filePath, uint frame);
    void matchSelection(QString filePath);
    void updateEditInfo(UvoEditInfo info);
    void handleLoggedClip(QVariantMap map);
    // A clip of this process closed a file it wrote: its items are read again.
    void writtenFileClosed(QString path);
    void handleMenuAction(QAction *action);
    void deleteSelectedItems();

protected slots:
    void loadPersistantGUISettings();
    void savePersistantGUISettings();
    void thumbNailDoubleClicked();
    void treeItemDoubleClicked(UvoBrowserItem *item);
    void filterRegExpChanged();
    void updateItemInfo(UvoBrowserItem *specificItem);
    void updateItemInfo(UvoBrowserItem *specificItem, bool updateImage);
    void updateImageFromPath(UvoBrowserItem *item);
    void handleItemRemoved(QString filePath);
    void handleItemAdded(QString filePath);
    void watchItem(QString filePath);
    void unwatchItem(QString filePath);
    void folderChanged(QString path);
    void fileTester();

private:
    void buildLayout();
    void addInfoLine(const QString &label, const QString &value);
    void setBinLabel(const QString &path);
    UvoEditInfo editInfoForItem(UvoBrowserItem *item, const Positions &positions) const;
    UvoBatchCaptureChoice askBatchOptions(const ZAVTimeBase &timeBase);

    QFileSystemWatcher *m_folderWatcher;
    QTimer *m_fileTestTimer;
    bool m_matchSelection = true;
    ZavImageWell *m_imageWell = nullptr;
    QTextEdit *m_infoText = nullptr;
    QTextCursor m_infoCursor;
    QPointer<QWidget> m_viewer;
    UvoBrowserView *m_view = nullptr;
    UvoBrowserModel *m_model = nullptr;
    UvoBrowserSortFilterProxyModel *m_proxy = nullptr;
    ZavSearchEdit *m_searchEdit = nullptr;
    ZavPushButton *m_addButton = nullptr;
    ZavPushButton *m_removeButton = nullptr;
    QLabel *m_binNameLabel = nullptr;
    BatchOptionsChooser m_batchOptionsChooser;
    int m_lastBatchDropped = 0;
};
