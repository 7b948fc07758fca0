// The bin's column table, items and model: adding by path (folders, the
// folder counter, duplicates, link loops), bin-file maps, the shown name of
// sequences, the icons and the header.
#include "BinTestApp.h"

#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "ingestdesk/bin/UvoBrowserItem.h"
#include "ingestdesk/bin/UvoBrowserModel.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace UvoBrowserColumns;

namespace {

// Must return void, because GoogleTest's ASSERT macros leave the function with a plain return. A
// failure here therefore ends touch() only, while the calling test is marked as failed and goes
// on.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// Counts the items at every level below the given one but not the item itself: a folder d that
// holds l0, which holds l1, gives 2.
int countItems(UvoBrowserItem *item)
{
    int n = 0;
    for (UvoBrowserItem *child : item->children())
        n += 1 + countItems(child);
    return n;
}

} // namespace

TEST(BinColumns, TableHasTheTwentyFourKeysInOrderAndSixShownColumns)
{
    // The place in this array is the column's id, and the loop below runs up to Count, so a new
    // column needs its key added here at the same place. The order also fixes where values sit in
    // a bin file, so moving a key would change how saved files are read.
    const char *keys[] = {"name", "id", "type", "size", "rate", "drop_frame", "tracks", "tape",
                          "media_in", "media_out", "media_duration", "mark_in", "mark_out", "mark_duration",
                          "video_format_name", "audio_format_name", "video_fourcc", "audio_fourcc", "genre",
                          "meta_author", "meta_copyright", "online", "sequence", "status"};
    QStringList shown;
    for (int id = 0; id < Count; ++id) {
        EXPECT_EQ(column(id).id, id);
        EXPECT_STREQ(column(id).key, keys[id]);
        EXPECT_EQ(idForKey(QLatin1String(keys[id])), id);
        if (column(id).shownByDefault)
            shown << column(id).translatedTitle();
    }
    EXPECT_EQ(shown.join(','), QStringLiteral("Name,Tracks,Tape,Media In,Media Out,Media Dur"));
    // A key that is not in the table gives -1, which callers must check before using it as a
    // column.
    EXPECT_EQ(idForKey(QStringLiteral("modified_time")), -1);
    EXPECT_EQ(column(Status).defaultWidth, 60);
}

TEST(BinColumns, GenreTextsMapExactly)
{
    EXPECT_EQ(genreFromText(QStringLiteral("Audio-Video")), UVO::AudioVideo);
    EXPECT_EQ(genreFromText(QStringLiteral("Still Image")), UVO::StillImage);
    // The match is sensitive to letter case: lower-case "video" is not taken for the genre "Video"
    // and, like a null string, falls back to Unknown.
    EXPECT_EQ(genreFromText(QStringLiteral("video")), UVO::Unknown);
    EXPECT_EQ(genreFromText(QString()), UVO::Unknown);
}

TEST(BinItem, PositionsBeyondTheListReadNullAndIgnoreWrites)
{
    // The item has two values, so index 5 lies outside. Reading there gives an invalid QVariant,
    // and writing neither fails nor makes the list longer.
    UvoBrowserItem item({QStringLiteral("/a"), QStringLiteral("a")});
    EXPECT_FALSE(item.data(5).isValid());
    item.setData(5, QStringLiteral("x"));
    EXPECT_EQ(item.columnCount(), 2);
    // An item without a parent reports row 0.
    EXPECT_EQ(item.row(), 0);
}

