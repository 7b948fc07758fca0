// The bin window and its tree view: filtering, keys, the persisted column
// settings, the context menu and its dispatch, dropping files, removing
// items, the information header and the file test after folder changes.
#include "BinTestApp.h"

#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "ingestdesk/bin/UvoBrowserItem.h"
#include "ingestdesk/bin/UvoBrowserModel.h"
#include "ingestdesk/bin/UvoBrowserSortFilterProxyModel.h"
#include "ingestdesk/bin/UvoBrowserView.h"
#include "ingestdesk/bin/ZavBrowserHeaderView.h"
#include "widgets/ZavImageWell.h"
#include "widgets/ZavMenu.h"
#include "widgets/ZavSearchEdit.h"
#include "widgets/ZavStyle.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace UvoBrowserColumns;

namespace {

// Builds bins from made-up item maps and drives them through keys, menus, drops and selection,
// then checks the model, the view and the emitted signals. item() turns a path and key=value pairs
// into the map that addBinItems() takes, and visibleRows() counts what a filter leaves. The
// fixture gives each test a new browser on cleared settings with probing off, so paths that do not
// exist keep the values they were given. Indexes come in two kinds, source model and proxy, and
// have to be mapped before they reach the view's selection.
QVariantMap item(const QString &path, const QStringList &values = {}, const QVariantList &children = {})
{
    // values: key=value pairs.
    QVariantList data{path, path.section(QLatin1Char('/'), -1), QStringLiteral("{%1}").arg(path)};
    // The first three cells are the path, its last part and the path in braces: /m/a.mov gives
    // "/m/a.mov", "a.mov" and "{/m/a.mov}". Padding to Count makes the write to data[position(id)]
    // below stay in range for columns without a value.
    while (data.size() < Count)
        data.append(QVariant());
    for (const QString &pair : values) {
        // A column's id and its place in the list are separate numbers, so the key goes through
        // idForKey() and then position(). The text is everything after the first '=', so a value
        // may itself contain one.
        const int id = idForKey(pair.section(QLatin1Char('='), 0, 0));
        data[position(id)] = pair.section(QLatin1Char('='), 1);
    }
    QVariantMap map;
    map.insert(QStringLiteral("column_data"), data);
    if (!children.isEmpty())
        map.insert(QStringLiteral("child_list"), children);
    return map;
}

// Counts rows at every depth whether or not the tree is expanded: two clips and a folder with two
// children give 1 + 1 + (1 + 2) = 5.
int visibleRows(QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    int rows = 0;
    for (int r = 0; r < model->rowCount(parent); ++r)
        rows += 1 + visibleRows(model, model->index(r, 0, parent));
    return rows;
}

class BinWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the browser is made: a browser stores its column settings when
        // deleted, and the next one would start with the columns of the previous test.
        BinTest::clearSettings();
        browser = new UvoBrowser;
        browser->model()->setProbeNewItems(false);
        browser->resize(700, 832);
    }
    // A test that deletes the browser itself has to put a new one in its place, or it would be
    // deleted twice.
    void TearDown() override { delete browser; }
    UvoBrowser *browser = nullptr;
    BinTest::TempFolder tmp;
};

} // namespace

TEST_F(BinWindow, BuildsTheNamedWidgetsAndDefaultColumns)
{
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("Bin"));
    EXPECT_EQ(browser->objectName(), QStringLiteral("browser"));
    EXPECT_TRUE(browser->findChild<QWidget *>(QStringLiteral("searchFrame")));
    EXPECT_TRUE(browser->findChild<QWidget *>(QStringLiteral("iconStripFrame")));
    EXPECT_TRUE(browser->findChild<QWidget *>(QStringLiteral("addButton")));
    EXPECT_TRUE(browser->findChild<QWidget *>(QStringLiteral("trashButton")));
    QHeaderView *header = browser->view()->header();
    QStringList shown;
    // i is a position on screen and logicalIndex() turns it into a column, so the joined string
    // checks the order of the columns as well as which are shown.
    for (int i = 0; i < header->count(); ++i)
        if (!header->isSectionHidden(header->logicalIndex(i)))
            shown << browser->model()->headerData(header->logicalIndex(i), Qt::Horizontal).toString();
    EXPECT_EQ(shown.join(','), QStringLiteral("Name,Tracks,Tape,Media In,Media Out,Media Dur"));
    EXPECT_EQ(header->sectionSize(0), 191);
    EXPECT_EQ(header->sectionSize(7), 41);
}

