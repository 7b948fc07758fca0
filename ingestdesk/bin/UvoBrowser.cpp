// The bin window: construction and layout, the information header, the
// search filter and the watch on the folders of the bin's files.
#include "ingestdesk/bin/UvoBrowser.h"

#include "ingestdesk/bin/UvoBinStrings.h"
#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "ingestdesk/bin/UvoBrowserItem.h"
#include "ingestdesk/bin/UvoBrowserModel.h"
#include "ingestdesk/bin/UvoBrowserSortFilterProxyModel.h"
#include "ingestdesk/bin/UvoBrowserView.h"
#include "ingestdesk/bin/ZavBrowserHeaderView.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoWrittenFiles.h"
#include "widgets/ZavImageWell.h"
#include "widgets/ZavMenu.h"
#include "widgets/ZavPushButton.h"
#include "widgets/ZavSearchEdit.h"

#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Builds the bin window and keeps its parts in step. Items pass from the model through a sort and
// filter proxy to the view; the view's signals refresh the thumbnail and information text above
// it, and the search field changes only the proxy. Folders of added files are watched, and a
// change there starts a short timer whose end compares each leaf item's recorded online state with
// the disk and probes those that differ. Settings are loaded and saved by signals the view listens
// to, so the layout must be built before the first of them is emitted.
const char kHeaderStyle[] =
    "QHeaderView::section, QTableView::section, QTableView QTableCornerButton::section {"
    " border-top: 1px solid rgb(108,108,108); border-bottom: 1px solid rgb(10,10,10);"
    " padding-left: 5px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(80,80,80), stop:1.0 rgb(36,36,36)); }"
    "QHeaderView::section:first, QTableView::section:first, QTableView QTableCornerButton::section:first {"
    " padding-left: 44px; }";

} // namespace