TEST(BinModel, AddsFilesAndFoldersOnceAndSkipsKnownPaths)
{
    BinTest::TempFolder tmp;
    ASSERT_TRUE(QDir().mkpath(tmp.path(QStringLiteral("d/l0/l1"))));
    touch(tmp.path(QStringLiteral("clip.mov")));
    UvoBrowserModel model(nullptr, false);
    // The empty string between the two paths is skipped, which leaves two children under the root,
    // in the order given.
    model.addItemsWithPaths(QModelIndex(), {tmp.path(QStringLiteral("clip.mov")), QString(), tmp.path("d")}, 0, false);
    UvoBrowserItem *root = model.rootItem();
    ASSERT_EQ(root->childCount(), 2);
    UvoBrowserItem *file = root->child(0);
    EXPECT_EQ(file->columnCount(), ItemPositions);
    EXPECT_EQ(file->text(1), QStringLiteral("clip.mov"));
    // A file gets a generated id in the form of a lower-case UUID in braces, while a folder
    // carries the plain word "folder" at the same position.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"))
                    .match(file->text(2))
                    .hasMatch())
        << file->text(2).toStdString();
    UvoBrowserItem *folder = root->child(1);
    EXPECT_EQ(folder->text(1), QStringLiteral("d"));
    EXPECT_EQ(folder->text(2), QStringLiteral("folder"));
    EXPECT_EQ(countItems(folder), 2);

    // The same path anywhere in the tree adds nothing; another letter case does.
    model.addItemsWithPaths(QModelIndex(), {tmp.path(QStringLiteral("clip.mov"))}, 0, false);
    // The folder l0 is already in the tree below d, so asking for it at the top level must not add
    // it there a second time.
    model.addItemsWithPaths(QModelIndex(), {tmp.path("d") + QStringLiteral("/l0")}, 0, false);
    EXPECT_EQ(root->childCount(), 2);
    model.addItemsWithPaths(QModelIndex(), {tmp.path(QStringLiteral("CLIP.mov"))}, 0, false);
    EXPECT_EQ(root->childCount(), 3);
}

TEST(BinModel, TheCounterStopsListingSiblingFoldersAfterFiveFolders)
{
    // Seven folders, each holding one folder: the counter rises by one per
    // folder done, so only the first few get their inner folder listed.
    BinTest::TempFolder tmp;
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(QDir().mkpath(tmp.path(QStringLiteral("d/s%1/x").arg(i))));
    UvoBrowserModel model(nullptr, false);
    model.addItemsWithPaths(QModelIndex(), {tmp.path("d")}, 0, false);
    ASSERT_EQ(model.rootItem()->childCount(), 1);
    // All seven outer folders become items, but only three show their inner x, so 10 of the 14
    // folders on disk appear. As the seven are alike, the order in which the disk lists them does
    // not matter.
    EXPECT_EQ(countItems(model.rootItem()->child(0)), 7 + 3);
}

TEST(BinModel, DeepFoldersStopAtTheDepthLimit)
{
    BinTest::TempFolder tmp;
    QString deep = tmp.path(QStringLiteral("d"));
    // The chain goes six levels beyond the limit so that the limit, and not the end of the
    // folders, stops the listing. One digit per level keeps the path short.
    for (int level = 0; level < UvoBrowserModel::MaxFolderDepth + 6; ++level)
        deep += QStringLiteral("/%1").arg(level % 10);
    ASSERT_TRUE(QDir().mkpath(deep));
    UvoBrowserModel model(nullptr, false);
    model.addItemsWithPaths(QModelIndex(), {tmp.path("d")}, 0, false);
    int levels = 0;
    // Follows the first child down and counts the folders that have something below them,
    // beginning with d. The last folder reached has no children and is not counted, so a limit of
    // 3 would give d, 0, 1 and 2 but a count of 3.
    for (UvoBrowserItem *i = model.rootItem()->child(0); i && i->childCount() > 0; i = i->child(0))
        ++levels;
    EXPECT_EQ(levels, UvoBrowserModel::MaxFolderDepth);
}

TEST(BinModel, FilesLowerTheCounterSoLaterFoldersAreListed)
{
    BinTest::TempFolder tmp;
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(QDir().mkpath(tmp.path(QStringLiteral("d/s%1/x").arg(i))));
    for (int f = 0; f < 20; ++f)
        touch(tmp.path(QStringLiteral("d/f%1.dpx").arg(f)));
    UvoBrowserModel model(nullptr, false);
    model.addItemsWithPaths(QModelIndex(), {tmp.path("d")}, 0, false);
    // Whatever order the folder lists in, at least the folders met after the
    // files see a low counter; with files first every inner folder is listed.
    EXPECT_GE(countItems(model.rootItem()->child(0)), 20 + 7 + 3);
}

