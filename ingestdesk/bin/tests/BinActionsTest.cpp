// The bin's context actions: "Delete Media" removes exactly the listed files
// (a sequence's frames, a clip with its caption files), never what links
// point to, never foreign files or protected folders, and asks first; batch
// capture builds the edit list from the selection, one event per clip, with
// handles, and warns when the list's limit leaves clips out.
#include "BinTestApp.h"

#include "ingestdesk/bin/BinMediaDeletion.h"
#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "ingestdesk/bin/UvoBrowserItem.h"
#include "ingestdesk/bin/UvoBrowserModel.h"
#include "ingestdesk/bin/UvoBrowserView.h"
#include "ingestdesk/capture/PathConversions.h"
#include "media/core/RynDataEdl.h"
#include "media/core/RynPath.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace UvoBrowserColumns;

namespace {

// Makes the parent folders first, since QFile::open does not. A failed assertion leaves only this
// helper, so the calling test is marked as failed but runs on.
void write(const QString &path, const QByteArray &bytes = "data")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Builds an item from "key=value" pairs. The pairs go in after the defaults, so "id=second"
// replaces the id made from the path. Only the first equals sign splits, and the value keeps any
// later ones.
QVariantMap entry(const QString &path, const QStringList &values)
{
    QVariantMap map;
    map.insert(QStringLiteral("file_path"), path);
    map.insert(QStringLiteral("id"), QStringLiteral("{%1}").arg(path));
    map.insert(QStringLiteral("name"), QFileInfo(path).fileName());
    for (const QString &pair : values)
        map.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    return map;
}

QString edlText(RynDataEdl *edl, int key, unsigned index)
{
    RynPath path;
    if (edl->QueryTypePathN(key, &path, index) != 0)
        return QStringLiteral("<none>");
    return qStringFromRynPath(path);
}

class BinActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        BinTest::clearSettings();
        bin = new UvoBrowser;
        // Set before any item is added, so that the columns keep the values the tests give them;
        // the files hold only a few bytes of text and no media.
        bin->model()->setProbeNewItems(false);
    }
    void TearDown() override { delete bin; }
    // Adds row after row to the selection without clearing it first. The Rows flag extends each
    // index in column 0 to the full row.
    void selectAll()
    {
        QItemSelectionModel *selection = bin->view()->selectionModel();
        QAbstractItemModel *model = bin->view()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            selection->select(model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    UvoBrowser *bin = nullptr;
    BinTest::TempFolder tmp;
};

} // namespace

TEST_F(BinActions, DeleteMediaOfASequenceSparesLinksForeignFilesAndTheirTargets)
{
    const QString seq = tmp.path(QStringLiteral("seq"));
    // Numbers are padded to seven digits, giving A001_0000000.dpx to A001_0000004.dpx.
    for (int n = 0; n < 5; ++n)
        write(seq + QStringLiteral("/A001_%1.dpx").arg(n, 7, 10, QLatin1Char('0')));
    write(seq + QStringLiteral("/notes.txt"));
    write(seq + QStringLiteral("/B002_0000001.dpx"));
    write(tmp.path(QStringLiteral("precious/A001_0000009.dpx")));
    write(tmp.path(QStringLiteral("precious/keep.mov")));
    // Links that look like frames and a link to a folder, planted among the frames.
    ASSERT_TRUE(QFile::link(tmp.path(QStringLiteral("precious/A001_0000009.dpx")), seq + QStringLiteral("/A001_0000005.dpx")));
    ASSERT_TRUE(QFile::link(tmp.path(QStringLiteral("precious")), seq + QStringLiteral("/A001_0000006.dpx")));

    // One item stands for the whole sequence: its path names frame 2, and "sequence=Yes" makes the
    // deletion cover all five frames.
    bin->addBinItems(entry(seq + QStringLiteral("/A001_0000002.dpx"),
                           {QStringLiteral("genre=Video"), QStringLiteral("sequence=Yes"), QStringLiteral("online=Yes")}));
    selectAll();
    BinTest::BoxRecorder boxes({QStringLiteral("Delete Files and Items")});
    QSignalSpy removed(bin, &UvoBrowser::itemRemoved);
    bin->deleteSelectedMedia();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Delete Selected"));
    // The confirmation lists the five frames and nothing else.
    const QString listing = boxes.boxes[0].detailed;
    // Taking the two links as well would give seven, and the B002 frame eight.
    EXPECT_EQ(listing.count(QStringLiteral(".dpx")), 5) << listing.toStdString();
    EXPECT_FALSE(listing.contains(QStringLiteral("A001_0000005"))) << listing.toStdString();
    EXPECT_FALSE(listing.contains(QStringLiteral("notes.txt")));
    EXPECT_EQ(removed.count(), 1);

    // QDir::System also lists links whose target is gone, so a link would still show up here if
    // the deletion had removed what it points to.
    QStringList left = QDir(seq).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(left, QStringList({QStringLiteral("A001_0000005.dpx"), QStringLiteral("A001_0000006.dpx"),
                                 QStringLiteral("B002_0000001.dpx"), QStringLiteral("notes.txt")}));
    EXPECT_TRUE(QFile::exists(tmp.path(QStringLiteral("precious/A001_0000009.dpx"))));
    EXPECT_TRUE(QFile::exists(tmp.path(QStringLiteral("precious/keep.mov"))));
}