UvoBrowser::UvoBrowser(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_folderWatcher(new QFileSystemWatcher(this)), m_fileTestTimer(new QTimer(this))
{
    registerUvoEditInfo();
    // Registering the pointer type by name lets it travel through queued signal connections.
    qRegisterMetaType<RynDataEdl *>("RynDataEdl*");
    m_fileTestTimer->setSingleShot(true);
    setWindowTitle(UvoBinStrings::text("browser"));
    setObjectName(QStringLiteral("browser"));
    // The size has to be set before the layout is built, which divides the window's height between
    // the two panes.
    resize(308, 832);
    buildLayout();
    // This reaches the view only because buildLayout() has already connected the signal to it.
    emit loadGUISettings();
}

UvoBrowser::~UvoBrowser()
{
    // The settings are saved first, while the view still has its model and header sections.
    emit saveGUISettings();
    // The view goes with the window's children; the model has no Qt parent.
    m_view->setModel(nullptr);
    // View and proxy both let go of the model while it still exists. They are themselves destroyed
    // later, with the window's other children.
    m_proxy->setSourceModel(nullptr);
    delete m_model;
}

// Called once, from the constructor. It creates the widgets from top to bottom and makes the
// connections last, since those use the member pointers set on the way.
void UvoBrowser::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(splitter);

    // Header area: thumbnail and information about the current item.
    auto *top = new QGroupBox(splitter);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(10, 10, 0, 0);
    m_imageWell = new ZavImageWell(top);
    QImage empty;
    // The well starts with the placeholder picture, the same one updateImageFromPath() returns to
    // when there is no media to show.
    UvoDataSingleton::instance()->thumbnailForPath(QLatin1String(UvoDataSingleton::kEmptyThumbnailPath), &empty);
    m_imageWell->setPixmap(QPixmap::fromImage(empty));
    topLayout->addWidget(m_imageWell, 0, Qt::AlignLeft | Qt::AlignTop);
    topLayout->addSpacing(2);
    auto *infoRow = new QHBoxLayout;
    infoRow->setContentsMargins(0, 0, 0, 0);
    m_infoText = new QTextEdit(top);
    m_infoText->setReadOnly(true);
    m_infoText->setLineWrapMode(QTextEdit::NoWrap);
    m_infoText->setStyleSheet(QStringLiteral(
        "QTextEdit { background: transparent; border: none; border-image: none; padding-left: 0px; }"));
    // The cursor belongs to this document and marks where addInfoLine() writes next.
    m_infoCursor = QTextCursor(m_infoText->document());
    infoRow->addWidget(m_infoText, 1);
    topLayout->addLayout(infoRow, 1);

    // Bottom: search, tree, icon strip.
    auto *bottom = new QGroupBox(splitter);
    bottom->setMinimumHeight(200);
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(0);
    auto *searchFrame = new QFrame(bottom);
    searchFrame->setObjectName(QStringLiteral("searchFrame"));
    auto *searchLayout = new QHBoxLayout(searchFrame);
    searchLayout->setContentsMargins(5, 5, 5, 5);
    m_searchEdit = new ZavSearchEdit(searchFrame);
    searchLayout->addWidget(m_searchEdit, 1);
    bottomLayout->addWidget(searchFrame);

    m_view = new UvoBrowserView(bottom);
    // The header's own sheet is set while it has no sections yet: set
    // later, every section would be measured again under the new style.
    m_view->header()->setStyleSheet(QLatin1String(kHeaderStyle));
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_model = new UvoBrowserModel(m_view, true);
    m_proxy = new UvoBrowserSortFilterProxyModel(this);
    // The proxy sits between model and view, so the indexes the view works with are the proxy's
    // and not the model's.
    m_proxy->setSourceModel(m_model);
    // With this on, the proxy sorts and filters again when the model's data changes, so a fresh
    // probe result can move, show or hide a row.
    m_proxy->setDynamicSortFilter(true);
    m_view->setModel(m_proxy);
    m_view->header()->setMinimumSectionSize(40);
    m_view->header()->setDefaultSectionSize(60);
    m_view->header()->setStretchLastSection(true);
    bottomLayout->addWidget(m_view);

    auto *iconStrip = new QFrame(bottom);
    iconStrip->setObjectName(QStringLiteral("iconStripFrame"));
    auto *stripLayout = new QHBoxLayout(iconStrip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    stripLayout->addSpacing(10);
    m_binNameLabel = new QLabel(QStringLiteral("Untitled"), iconStrip);
    stripLayout->addWidget(m_binNameLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    stripLayout->addStretch();
    m_addButton = new ZavPushButton(iconStrip);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setToolTip(UvoBinStrings::text("browser_add_button_tooltip"));
    m_removeButton = new ZavPushButton(iconStrip);
    m_removeButton->setObjectName(QStringLiteral("trashButton"));
    m_removeButton->setToolTip(UvoBinStrings::text("browser_remove_button_tooltip"));
    for (ZavPushButton *button : {m_addButton, m_removeButton}) {
        button->setMaximumWidth(35);
        button->setText(QString());
        stripLayout->addWidget(button, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    bottomLayout->addWidget(iconStrip);

    // This fixes the order that the index-based calls below rely on: 0 is the header area, 1 the
    // search field and tree.
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    // The user can drag the header area shut, but the pane with the tree cannot be collapsed.
    splitter->setCollapsible(0, true);
    splitter->setCollapsible(1, false);
    // With the constructor's height of 832 the lower pane is asked to take 592 pixels.
    splitter->setSizes({240, height() - 240});

    connect(m_folderWatcher, &QFileSystemWatcher::directoryChanged, this, &UvoBrowser::folderChanged);
    // The window listens to its own signal, so emitting itemAdded is enough to have the file's
    // folder watched. Files dropped on the view reach the same slot through itemDropped.
    connect(this, &UvoBrowser::itemAdded, this, &UvoBrowser::handleItemAdded);
    connect(m_imageWell, &ZavImageWell::doubleClicked, this, &UvoBrowser::thumbNailDoubleClicked);
    connect(m_addButton, &QPushButton::clicked, this, &UvoBrowser::importFiles);
    // The remove button and the view's own removeSelected signal end in the same slot, so both
    // ways of deleting behave alike.
    connect(m_removeButton, &QPushButton::clicked, this, &UvoBrowser::deleteSelectedItems);
    connect(m_view, &UvoBrowserView::removeSelected, this, &UvoBrowser::deleteSelectedItems);
    connect(m_searchEdit, &QLineEdit::textChanged, this, &UvoBrowser::filterRegExpChanged);
    connect(m_fileTestTimer, &QTimer::timeout, this, &UvoBrowser::fileTester);
    // updateItemInfo has two overloads, so the one-argument form has to be picked by name; it also
    // refreshes the thumbnail.
    connect(m_view, &UvoBrowserView::selectedItemChanged, this,
            qOverload<UvoBrowserItem *>(&UvoBrowser::updateItemInfo));
    // A new probe result of the current item shows at once (thumbnail too).
    connect(m_view, &UvoBrowserView::currentItemRefreshed, this,
            qOverload<UvoBrowserItem *>(&UvoBrowser::updateItemInfo));
    connect(UvoWrittenFiles::instance(), &UvoWrittenFiles::fileClosed, this, &UvoBrowser::writtenFileClosed);
    connect(m_view, &UvoBrowserView::doubleClickedItem, this, &UvoBrowser::treeItemDoubleClicked);
    connect(m_view, &UvoBrowserView::itemRemoved, this, &UvoBrowser::handleItemRemoved);
    connect(m_view, &UvoBrowserView::itemDropped, this, &UvoBrowser::handleItemAdded);
    // Loading and saving are forwarded as signals, so the window's public slots and its
    // constructor and destructor share one route to the view.
    connect(this, &UvoBrowser::loadGUISettings, m_view, &UvoBrowserView::loadPersistantGUISettings);
    connect(this, &UvoBrowser::saveGUISettings, m_view, &UvoBrowserView::savePersistantGUISettings);
    connect(m_view->contextMenu(), &QMenu::triggered, this, &UvoBrowser::handleMenuAction);
}

void UvoBrowser::loadPersistantGUISettings()
{
    emit loadGUISettings();
}

void UvoBrowser::savePersistantGUISettings()
{
    emit saveGUISettings();
}

// --- header area -----------------------------------------------------------

void UvoBrowser::thumbNailDoubleClicked()
{
    // Without a current item there is nothing to probe, and the double click is ignored.
    UvoBrowserItem *item = m_view->currentItem();
    if (!item)
        return;
    m_view->probeItem(item->text(UvoBrowserColumns::position(UvoBrowserColumns::Id)),
                      item->text(UvoBrowserColumns::PathPosition), true);
}

// The signals carry only the item; this form supplies the second argument, so the thumbnail is
// redrawn with the text.
void UvoBrowser::updateItemInfo(UvoBrowserItem *specificItem)
{
    updateItemInfo(specificItem, true);
}

// Appends one "label: value" line at the cursor. Each insert carries its own character format, so
// the bold grey of the label does not run into the value, and the new block at the end puts the
// next call on a fresh line.
void UvoBrowser::addInfoLine(const QString &label, const QString &value)
{
    QTextCharFormat labelFormat;
    labelFormat.setFontWeight(75);
    labelFormat.setForeground(QColor(122, 122, 122));
    labelFormat.setFontPointSize(8);
    m_infoCursor.insertText(QStringLiteral("%1:").arg(label), labelFormat);
    QTextCharFormat valueFormat;
    valueFormat.setForeground(QColor(206, 206, 206));
    valueFormat.setFontPointSize(8);
    m_infoCursor.insertText(QStringLiteral(" %1").arg(value), valueFormat);
    m_infoCursor.insertBlock();
}

void UvoBrowser::updateItemInfo(UvoBrowserItem *specificItem, bool updateImage)
{
    using namespace UvoBrowserColumns;
    if (updateImage)
        updateImageFromPath(specificItem);
    // Null stands for the view's current item, which may itself be missing; the text is then left
    // cleared.
    UvoBrowserItem *item = specificItem ? specificItem : m_view->currentItem();
    // The document is emptied before the cursor is taken anew, so the lines start at the top and
    // none of the previous item's text remains.
    m_infoText->clear();
    m_infoCursor = QTextCursor(m_infoText->document());
    m_infoCursor.movePosition(QTextCursor::Start);
    if (!item)
        return;
    const QString path = item->text(PathPosition);
    // The test looks at the disk and not at the genre column. A folder shows just its genre and
    // the number of its child items.
    if (QFileInfo(path).isDir()) {
        addInfoLine(tr("Genre"), tr("Folder"));
        addInfoLine(tr("Sub items"), QString::number(item->childCount()));
        return;
    }
    const QString type = item->text(position(Type));
    addInfoLine(tr("Type"), type.isEmpty() ? tr("unknown") : type);
    addInfoLine(tr("Path"), path);
    const UVO::BrowserFileGenre genre = genreFromText(item->text(position(Genre)));
    // Items without a media genre end here, with only their type and path shown.
    if (!isMediaGenre(genre))
        return;
    // These are prefixes, not whole keys. Type already has its line above, and the video, audio
    // and meta columns are handled separately below.
    static const char *const skipped[] = {"genre", "type", "name", "video_", "audio_", "meta_"};
    for (int id = 0; id < Count; ++id) {
        const QString key = QLatin1String(column(id).key);
        if (key.isEmpty() || key == QLatin1String("id"))
            continue;
        bool skip = false;
        for (const char *prefix : skipped)
            skip = skip || key.startsWith(QLatin1String(prefix));
        // For a sound file the mark duration is the only column this loop lets through.
        if (skip || (genre == UVO::Audio && id != MarkDuration))
            continue;
        addInfoLine(column(id).translatedTitle(), item->text(position(id)));
    }
    if (genre == UVO::Video || genre == UVO::AudioVideo) {
        // The code goes in brackets after the format name, as in "Name (avc1)"; without a code the
        // brackets are dropped too.
        const QString fourcc = item->text(position(VideoFourcc));
        addInfoLine(tr("Video"), QStringLiteral("%1 %2").arg(item->text(position(VideoFormatName)),
                                                            fourcc.isEmpty() ? QString()
                                                                             : QStringLiteral("(%1)").arg(fourcc)));
    }
    // The audio line depends on the code being filled in, not on the genre, and it shows the
    // format's name.
    if (!item->text(position(AudioFourcc)).isEmpty())
        addInfoLine(tr("Audio"), item->text(position(AudioFormatName)));
    m_infoCursor.insertBlock();
    // Metadata gets a second pass so that it forms its own group after the blank line, whatever
    // the column order. Unlike the columns above, empty ones are left out.
    for (int id = 0; id < Count; ++id) {
        if (!QLatin1String(column(id).key).startsWith(QLatin1String("meta_")))
            continue;
        const QString value = item->text(position(id));
        if (!value.isEmpty())
            addInfoLine(column(id).translatedTitle(), value);
    }
}

void UvoBrowser::updateImageFromPath(UvoBrowserItem *item)
{
    using namespace UvoBrowserColumns;
    // The placeholder's key stays in use unless the item proves to be a media file, so a missing
    // item, a folder or another genre replaces the previous picture with the empty one.
    QString key = QLatin1String(UvoDataSingleton::kEmptyThumbnailPath);
    if (item) {
        const QString path = item->text(PathPosition);
        if (!QFileInfo(path).isDir() && isMediaGenre(genreFromText(item->text(position(Genre)))))
            key = path;
    }
    QImage image;
    UvoDataSingleton::instance()->thumbnailForPath(key, &image);
    m_imageWell->setPixmap(QPixmap::fromImage(image));
}

// --- filtering -------------------------------------------------------------

void UvoBrowser::filterRegExpChanged()
{
    // sender() is the search field when its signal calls this slot. On a direct call it can be
    // null, and the text is then read from the member.
    auto *edit = qobject_cast<QLineEdit *>(sender());
    const QString text = edit ? edit->text() : m_searchEdit->text();
    // Column -1 makes the proxy search every column, so a row stays when any of its texts matches.
    m_proxy->setFilterKeyColumn(-1);
    // The text is taken literally and without regard to case: "a.b" finds "A.B" but not "axb". An
    // empty text matches every row, which clears the filter.
    m_proxy->setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
}

// --- watching --------------------------------------------------------------

void UvoBrowser::handleItemRemoved(QString filePath)
{
    // Passes the view's signal on as the window's own, so listeners outside need not know the
    // view.
    emit itemRemoved(filePath);
}

void UvoBrowser::handleItemAdded(QString filePath)
{
    watchItem(filePath);
}

// Watches the folder that holds the file, not the file itself, so a file that goes missing and
// later comes back under the same name is noticed both times.
void UvoBrowser::watchItem(QString filePath)
{
    const QString folder = QFileInfo(filePath).path();
    if (filePath.isEmpty() || !QFileInfo(folder).isDir())
        return;
    // Several clips often share a folder; it is added once and one watch serves them all.
    if (!m_folderWatcher->directories().contains(folder, Qt::CaseSensitive))
        m_folderWatcher->addPath(folder);
}

void UvoBrowser::unwatchItem(QString)
{
}

void UvoBrowser::folderChanged(QString)
{
    // Starting a running timer begins its wait again, so a burst of changes leads to one test:
    // with changes at 0, 200 and 400 ms, it runs at about 900 ms.
    m_fileTestTimer->setInterval(500);
    m_fileTestTimer->start();
}

void UvoBrowser::fileTester()
{
    using namespace UvoBrowserColumns;
    QList<UvoBrowserItem *> items;
    m_view->leafItems(nullptr, items);
    for (UvoBrowserItem *item : items) {
        // Only the exact text "No" means offline. An empty column, as before any result is
        // recorded, counts as online.
        const bool recordedOnline = item->text(position(Online)) != QLatin1String("No");
        const QString path = item->text(PathPosition);
        // Probes only where record and disk disagree: a file marked "No" that is back, or one not
        // so marked that has gone. Items that agree cost just the existence check.
        if (recordedOnline != QFileInfo::exists(path))
            m_view->probeItem(item->text(position(Id)), path, false);
    }
}
