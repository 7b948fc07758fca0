// The bin's side of the exchange with the viewer, against a stand-in viewer:
// double-clicked clips go out as edit infos, marks come back into the item's
// columns, the viewer's current clip selects its item, and the bin's own
// double click does not bounce back as a selection.
#include "BinTestApp.h"

#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "ingestdesk/bin/UvoBrowserItem.h"
#include "ingestdesk/bin/UvoBrowserModel.h"
#include "ingestdesk/bin/UvoBrowserView.h"

#include <QItemSelectionModel>
#include <QObject>

#include <gtest/gtest.h>

using namespace UvoBrowserColumns;

namespace {

// Stands in for the viewer window: it takes the clips the bin sends and, as
// the real viewer does while loading, reports the clip back as its mode target.
class ViewerDouble : public QObject
{
public:
    explicit ViewerDouble(UvoBrowser *bin) : m_bin(bin)
    {
        // With this object as the receiver, the connection ends when the double is destroyed, so a
        // test can make a fresh one for each pass on the same bin.
        QObject::connect(bin, &UvoBrowser::itemDoubleClicked, this, &ViewerDouble::load);
    }
    void load(UvoEditInfo info, UVO::BrowserFileGenre genre)
    {
        received.append(info);
        genres.append(genre);
        // Runs while the bin is still inside its double click. The path is not in the bin, so a
        // report that was not ignored would clear the selection.
        m_bin->matchSelection(QStringLiteral("/elsewhere/other.mov"));
    }
    QList<UvoEditInfo> received;
    QList<UVO::BrowserFileGenre> genres;

private:
    UvoBrowser *m_bin;
};

// The marks start equal to the media points, and the mark duration starts at zero, so a later
// value must have been worked out by the bin.
QVariantMap clip(const QString &path, const QString &rate, const QString &in, const QString &out,
                 const QString &online = QStringLiteral("Yes"))
{
    QVariantMap map;
    map.insert(QStringLiteral("file_path"), path);
    map.insert(QStringLiteral("id"), QStringLiteral("{%1}").arg(path));
    map.insert(QStringLiteral("rate"), rate);
    map.insert(QStringLiteral("genre"), QStringLiteral("Audio-Video"));
    map.insert(QStringLiteral("online"), online);
    map.insert(QStringLiteral("media_in"), in);
    map.insert(QStringLiteral("media_out"), out);
    map.insert(QStringLiteral("mark_in"), in);
    map.insert(QStringLiteral("mark_out"), out);
    map.insert(QStringLiteral("mark_duration"), QStringLiteral("00:00:00:00"));
    map.insert(QStringLiteral("video_fourcc"), QStringLiteral("'v210'"));
    return map;
}

class BinExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        BinTest::clearSettings();
        bin = new UvoBrowser;
        bin->model()->setProbeNewItems(false);
    }
    void TearDown() override { delete bin; }
    UvoBrowserItem *itemOf(const QString &path) { return bin->view()->itemForPath(path); }
    UvoBrowser *bin = nullptr;
};

// Positions are frames at 25 per second. Source 1 stands for the viewer, and 3 is the bin's own.
// Of the kinds used here, 3 sets the in point, 4 the out point, 5 moves the in point with the
// duration kept, and 6 sets both.
UvoEditInfo marks(int kind, const QString &path, int64_t in, int64_t out, int source = 1)
{
    UvoEditInfo info(source, kind, UVO::Video, 0, path.toStdString(), 0, 0, in, out, false, ZAVTimeBase(25, 1));
    return info;
}

} // namespace