TEST_F(BinActions, ASequenceFolderGoesOnlyWhenItIsLeftEmpty)
{
    const QString seq = tmp.path(QStringLiteral("only"));
    for (int n = 0; n < 3; ++n)
        write(seq + QStringLiteral("/shot.%1.tga").arg(n, 4, 10, QLatin1Char('0')));
    // Naming the middle frame is enough to remove all three, after which the folder is empty and
    // goes as well.
    bin->deleteMediaAtPath(seq + QStringLiteral("/shot.0001.tga"), true);
    EXPECT_FALSE(QFileInfo::exists(seq));
}

TEST_F(BinActions, ProtectedFoldersAreNeverRemoved)
{
    const QString capture = tmp.path(QStringLiteral("capture"));
    write(capture + QStringLiteral("/C_0001.dpx"));
    write(capture + QStringLiteral("/C_0002.dpx"));
    // Stored with a trailing slash while the checks pass the folder without one, so the comparison
    // has to treat both spellings as the same folder.
    QSettings().setValue(QStringLiteral("prefs/capture_path"), capture + QLatin1Char('/'));
    EXPECT_TRUE(BinMediaDeletion::isProtectedFolder(capture));
    EXPECT_TRUE(BinMediaDeletion::isProtectedFolder(QStringLiteral("/")));
    EXPECT_TRUE(BinMediaDeletion::isProtectedFolder(QDir::homePath()));
    // The parent of a protected folder is not itself protected; only the folder is.
    EXPECT_FALSE(BinMediaDeletion::isProtectedFolder(tmp.path()));
    // The same call took the emptied folder with it in the test above. Here the folder is the
    // capture path and must stay.
    bin->deleteMediaAtPath(capture + QStringLiteral("/C_0001.dpx"), true);
    EXPECT_TRUE(QFileInfo(capture).isDir());
    // A refusal is reported as false, and nothing is expected to happen to the folder.
    EXPECT_FALSE(bin->removeFolderRecursively(capture));
    EXPECT_TRUE(QFileInfo(capture).isDir());
    // A folder holding a link to a protected one: the link goes, its target stays.
    write(tmp.path(QStringLiteral("outer/file.txt")));
    ASSERT_TRUE(QFile::link(capture, tmp.path(QStringLiteral("outer/link"))));
    EXPECT_TRUE(bin->removeFolderRecursively(tmp.path(QStringLiteral("outer"))));
    EXPECT_FALSE(QFileInfo::exists(tmp.path(QStringLiteral("outer"))));
    EXPECT_TRUE(QFileInfo(capture).isDir());
    // A folder that does not exist counts as removed, so the caller gets true and not an error.
    EXPECT_TRUE(bin->removeFolderRecursively(tmp.path(QStringLiteral("never-was"))));
}