// The bin is built from its window down: each part inside its final parent,
// the header made in the view and given its own sheet before it has
// sections. Under the program's sheet it still holds its parts in order,
// and the header measures as one given its sheet after its columns.
TEST_F(BinWindow, BuiltFromTheWindowDownItHoldsItsPartsInOrder)
{
    // The sheet is read after the resources are initialised. The assert guards the comparisons
    // below, which would prove nothing about styling with an empty sheet.
    ZavStyle::initResources();
    const QString sheet = ZavStyle(ZavStyle::Slate).styleSheet();
    ASSERT_FALSE(sheet.isEmpty());
    // The window gets its sheet before the bin is created inside it, so the parts are built under
    // an already styled parent. The bin is a child of the window and is deleted with it.
    const auto makeIn = [&](QWidget &window) {
        window.setStyleSheet(sheet);
        window.resize(700, 832);
        auto *layout = new QVBoxLayout(&window);
        auto *bin = new UvoBrowser(&window);
        bin->model()->setProbeNewItems(false);
        layout->addWidget(bin);
        return bin;
    };
    QWidget window, reference;
    UvoBrowser *bin = makeIn(window);
    UvoBrowser *old = makeIn(reference);
    // The reference header gets its sheet the way it used to: after its columns.
    const QString headerSheet = old->view()->header()->styleSheet();
    old->view()->header()->setStyleSheet(QString());
    old->view()->header()->setStyleSheet(headerSheet);

    QHeaderView *header = bin->view()->header();
    EXPECT_TRUE(qobject_cast<ZavBrowserHeaderView *>(header));
    EXPECT_EQ(header->parent(), bin->view());
    // One direct child means that no second header, such as the tree view's default one, is left
    // beside the bin's own.
    EXPECT_EQ(bin->view()->findChildren<QHeaderView *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_TRUE(header->styleSheet().contains(QLatin1String("padding-left: 44px")));

    // Parts in order: the splitter holds the header area, then the tree's;
    // the tab order runs through the fields as it always did.
    auto *splitter = bin->findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(splitter, nullptr);
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_TRUE(splitter->widget(0)->isAncestorOf(bin->imageWell()));
    EXPECT_TRUE(splitter->widget(0)->isAncestorOf(bin->infoText()));
    QWidget *bottom = splitter->widget(1);
    ASSERT_NE(bottom->layout(), nullptr);
    QStringList bottomParts;
    // Layout items that are not widgets, such as spacers, are skipped; widgets without an object
    // name are listed by class.
    for (int i = 0; i < bottom->layout()->count(); ++i)
        if (QWidget *w = bottom->layout()->itemAt(i)->widget())
            bottomParts << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    EXPECT_EQ(bottomParts.join(','), QStringLiteral("searchFrame,UvoBrowserView,iconStripFrame"));
    // The focus chain is a ring, so the walk ends when it is back at the root. Widgets that take
    // focus only by click are left out.
    const auto tabOrder = [](QWidget *root) {
        QStringList out;
        for (QWidget *w = root->nextInFocusChain(); w != root; w = w->nextInFocusChain())
            if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
                out << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
        return out.join(' ');
    };
    EXPECT_EQ(tabOrder(&window), tabOrder(&reference));
    EXPECT_EQ(tabOrder(&window), QStringLiteral("QTextEdit ZavSearchEdit UvoBrowserView"));

    window.show();
    reference.show();
    // Geometry is only meaningful once both windows are laid out, so the comparisons wait for
    // exposure.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference));
    QHeaderView *oldHeader = old->view()->header();
    EXPECT_EQ(header->sizeHint(), oldHeader->sizeHint());
    EXPECT_EQ(header->geometry(), oldHeader->geometry());
    // An assert, since the loop uses the same section numbers in both headers.
    ASSERT_EQ(header->count(), oldHeader->count());
    for (int i = 0; i < header->count(); ++i) {
        EXPECT_EQ(header->sectionSize(i), oldHeader->sectionSize(i)) << i;
        EXPECT_EQ(header->sectionSizeHint(i), oldHeader->sectionSizeHint(i)) << i;
    }
    EXPECT_EQ(bin->view()->viewport()->geometry(), old->view()->viewport()->geometry());
}

TEST_F(BinWindow, HiddenColumnsAndOrderSurviveARestartWidthsOfHiddenOnesComeBackAsDefaults)
{
    auto *header = browser->view()->browserHeader();
    // The header reads the column from the action's data and flips it: Tape, shown by default,
    // becomes hidden, and Rate, hidden by default, becomes shown.
    QAction toggle;
    toggle.setData(int(Tape));
    header->changeColumnVisibility(&toggle);
    toggle.setData(int(Rate));
    header->changeColumnVisibility(&toggle);
    // moveSection() takes positions on screen, not column ids, so Rate's current position is
    // looked up first.
    header->moveSection(header->visualIndex(Rate), 1);
    header->resizeSection(Name, 150);
    // A null action has to be harmless; a stray flip of Tape or Rate would show in the checks
    // after the restart.
    header->changeColumnVisibility(nullptr);
    // The old browser has to be gone before the new one is made, because its destructor writes the
    // settings that the new one reads. The header pointer dangles from here until it is fetched
    // again.
    delete browser;   // saves
    browser = new UvoBrowser;
    header = browser->view()->browserHeader();
    EXPECT_TRUE(header->isSectionHidden(Tape));
    EXPECT_FALSE(header->isSectionHidden(Rate));
    EXPECT_EQ(header->visualIndex(Rate), 1);
    EXPECT_EQ(header->sectionSize(Name), 150);
    // Tape was hidden when the settings were saved, so showing it now brings the default width
    // from the column table, unlike Name's 150, which was restored.
    header->setSectionHidden(Tape, false);
    EXPECT_EQ(header->sectionSize(Tape), column(Tape).defaultWidth);

    // The header menu lists the 24 columns and marks the shown ones.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), header->mapToGlobal(QPoint(5, 5)));
    // sendEvent() handles the event before it returns, so the menu can be read on the next line.
    QCoreApplication::sendEvent(header->viewport(), &event);
    ZavMenu *menu = header->columnMenu();
    ASSERT_TRUE(menu);
    menu->hide();
    EXPECT_EQ(menu->itemCount(), 24);
    EXPECT_EQ(menu->itemText(Rate), QStringLiteral("Rate"));
    // The icon is the mark: Rate is shown and has one, Id is hidden and has none.
    EXPECT_FALSE(menu->action(Rate)->icon().isNull());
    EXPECT_TRUE(menu->action(Id)->icon().isNull());
}

// A column shown from the header's menu appears in sight: the column that
// had stretched over the whole bin goes back to its own width, and the view
// scrolls to the new column when it lies beyond the right edge.
TEST_F(BinWindow, ColumnsShownFromTheMenuAppearInSight)
{
    browser->resize(430, 832);
    browser->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(browser));
    auto *header = browser->view()->browserHeader();
    // Hides the columns directly, not through the menu's slot, so the slot's widening and
    // scrolling come into play only in the loop below.
    for (int id = 0; id < Count; ++id)
        if (id != Name)
            header->setSectionHidden(id, true);
    QCoreApplication::processEvents();
    // Checks the starting state; if Name were not stretched, the last check of this test would
    // pass without showing that it shrank.
    ASSERT_GT(header->sectionSize(Name), 300);   // stretched over the bin
    const int viewWidth = browser->view()->viewport()->width();
    for (int id : {int(Rate), int(Tracks), int(MediaDuration), int(VideoFormatName), int(AudioFourcc)}) {
        SCOPED_TRACE(id);
        QAction toggle;
        toggle.setData(id);
        header->changeColumnVisibility(&toggle);
        // Several rounds, because handling layout events can post further ones, and the scrolling
        // may depend on them.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        ASSERT_FALSE(header->isSectionHidden(id));
        const int x = header->sectionViewportPosition(id);
        EXPECT_GE(x, 0);
        // A column that fits has to be wholly in view: 120 wide in a view of 400 needs x <= 280.
        // One wider than the view counts as 400, which with x >= 0 leaves only x = 0, its left
        // edge at the view's.
        EXPECT_LE(x + std::min(header->sectionSize(id), viewWidth), viewWidth);
    }
    EXPECT_LT(header->sectionSize(Name), 300);
}