TEST_F(BinExchange, DoubleClickSendsTheClipWithItsPositionsAndRate)
{
    bin->addBinItems(clip(QStringLiteral("/m/a.mov"), QStringLiteral("29.97"), QStringLiteral("01:00:00;00"),
                          QStringLiteral("01:00:09;29")));
    ViewerDouble viewer(bin);
    bin->view()->selectItemWithPath(QStringLiteral("/m/a.mov"));
    bin->view()->doubleClickedCustom(bin->view()->currentIndex());
    ASSERT_EQ(viewer.received.size(), 1);
    const UvoEditInfo &info = viewer.received[0];
    EXPECT_EQ(viewer.genres[0], UVO::AudioVideo);
    EXPECT_EQ(info.source(), 3);
    EXPECT_EQ(info.changeKind(), 1);
    EXPECT_EQ(info.mode(), 3);
    EXPECT_EQ(info.path(), "/m/a.mov");
    // 3600 seconds of 30 numbers make 108000. Two are skipped in each of the 54 minutes not
    // divisible by ten, which takes off 108.
    EXPECT_EQ(info.mediaIn(), 107892);   // one hour of 29.97 drop-frame
    // Nine seconds and 29 frames past the in point: 9 * 30 + 29 = 299.
    EXPECT_EQ(info.mediaOut(), 107892 + 299);
    EXPECT_EQ(info.markIn(), info.mediaIn());
    EXPECT_TRUE(info.isDropFrame());
    EXPECT_EQ(info.timeBase().GetFrameTimeScale(), 30000);
    EXPECT_EQ(info.timeBase().GetFrameDuration(), 1001);
    // The quotes around 'v210' are stripped and the first letter lands in the highest byte.
    EXPECT_EQ(info.videoFourcc(), 0x76323130u);
    // The viewer's report during the double click did not move the selection.
    EXPECT_EQ(bin->view()->currentItem()->text(0), QStringLiteral("/m/a.mov"));
    EXPECT_TRUE(bin->view()->selectionModel()->hasSelection());
    // Afterwards it does.
    bin->matchSelection(QStringLiteral("/nowhere.mov"));
    EXPECT_FALSE(bin->view()->selectionModel()->hasSelection());
    bin->matchSelection(QStringLiteral("/m/a.mov"));
    EXPECT_TRUE(bin->view()->selectionModel()->hasSelection());
}

TEST_F(BinExchange, OfflineItemsSendNothing)
{
    // An empty online column counts as offline, just as "No" does.
    for (const char *online : {"No", ""}) {
        bin->view()->clear();
        bin->addBinItems(clip(QStringLiteral("/m/off.mov"), QStringLiteral("25.00"), QStringLiteral("00:00:00:00"),
                              QStringLiteral("00:00:01:00"), QLatin1String(online)));
        ViewerDouble viewer(bin);
        bin->view()->selectItemWithPath(QStringLiteral("/m/off.mov"));
        bin->view()->doubleClickedCustom(bin->view()->currentIndex());
        EXPECT_TRUE(viewer.received.isEmpty()) << online;
    }
}

TEST_F(BinExchange, HighRatesReadTheTextsAtHalfRate)
{
    bin->addBinItems(clip(QStringLiteral("/m/hfr.mov"), QStringLiteral("119.88"), QStringLiteral("00:00:01:00"),
                          QStringLiteral("00:00:02:00")));
    UvoBrowser::Positions p;
    ASSERT_TRUE(bin->itemPositions(QStringLiteral("/m/hfr.mov"), p));
    // 119.88 is read at 59.94, so one second is 60 frames. columnFrames below counts the same text
    // at the full rate and gives 120.
    EXPECT_EQ(p.mediaIn, 60u);
    EXPECT_EQ(p.mediaOut, 120u);
    EXPECT_EQ(p.timeBase.GetFrameTimeScale(), 60000);
    EXPECT_EQ(p.timeBase.GetFrameDuration(), 1001);
    EXPECT_EQ(bin->columnFrames(QStringLiteral("/m/hfr.mov"), MarkIn), 120u);
    EXPECT_FALSE(bin->itemPositions(QStringLiteral("/m/none.mov"), p));
}

TEST_F(BinExchange, FiftyFramesPerSecondColumnsReadAsTheProbeWritesThem)
{
    // The probe writes time code at 48 to 60 frames per second as frame pairs.
    const QString path = QStringLiteral("/m/p50.mov");
    bin->addBinItems(clip(path, QStringLiteral("50.00"), QStringLiteral("00:00:00:00"), QStringLiteral("00:00:01:12")));
    UvoBrowser::Positions p;
    ASSERT_TRUE(bin->itemPositions(path, p));
    // Each step of the last field is worth two frames: one second is 50, and 12 steps add 24.
    EXPECT_EQ(p.mediaOut, 74u);
    EXPECT_TRUE(bin->setInPointForPath(path, 74));
    EXPECT_EQ(bin->columnFrames(path, MarkIn), 74u);
    EXPECT_EQ(itemOf(path)->text(position(MarkIn)), QStringLiteral("00:00:01:12"));
}