TEST_F(BinActions, NonMediaChoicesAndCaptionSideFiles)
{
    write(tmp.path(QStringLiteral("a.mov")));
    write(tmp.path(QStringLiteral("a.mcc")));
    write(tmp.path(QStringLiteral("a.scc")));
    write(tmp.path(QStringLiteral("list.ale")));
    bin->addBinItems(entry(tmp.path(QStringLiteral("a.mov")), {QStringLiteral("genre=Video")}));
    bin->addBinItems(entry(tmp.path(QStringLiteral("list.ale")), {QStringLiteral("genre=EDL")}));

    // The answers to the first and second box, what is gone afterwards, and how many boxes came
    // up. The files are not made anew between steps, so the step that deletes has to be last.
    struct Step {
        const char *first, *second;
        bool movGone, aleGone;
        int boxes;
    } steps[] = {
        {"Cancel", "", false, false, 1},
        {"Skip Non-Media Files", "Cancel", false, false, 2},
        {"Delete All", "Delete Files", true, true, 2},
    };
    for (const Step &s : steps) {
        // Selected again for each pass, so no step depends on the selection the previous one left.
        selectAll();
        BinTest::BoxRecorder boxes({QLatin1String(s.first), QLatin1String(s.second)});
        bin->deleteSelectedMedia();
        ASSERT_EQ(boxes.boxes.size(), s.boxes) << s.first;
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Verify Selection"));
        // Sorted so that the check does not depend on the order in which the box hands out its
        // buttons.
        QStringList buttons = boxes.boxes[0].buttons;
        buttons.sort();
        EXPECT_EQ(buttons, QStringList({QStringLiteral("Cancel"), QStringLiteral("Delete All"),
                                        QStringLiteral("Skip Non-Media Files")}));
        // In the second step the list file is skipped but the confirmation for the clip is then
        // cancelled, so both files stay.
        EXPECT_EQ(!QFile::exists(tmp.path(QStringLiteral("a.mov"))), s.movGone) << s.first;
        EXPECT_EQ(!QFile::exists(tmp.path(QStringLiteral("list.ale"))), s.aleGone) << s.first;
    }
    // The caption files went with the clip; "Delete Files" kept both items.
    EXPECT_FALSE(QFile::exists(tmp.path(QStringLiteral("a.mcc"))));
    EXPECT_FALSE(QFile::exists(tmp.path(QStringLiteral("a.scc"))));
    // The items remain although their files are gone; "Delete Files and Items" is the answer that
    // takes the items too.
    EXPECT_EQ(bin->binItems().size(), 2);
    // Nothing selected: one box says there is no media.
    bin->view()->selectionModel()->clearSelection();
    // Has no answers to give: the box only has to be recorded.
    BinTest::BoxRecorder none;
    bin->deleteSelectedMedia();
    ASSERT_EQ(none.boxes.size(), 1);
    EXPECT_EQ(none.boxes[0].text, QStringLiteral("No media files were selected in the list. Try again."));
}

TEST_F(BinActions, BatchCaptureBuildsOneEventPerClipWithHandles)
{
    const QString a = tmp.path(QStringLiteral("a.mov"));
    const QString b = tmp.path(QStringLiteral("seq/B_000123.dpx"));
    bin->addBinItems(entry(a, {QStringLiteral("genre=Audio-Video"), QStringLiteral("online=No"), QStringLiteral("tape=T2"),
                               QStringLiteral("rate=25.00"), QStringLiteral("drop_frame=No"),
                               QStringLiteral("media_in=00:00:00:05"), QStringLiteral("media_out=00:00:10:00"),
                               QStringLiteral("media_duration=00:00:09:21")}));
    // The same tape, in point and path twice: one event, the later item's.
    bin->addBinItems(entry(a, {QStringLiteral("genre=Audio-Video"), QStringLiteral("online=No"), QStringLiteral("tape=T2"),
                               QStringLiteral("rate=25.00"), QStringLiteral("media_in=00:00:00:05"),
                               QStringLiteral("id=second")}));
    bin->addBinItems(entry(b, {QStringLiteral("genre=Video"), QStringLiteral("online=Yes"), QStringLiteral("tape=T1"),
                               QStringLiteral("rate=29.97"), QStringLiteral("drop_frame=Yes"),
                               QStringLiteral("sequence=Yes"), QStringLiteral("media_in=01:00:00;00"),
                               QStringLiteral("media_out=01:00:01;00")}));
    bin->addBinItems(entry(tmp.path(QStringLiteral("l.ale")), {QStringLiteral("genre=EDL")}));
    selectAll();
    ZAVTimeBase asked;
    // Takes the place of the options dialog and notes the time base it is offered. Ten handle
    // frames are to be added on both sides of each clip.
    bin->setBatchOptionsChooser([&](QWidget *, const ZAVTimeBase &tb) {
        asked = tb;
        UvoBatchCaptureChoice c;
        c.accepted = true;
        c.captureAll = true;
        c.handles = 10;
        return c;
    });
    QSignalSpy captured(bin, &UvoBrowser::batchCapture);
    bin->batchCaptureSelected();
    ASSERT_EQ(captured.count(), 1);
    // The signal carries a raw pointer and the test takes ownership here, so the list is freed
    // even when a later check ends the test.
    std::unique_ptr<RynDataEdl> edl(captured[0][0].value<RynDataEdl *>());
    ASSERT_TRUE(edl);
    EXPECT_EQ(asked.GetFrameRateId(), 9);   // the first offline clip's 25.00
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kPairName, 0), QStringLiteral("Title"));
    // The title counts the clips before doubles are merged: two entries for a.mov and one sequence
    // make 3, though only two events follow. The list item is not counted.
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kPairValue, 0), QStringLiteral("TITLE: Selected Browser Items Count=3"));
    // Ordered by tape: T1 (the sequence) first.
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kReel, 0), QStringLiteral("T1"));
    // The frame number is cut from a sequence's name, so B_000123.dpx becomes B_.dpx.
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kClipName, 0), QStringLiteral("B_.dpx"));
    // Ten frames before 01:00:00;00, at 30 counted frames per second, is frame 20 of the second
    // before. No numbers are dropped at this minute, because drop-frame skips them only in minutes
    // not divisible by ten.
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kRecordIn, 0), QStringLiteral("00:59:59;20"));
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kRecordOut, 0), QStringLiteral("01:00:01;10"));
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kText17, 0), tmp.path(QStringLiteral("seq/")));
    int64_t value = 0;
    edl->QueryType64N(RynDataEdl::kRateCode, &value, 0);
    EXPECT_EQ(value, 10);
    edl->QueryType64N(RynDataEdl::kTracks, &value, 0);
    EXPECT_EQ(value, 1);
    // Handles never go below frame 0; empty times read as zero.
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kReel, 1), QStringLiteral("T2"));
    // The in point is frame 5, and 5 less 10 handle frames would be -5, so it stops at 0.
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kRecordIn, 1), QStringLiteral("00:00:00:00"));
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kSourceIn, 1), QStringLiteral("00:00:00:00"));
    // The later item has no out point, which reads as 0, and the handle of 10 frames is added to
    // that.
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kRecordOut, 1), QStringLiteral("00:00:00:10"));
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kText18, 1), QStringLiteral("second"));
    // The first item's duration of 00:00:09:21 is not carried over: the merged event takes its
    // values from the later item alone.
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kDuration, 1), QStringLiteral("00:00:00:00"));
    // Three clips gave two events, so the third row must not exist.
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kReel, 2), QStringLiteral("<none>"));
}