TEST_F(BinWindow, SearchMatchesLiterallyInAnyCaseAndKeepsFoldersWithChildren)
{
    browser->addBinItems(QVariantList{
        item(QStringLiteral("/m/one.mov"), {QStringLiteral("tape=XaYb")}),
        item(QStringLiteral("/m/two.mov"), {QStringLiteral("tape=A.B")}),
        item(QStringLiteral("/m/f"), {}, {item(QStringLiteral("/m/f/three.mov"), {QStringLiteral("rate=a.b")}),
                                          item(QStringLiteral("/m/f/four.mov"))})});
    // Filtering happens in the proxy, so rows are counted there; the source model keeps all five.
    QAbstractItemModel *proxy = browser->view()->model();
    EXPECT_EQ(visibleRows(proxy), 5);
    // Read as a pattern, the dot would also match the Y in one.mov's tape "XaYb" and give four
    // rows.
    browser->searchEdit()->setText(QStringLiteral("a.b"));
    // two.mov by its tape, the folder (it has children) and three.mov inside it.
    EXPECT_EQ(visibleRows(proxy), 3);
    // The two rows are one.mov, found despite the capitals, and the folder, which stays although
    // neither child matches.
    browser->searchEdit()->setText(QStringLiteral("ONE"));
    EXPECT_EQ(visibleRows(proxy), 2);
    browser->searchEdit()->setText(QString());
    EXPECT_EQ(visibleRows(proxy), 5);
}