TEST(BinModel, LinkLoopsEndAndEachRealFolderIsListedOnce)
{
    BinTest::TempFolder tmp;
    ASSERT_TRUE(QDir().mkpath(tmp.path(QStringLiteral("a/b"))));
    touch(tmp.path(QStringLiteral("a/b/f1.dpx")));
    touch(tmp.path(QStringLiteral("a/b/f2.dpx")));
    touch(tmp.path(QStringLiteral("a/b/f3.dpx")));
    touch(tmp.path(QStringLiteral("a/b/f4.dpx")));
    // Links back up the tree, from a folder whose files keep the counter low.
    ASSERT_TRUE(QFile::link(tmp.path("a"), tmp.path(QStringLiteral("a/b/up"))));
    ASSERT_TRUE(QFile::link(tmp.path("a/b"), tmp.path(QStringLiteral("a/b/self"))));
    UvoBrowserModel model(nullptr, false);
    model.addItemsWithPaths(QModelIndex(), {tmp.path("a")}, 0, false);
    // a, b, four files, and the two links as empty folder items.
    EXPECT_EQ(countItems(model.rootItem()), 8);
}

TEST(BinModel, BinMapsArePaddedAndBadElementsSkipped)
{
    UvoBrowserModel model(nullptr, false);
    QVariantMap child;
    // The id is given as a number on purpose: it is kept and reads back as the text "7".
    child.insert(QStringLiteral("column_data"), QVariantList{QStringLiteral("/c/x.mov"), QStringLiteral("x.mov"), 7});
    QVariantMap parent;
    parent.insert(QStringLiteral("column_data"), QVariantList{QStringLiteral("/c"), QStringLiteral("c"), QStringLiteral("folder")});
    parent.insert(QStringLiteral("child_list"), QVariantList{child, QStringLiteral("not a map")});
    // An element with an empty column_data is dropped together with its children, so the valid
    // child below it does not reach the tree.
    QVariantMap empty;
    empty.insert(QStringLiteral("column_data"), QVariantList());
    empty.insert(QStringLiteral("child_list"), QVariantList{child});
    // Of the four elements only the first can be used. The number is not a map, the third has no
    // values and the last has no keys at all.
    model.addBinItems(QModelIndex(), {parent, 42, empty, QVariantMap()});
    UvoBrowserItem *root = model.rootItem();
    ASSERT_EQ(root->childCount(), 1);
    ASSERT_EQ(root->child(0)->childCount(), 1);
    UvoBrowserItem *x = root->child(0)->child(0);
    EXPECT_EQ(x->columnCount(), ItemPositions);
    EXPECT_EQ(x->text(2), QStringLiteral("7"));
    EXPECT_FALSE(x->data(3).isValid());
    // Without an item the model reports the 24 columns of the table. An item reports 25, because
    // its list also holds the path in front of them.
    EXPECT_EQ(model.columnCount(QModelIndex()), 24);
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 25);
    // Children belong to column 0 only, as is usual for Qt tree models, so the same row asked
    // through column 1 has none.
    EXPECT_EQ(model.rowCount(model.index(0, 1)), 0);
    EXPECT_EQ(model.parent(model.index(0, 0, model.index(0, 0))), model.index(0, 0));
}