TEST_F(BinActions, BatchCaptureOfflineOnlyWithOnlyOnlineClipsSaysSo)
{
    bin->addBinItems(entry(tmp.path(QStringLiteral("on.mov")), {QStringLiteral("genre=Video"), QStringLiteral("online=Yes")}));
    selectAll();
    bin->setBatchOptionsChooser([](QWidget *, const ZAVTimeBase &) {
        UvoBatchCaptureChoice c;
        c.accepted = true;
        // Asks for offline clips only. The one clip selected is online, so nothing is left, and a
        // box takes the place of the signal.
        c.captureAll = false;
        return c;
    });
    QSignalSpy captured(bin, &UvoBrowser::batchCapture);
    BinTest::BoxRecorder boxes;
    bin->batchCaptureSelected();
    EXPECT_EQ(captured.count(), 0);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("No items to capture. Try again."));
}

TEST_F(BinActions, BatchCaptureBeyondTheListLimitWarnsAndKeepsTheFirstClips)
{
    QVariantList items;
    // Five more than the list can hold. Each clip has its own path, so no two merge and exactly
    // five must be left out.
    for (int i = 0; i < UvoBrowser::MaxBatchEvents + 5; ++i) {
        const QString path = tmp.path(QStringLiteral("c%1.mov").arg(i, 5, 10, QLatin1Char('0')));
        // This form of item gives its columns by position: path, name and id come first, and the
        // rest is padded with empty values up to Count so that position() can index any column.
        QVariantList data{path, QFileInfo(path).fileName(), QStringLiteral("{%1}").arg(i)};
        while (data.size() < Count)
            data.append(QVariant());
        data[position(Genre)] = QStringLiteral("Video");
        data[position(Online)] = QStringLiteral("No");
        QVariantMap map;
        map.insert(QStringLiteral("column_data"), data);
        items.append(map);
    }
    bin->addBinItems(items);
    selectAll();
    QSignalSpy captured(bin, &UvoBrowser::batchCapture);
    BinTest::BoxRecorder boxes;
    bin->batchCaptureSelected();
    ASSERT_EQ(captured.count(), 1);
    std::unique_ptr<RynDataEdl> edl(captured[0][0].value<RynDataEdl *>());
    // 1029 clips against a limit of 1024 leave 5 out.
    EXPECT_EQ(bin->lastBatchDropped(), 5);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("5 of the selected clips were left out")));
    // Events count from 0, so 1023 is the last of 1024. It holds clip number 1023, which shows
    // that the first clips were kept in order and the surplus was cut from the end.
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kClipName, 1023), QStringLiteral("c01023.mov"));
    EXPECT_EQ(edlText(edl.get(), RynDataEdl::kClipName, 1024), QStringLiteral("<none>"));
}