TEST_F(BinExchange, MarksFromTheViewerLandInTheMarkColumns)
{
    const QString path = QStringLiteral("/m/b.mov");
    bin->addBinItems(clip(path, QStringLiteral("25.00"), QStringLiteral("00:00:00:00"), QStringLiteral("00:00:20:00")));
    // The out position of 0 is ignored for this kind, as the in position is for the next one.
    bin->updateEditInfo(marks(3, path, 100, 0));
    bin->updateEditInfo(marks(4, path, 0, 199));
    EXPECT_EQ(itemOf(path)->text(position(MarkIn)), QStringLiteral("00:00:04:00"));
    EXPECT_EQ(itemOf(path)->text(position(MarkOut)), QStringLiteral("00:00:07:24"));
    // The out point belongs to the clip, so the duration is 199 - 100 + 1 = 100.
    EXPECT_EQ(bin->columnFrames(path, MarkDuration), 100u);

    bin->updateEditInfo(marks(6, path, 10, 109));
    EXPECT_EQ(bin->columnFrames(path, MarkIn), 10u);
    EXPECT_EQ(bin->columnFrames(path, MarkDuration), 100u);

    // The duration kept while the in point moves.
    bin->updateEditInfo(marks(6, path, 100, 199));
    bin->updateEditInfo(marks(5, path, 150, 0));
    // The duration of 100 is kept, so the out point moves to 150 + 100 - 1 = 249.
    EXPECT_EQ(bin->columnFrames(path, MarkOut), 249u);

    // From the bin itself, or while dragging: nothing changes.
    bin->updateEditInfo(marks(6, path, 1, 2, 3));
    UvoEditInfo dragging = marks(6, path, 1, 2);
    dragging.setTransient(true);
    bin->updateEditInfo(dragging);
    EXPECT_EQ(bin->columnFrames(path, MarkIn), 150u);

    // Writing the same mark twice reports no change.
    EXPECT_TRUE(bin->setInPointForPath(path, 151));
    EXPECT_FALSE(bin->setInPointForPath(path, 151));
    EXPECT_FALSE(bin->setColumnFrames(QStringLiteral("/m/none.mov"), 1, MarkIn));
}

TEST_F(BinExchange, CompleteEditInfoFillsFromTheItemOrLeavesUnknownPathsAlone)
{
    const QString path = QStringLiteral("/m/c.mov");
    bin->addBinItems(clip(path, QStringLiteral("25.00"), QStringLiteral("00:00:10:00"), QStringLiteral("00:00:20:00")));
    // Source, genre and positions are all wrong for the item on purpose, so each of them must be
    // replaced. The item's times at 25 frames per second give 250 and 500.
    UvoEditInfo info(1, 2, UVO::Audio, 0, path.toStdString(), 0, 0, 0, 0, false, ZAVTimeBase());
    info.setVideoFourcc(7);
    bin->completeEditInfo(info);
    EXPECT_EQ(info.source(), 3);
    EXPECT_EQ(info.genre(), UVO::AudioVideo);
    EXPECT_EQ(info.mediaIn(), 250);
    EXPECT_EQ(info.mediaOut(), 500);
    // The caller's 7 does not survive, and the item's own 'v210' is not filled in either:
    // completing resets this field to 0.
    EXPECT_EQ(info.videoFourcc(), 0u);

    // With no item for the path there is nothing to fill from, so the caller's values have to come
    // back as they were.
    UvoEditInfo unknown(1, 2, UVO::Audio, 0, "/m/none.mov", 1, 2, 3, 4, false, ZAVTimeBase());
    bin->completeEditInfo(unknown);
    EXPECT_EQ(unknown.source(), 1);
    EXPECT_EQ(unknown.markOut(), 4);
}