TEST_F(BinWindow, KeysMoveDeleteAndScroll)
{
    browser->addBinItems(QVariantList{item(QStringLiteral("/m/a.mov")), item(QStringLiteral("/m/b.mov")),
                                      item(QStringLiteral("/m/c.mov"))});
    browser->show();
    UvoBrowserView *view = browser->view();
    // Sets a known current row, from which J steps down and K steps back up.
    ASSERT_TRUE(view->selectItemWithPath(QStringLiteral("/m/a.mov")));
    QTest::keyClick(view, Qt::Key_J);
    EXPECT_EQ(view->currentItem()->text(0), QStringLiteral("/m/b.mov"));
    QTest::keyClick(view, Qt::Key_K);
    EXPECT_EQ(view->currentItem()->text(0), QStringLiteral("/m/a.mov"));
    // Only the request is checked here; the window's removal has its own test.
    QObject::disconnect(view, &UvoBrowserView::removeSelected, browser, nullptr);
    QSignalSpy remove(view, &UvoBrowserView::removeSelected);
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(remove.count(), 2);
    EXPECT_EQ(browser->binItems().size(), 3);
    QSignalSpy doubled(view, &UvoBrowserView::doubleClickedItem);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(doubled.count(), 1);
    // With all columns shown the content is wider than the view; without that the scroll bar would
    // have no range and '$' could not move it.
    for (int id = 0; id < Count; ++id)
        view->header()->setSectionHidden(id, false);
    QTest::keyClick(view, Qt::Key_Dollar);
    EXPECT_GT(view->horizontalScrollBar()->value(), 0);
    QTest::keyClick(view, Qt::Key_0);
    EXPECT_EQ(view->horizontalScrollBar()->value(), 0);
}

TEST_F(BinWindow, RemovingSelectedItemsAnnouncesEachAndNoSelectionSaysSo)
{
    browser->addBinItems(QVariantList{item(QStringLiteral("/m/a.mov")), item(QStringLiteral("/m/b.mov")),
                                      item(QStringLiteral("/m/c.mov"))});
    UvoBrowserView *view = browser->view();
    {
        // The block ends the recorder's life, and with it the handler, before the removal below.
        // With no answers given, the box is closed without a choice.
        BinTest::BoxRecorder boxes;
        view->selectionModel()->clearSelection();
        browser->deleteSelectedItems();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("No items were selected. Try again."));
    }
    QSignalSpy removed(browser, &UvoBrowser::itemRemoved);
    QItemSelectionModel *selection = view->selectionModel();
    for (const QString &path : {QStringLiteral("/m/a.mov"), QStringLiteral("/m/c.mov")}) {
        // findIndex() returns an index of the source model, while the selection belongs to the
        // proxy, so it has to be mapped.
        const QModelIndex index = view->mapFromSource(
            browser->model()->findIndex(browser->model()->rootItem(), 0, path));
        // Select without Clear adds to the selection, so a.mov stays selected when c.mov joins it.
        // The two are not adjacent, so the rows shift between the removals.
        selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    browser->deleteSelectedItems();
    ASSERT_EQ(removed.count(), 2);
    EXPECT_EQ(removed[0][0].toString(), QStringLiteral("/m/a.mov"));
    EXPECT_EQ(removed[1][0].toString(), QStringLiteral("/m/c.mov"));
    EXPECT_EQ(browser->binItems(), QStringList{QStringLiteral("/m/b.mov")});
}