TEST(BinModel, SequenceNamesLoseTheirFrameNumberOnlyWhenShown)
{
    // Only the digits right before the extension go. The 001 in A001 stays because the underscore
    // separates it from the frame number.
    EXPECT_EQ(UvoBrowserModel::sequenceDisplayName(QStringLiteral("A001_0000123.dpx")), QStringLiteral("A001_.dpx"));
    EXPECT_EQ(UvoBrowserModel::sequenceDisplayName(QStringLiteral("shot_000100.dpx")), QStringLiteral("shot_.dpx"));
    UvoBrowserModel model(nullptr, false);
    QVariantList data{QStringLiteral("/s/shot_000100.dpx"), QStringLiteral("shot_000100.dpx")};
    while (data.size() < ItemPositions)
        data.append(QVariant());
    // The value "Yes" in the sequence column is what makes the model shorten the name.
    data[position(Sequence)] = QStringLiteral("Yes");
    QVariantMap map;
    map.insert(QStringLiteral("column_data"), data);
    model.addBinItems(QModelIndex(), {map});
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("shot_.dpx"));
    // The stored name keeps its frame number, so saving or looking up the item still uses the real
    // file name.
    EXPECT_EQ(model.rootItem()->child(0)->text(1), QStringLiteral("shot_000100.dpx"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(model.headerData(23, Qt::Horizontal).toString(), QStringLiteral("Status"));
    // The empty area of the view, which is the invalid index, accepts drops.
    EXPECT_EQ(model.flags(QModelIndex()), Qt::ItemIsDropEnabled);
    // In Qt's flags this is selectable (0x01) plus enabled (0x20), so an item itself cannot be
    // edited, dragged or dropped on.
    EXPECT_EQ(int(model.flags(model.index(0, 0))), 0x21);
}

TEST(BinModel, IconsFollowGenreOnlineAndReadErrors)
{
    // The online text adds "-offline" only when it is "No": an empty value, as in the EDL case,
    // leaves the plain icon. A read error replaces the genre's icon with the unknown one but keeps
    // the offline form, so Audio-Video with "No" gives unknown-offline.png.
    struct Case {
        const char *genre, *online, *status, *icon;
    } cases[] = {
        {"Video", "Yes", "Ok", "video.png"},
        {"Audio", "No", "Ok", "audio-offline.png"},
        {"EDL", "", "Ok", "edl.png"},
        {"Audio-Video", "No", "Read error", "unknown-offline.png"},
        {"whatever", "Yes", "", "unknown.png"},
    };
    for (const Case &c : cases) {
        // A new model for each case keeps the item under test at row 0.
        UvoBrowserModel model(nullptr, false);
        QVariantList data{QStringLiteral("/x")};
        while (data.size() < ItemPositions)
            data.append(QVariant());
        data[position(Genre)] = QLatin1String(c.genre);
        data[position(Online)] = QLatin1String(c.online);
        data[position(Status)] = QLatin1String(c.status);
        QVariantMap map;
        map.insert(QStringLiteral("column_data"), data);
        model.addBinItems(QModelIndex(), {map});
        const QIcon icon = model.data(model.index(0, 0), Qt::DecorationRole).value<QIcon>();
        const QImage want(QStringLiteral(":/zavapp/media/slate/") + QLatin1String(c.icon));
        // A picture missing from the resources stops the test here with its name, and is not
        // mistaken for a wrong icon.
        ASSERT_FALSE(want.isNull()) << c.icon;
        // QImage's comparison also looks at the pixel format, so both sides are converted to the
        // same one first.
        EXPECT_EQ(icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                  want.convertToFormat(QImage::Format_ARGB32))
            << c.icon;
        EXPECT_FALSE(model.data(model.index(0, 1), Qt::DecorationRole).isValid());
    }
}

TEST(BinModel, ClearAndRemoveTakeItemsOut)
{
    UvoBrowserModel model(nullptr, false);
    QVariantMap a, b;
    // A single value is enough for an item: the path. The rest of its list is filled with nulls.
    a.insert(QStringLiteral("column_data"), QVariantList{QStringLiteral("/a")});
    b.insert(QStringLiteral("column_data"), QVariantList{QStringLiteral("/b")});
    model.addBinItems(QModelIndex(), {a, b});
    EXPECT_TRUE(model.containsPath(QStringLiteral("/a")));
    // Removing an item hands back its path and also forgets it, which is what lets the same path
    // be added again further down.
    EXPECT_EQ(model.removeItem(model.index(0, 0)), QStringLiteral("/a"));
    EXPECT_FALSE(model.containsPath(QStringLiteral("/a")));
    // This changes only the record of known paths. The item keeps its old text, as the check for
    // "/b" at the first row shows below.
    model.itemPathChanged(QStringLiteral("/b"), QStringLiteral("/c"));
    EXPECT_FALSE(model.containsPath(QStringLiteral("/b")));
    EXPECT_TRUE(model.containsPath(QStringLiteral("/c")));
    // A path that left the tree can be added again.
    model.addItemsWithPaths(QModelIndex(), {QStringLiteral("/a")}, 0, false);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rootItem()->child(0)->text(0), QStringLiteral("/b"));
    // An invalid index removes nothing and gives an empty path.
    EXPECT_TRUE(model.removeItem(QModelIndex()).isEmpty());
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    // Clearing must empty the record of known paths along with the items, or "/a" would be refused
    // as a duplicate later.
    EXPECT_FALSE(model.containsPath(QStringLiteral("/a")));
}