TEST_F(BinWindow, RemovingAFolderAndItsChildTogetherIsSafe)
{
    browser->addBinItems(QVariantList{item(QStringLiteral("/m/f"), {}, {item(QStringLiteral("/m/f/x.mov"))}),
                                      item(QStringLiteral("/m/y.mov"))});
    UvoBrowserModel *model = browser->model();
    // The child comes first and its folder second, both as source indexes taken before anything is
    // removed. Removing the folder takes the child along, so two indexes have to give one signal
    // and no use of a stale index.
    QModelIndexList list{model->index(0, 0, model->index(0, 0)), model->index(0, 0)};
    QSignalSpy removed(browser->view(), &UvoBrowserView::itemRemoved);
    browser->view()->removeItems(list);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(browser->binItems(), QStringList{QStringLiteral("/m/y.mov")});
}

TEST_F(BinWindow, ContextMenuOffersTheFourActionsAndDispatchesByKey)
{
    ASSERT_TRUE(QDir().mkpath(tmp.path(QStringLiteral("f"))));
    browser->addBinItems(QVariantList{item(tmp.path(QStringLiteral("f")))});
    browser->show();
    UvoBrowserView *view = browser->view();
    // The row's rectangle exists only in a laid out view, which is why the browser is shown first.
    const QRect rect = view->visualRect(view->model()->index(0, 0));
    ASSERT_TRUE(view->fillContextMenu(rect.center()));
    ZavMenu *menu = view->contextMenu();
    QStringList texts, keys;
    // Separators are actions too: they have no text and no data, and value(0) on an empty key list
    // gives an empty string, which accounts for the blanks in both lists.
    for (QAction *action : menu->actions()) {
        texts << action->text();
        keys << action->data().toMap().keys().value(0);
    }
    EXPECT_EQ(texts, QStringList({QStringLiteral("Reveal folder in File Browser"), QString(),
                                  QStringLiteral("Delete Bin Item"), QStringLiteral("Delete Media..."), QString(),
                                  QStringLiteral("Batch Capture...")}));
    EXPECT_EQ(keys, QStringList({QStringLiteral("show_file_browser"), QString(), QStringLiteral("delete_bin_item"),
                                 QStringLiteral("delete_bin_media"), QString(), QStringLiteral("batch_capture_browser")}));
    // A point well below the last row hits no item, so no menu is offered.
    EXPECT_FALSE(view->fillContextMenu(QPoint(5, rect.bottom() + 200)));

    // "Delete Bin Item" with the item selected removes it; an empty map does nothing.
    QAction nothing;
    nothing.setData(QVariantMap());
    browser->handleMenuAction(&nothing);
    browser->handleMenuAction(nullptr);
    EXPECT_EQ(browser->binItemMaps().size(), 1);
    view->selectItemWithPath(tmp.path(QStringLiteral("f")));
    ASSERT_TRUE(view->fillContextMenu(rect.center()));
    // Separators count in the position: 0 is the reveal entry, 1 a separator and 2 "Delete Bin
    // Item". The menu is filled again first, so the action belongs to the present selection.
    browser->handleMenuAction(view->contextMenu()->actions().at(2));
    EXPECT_TRUE(browser->binItemMaps().isEmpty());
}

TEST_F(BinWindow, DroppingAddsSupportedFilesAndAFolderAsItsFirstFrame)
{
    ASSERT_TRUE(QDir().mkpath(tmp.path(QStringLiteral("shots"))));
    // The second frame is created first, so taking the files in order of creation would give the
    // wrong first frame.
    for (const char *name : {"shot_0002.tga", "shot_0001.tga"}) {
        QFile f(tmp.path(QStringLiteral("shots/") + QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile junk(tmp.path(QStringLiteral("notes.txt")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("hello");
    junk.close();
    QSignalSpy dropped(browser->view(), &UvoBrowserView::itemDropped);
    // True reports that at least one URL was unsupported; it does not mean the drop failed, as the
    // folder in the same list is still added.
    const bool unsupported = browser->view()->addDroppedUrls(
        {QUrl::fromLocalFile(tmp.path(QStringLiteral("shots"))), QUrl::fromLocalFile(junk.fileName())});
    EXPECT_TRUE(unsupported);
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped[0][0].toString(), tmp.path(QStringLiteral("shots/shot_0001.tga")));
    EXPECT_EQ(browser->binItems(), QStringList{tmp.path(QStringLiteral("shots/shot_0001.tga"))});
}

TEST_F(BinWindow, InfoTextShowsTheLinesOfTheItemsGenre)
{
    ASSERT_TRUE(QDir().mkpath(tmp.path(QStringLiteral("f"))));
    browser->addBinItems(QVariantList{
        item(QStringLiteral("/m/a.wav"),
             {QStringLiteral("genre=Audio"), QStringLiteral("type=WAV File"), QStringLiteral("mark_duration=00:00:01:00"),
              QStringLiteral("audio_fourcc='sowt'"), QStringLiteral("audio_format_name=PCM, 48kHz"),
              QStringLiteral("meta_author=Ann"), QStringLiteral("rate=25.00")}),
        item(QStringLiteral("/m/v.mov"),
             {QStringLiteral("genre=Video"), QStringLiteral("video_format_name=10-bit"),
              QStringLiteral("video_fourcc='v210'"), QStringLiteral("rate=25.00")}),
        item(tmp.path(QStringLiteral("f")), {}, {item(QStringLiteral("/x/1")), item(QStringLiteral("/x/2"))})});
    // Items keep the order in which they were added, so child(2) below is the folder.
    UvoBrowserItem *root = browser->model()->rootItem();
    browser->view()->selectItemWithPath(QStringLiteral("/m/a.wav"));
    const QString audio = browser->infoText()->toPlainText();
    // The item also has a rate and an audio_fourcc, but neither appears for this genre. The exact
    // comparison catches an extra line as well as a missing one.
    EXPECT_EQ(audio, QStringLiteral("Type: WAV File\nPath: /m/a.wav\nMark Dur: 00:00:01:00\nAudio: PCM, 48kHz\n\nAuthor: Ann\n"));
    browser->view()->selectItemWithPath(QStringLiteral("/m/v.mov"));
    const QString video = browser->infoText()->toPlainText();
    EXPECT_TRUE(video.contains(QStringLiteral("Rate: 25.00\n"))) << video.toStdString();
    EXPECT_TRUE(video.contains(QStringLiteral("Video: 10-bit ('v210')\n"))) << video.toStdString();
    EXPECT_FALSE(video.contains(QStringLiteral("Id:")));
    // The folder was given no genre; the text still has to call it a folder and count its two
    // children.
    browser->view()->selectItemWithPath(root->child(2)->text(0));
    EXPECT_EQ(browser->infoText()->toPlainText(), QStringLiteral("Genre: Folder\nSub items: 2\n"));
}

TEST_F(BinWindow, FolderChangesLeadToOneFileTestThatReprobesChangedItems)
{
    browser->model()->setProbeNewItems(true);
    const QString path = tmp.path(QStringLiteral("clip.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // This map names its columns by key instead of giving a column_data list, and it is passed
    // alone, not in a list; addBinItems() takes both forms.
    QVariantMap map;
    map.insert(QStringLiteral("file_path"), path);
    map.insert(QStringLiteral("id"), QStringLiteral("{c}"));
    // Starts as "Yes" so that the "No" at the end can only come from the file test.
    map.insert(QStringLiteral("online"), QStringLiteral("Yes"));
    browser->model()->setProbeNewItems(false);
    browser->addBinItems(map);
    // The clip's folder is watched, so files created beside the clip count as changes too.
    EXPECT_TRUE(browser->folderWatcher()->directories().contains(tmp.path()));

    // A burst of changes in the watched folder, the clip's removal among them.
    QSignalSpy tests(browser->fileTestTimer(), &QTimer::timeout);
    // Nine new files and one removal may each report a change, yet they have to end in a single
    // timeout of the timer.
    for (int i = 0; i < 9; ++i) {
        QFile other(tmp.path(QStringLiteral("other%1").arg(i)));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::remove(path));
    // Returns at the first timeout; 5000 ms is only the upper limit.
    EXPECT_TRUE(tests.wait(5000));
    EXPECT_EQ(browser->fileTestTimer()->interval(), 500);
    BinTest::waitForProbes();
    // Longer than the timer's 500 ms, so a second test started by a late change would have fired
    // and been counted by now.
    QTest::qWait(600);
    EXPECT_EQ(tests.count(), 1);
    // The item is looked up afresh by its id after the probe.
    UvoBrowserItem *item = browser->view()->itemForId(QStringLiteral("{c}"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(position(Online)), QStringLiteral("No"));
}
