// The bin window's side of the exchange with the viewer: clips go out as edit
// infos built from an item's time-code columns, marks come back and are
// written into the item's mark columns, and the viewer's current clip selects
// its item.
#include "ingestdesk/bin/UvoBrowser.h"

#include "ingestdesk/bin/BinRates.h"
#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "ingestdesk/bin/UvoBrowserItem.h"
#include "ingestdesk/bin/UvoBrowserView.h"

#include <QApplication>
#include <QItemSelectionModel>

namespace {

// Edit infos sent from the bin carry this source number, and updateEditInfo drops infos that carry
// it, so a clip the bin sent out cannot come back and rewrite the bin's own marks.
constexpr int kSourceBin = 3;
constexpr int kChangeNewClip = 1;
constexpr int kModeNone = 3;

} // namespace

// Reads the item's time-code cells as frame counts, all at the one rate held in its Rate cell.
// When no item has this path it returns false and leaves positions untouched.
bool UvoBrowser::itemPositions(const QString &filePath, Positions &positions) const
{
    using namespace UvoBrowserColumns;
    UvoBrowserItem *item = m_view->itemForPath(filePath);
    if (!item)
        return false;
    double rate = BinRates::rateFromColumnText(item->text(position(Rate)));
    ZAVTimeBase timeBase = BinRates::timeBaseFromRate(rate);
    // Time codes of 100 frames per second and more count frame pairs.
    if (timeBase.GetFrameRateId() >= 17) {
        // The time base and the rate are halved together, for example from 100 to 50. Halving only
        // one would pair frame counts taken at one rate with a time base of another.
        timeBase.SetFrameTimeScale(timeBase.GetFrameTimeScale() / 2);
        rate /= 2;
    }
    positions.markIn = BinRates::framesFromTimecodeText(item->text(position(MarkIn)), rate);
    positions.markOut = BinRates::framesFromTimecodeText(item->text(position(MarkOut)), rate);
    positions.mediaIn = BinRates::framesFromTimecodeText(item->text(position(MediaIn)), rate);
    positions.mediaOut = BinRates::framesFromTimecodeText(item->text(position(MediaOut)), rate);
    // Drop-frame counting is recognised by the semicolon in the media-out text, as in 01:00:00;02,
    // and not by the DropFrame column.
    positions.dropFrame = item->text(position(MediaOut)).contains(QLatin1Char(';'));
    positions.timeBase = timeBase;
    return true;
}

UvoEditInfo UvoBrowser::editInfoForItem(UvoBrowserItem *item, const Positions &p) const
{
    const UVO::BrowserFileGenre genre =
        UvoBrowserColumns::genreFromText(item->text(UvoBrowserColumns::position(UvoBrowserColumns::Genre)));
    return UvoEditInfo(kSourceBin, kChangeNewClip, genre, kModeNone,
                       item->text(UvoBrowserColumns::PathPosition).toStdString(), p.mediaIn, p.mediaOut, p.markIn,
                       p.markOut, p.dropFrame, p.timeBase);
}

void UvoBrowser::treeItemDoubleClicked(UvoBrowserItem *item)
{
    using namespace UvoBrowserColumns;
    if (!item)
        return;
    // This comes before the Online test and before the time codes are read, so both work on the
    // cells as the update leaves them.
    updateItemInfo(item, true);
    if (!item->text(position(Online)).contains(QLatin1String("Yes"))) {
        QApplication::beep();
        return;
    }
    const UVO::BrowserFileGenre genre = genreFromText(item->text(position(Genre)));
    Positions positions;
    itemPositions(item->text(PathPosition), positions);
    UvoEditInfo info = editInfoForItem(item, positions);
    QString fourcc = item->text(position(VideoFourcc));
    // The probe stores the code between single quotes, which are not part of the code and must go
    // before the conversion.
    fourcc.remove(QLatin1Char('\''));
    info.setVideoFourcc(BinRates::fourccFromText(fourcc));
    // While the signal is out, matchSelection does nothing, so a directly connected slot that
    // reports the clip back cannot change the bin's selection in the middle of the double-click.
    m_matchSelection = false;
    emit itemDoubleClicked(info, genre);
    m_matchSelection = true;
}

// Replaces the whole info, not just its unset fields, with one built from the bin item of the same
// path. An info whose path is not in the bin stays as it was.
void UvoBrowser::completeEditInfo(UvoEditInfo &info)
{
    const QString path = QString::fromStdString(info.path());
    UvoBrowserItem *item = m_view->itemForPath(path);
    if (!item)
        return;
    updateItemInfo(item, true);
    Positions positions;
    itemPositions(path, positions);
    info = editInfoForItem(item, positions);
}

// Both marks are inclusive, so the three mark cells are kept to the rule duration = out - in + 1.
// The kind of change decides which values come from the viewer and which one is derived from a
// stored cell.
void UvoBrowser::updateEditInfo(UvoEditInfo info)
{
    using namespace UvoBrowserColumns;
    if (info.source() == kSourceBin || info.isTransient())
        return;
    const QString path = QString::fromStdString(info.path());
    const uint markIn = uint(info.markIn());
    const uint markOut = uint(info.markOut());
    switch (info.changeKind()) {
    // The in point moved and the stored out point stays, so the duration follows: with out at 199,
    // a new in of 120 gives 199 - 120 + 1 = 80 frames.
    case 3: {
        const uint storedOut = columnFrames(path, MarkOut);
        setInPointForPath(path, markIn);
        setDurationPointForPath(path, storedOut - markIn + 1);
        break;
    }
    case 4: {
        const uint storedIn = columnFrames(path, MarkIn);
        setOutPointForPath(path, markOut);
        setDurationPointForPath(path, markOut - storedIn + 1);
        break;
    }
    // The marked range slides as a whole: the stored duration stays and the out point is derived.
    // A new in of 50 with a duration of 100 gives an out of 149.
    case 5: {
        const uint duration = columnFrames(path, MarkDuration);
        setInPointForPath(path, markIn);
        setOutPointForPath(path, markIn + duration - 1);
        break;
    }
    case 6:
        setInPointForPath(path, markIn);
        setOutPointForPath(path, markOut);
        setDurationPointForPath(path, markOut - markIn + 1);
        break;
    default:
        return;
    }
    updateItemInfo(nullptr, false);
}

// Zero is returned for an unknown path as well as for a time code of zero, so the result cannot
// tell whether the item exists.
uint UvoBrowser::columnFrames(const QString &filePath, int column) const
{
    UvoBrowserItem *item = m_view->itemForPath(filePath);
    if (!item)
        return 0;
    const double rate =
        BinRates::rateFromColumnText(item->text(UvoBrowserColumns::position(UvoBrowserColumns::Rate)));
    return BinRates::framesFromTimecodeText(item->text(UvoBrowserColumns::position(column)), rate);
}

bool UvoBrowser::setColumnFrames(const QString &filePath, uint frames, int column)
{
    UvoBrowserItem *item = m_view->itemForPath(filePath);
    if (!item)
        return false;
    const double rate =
        BinRates::rateFromColumnText(item->text(UvoBrowserColumns::position(UvoBrowserColumns::Rate)));
    // The cell's old text decides the form of the new one: a semicolon keeps it drop-frame, and a
    // cell without one is written as non-drop.
    const bool dropFrame = item->text(UvoBrowserColumns::position(column)).contains(QLatin1Char(';'));
    item->setData(UvoBrowserColumns::position(column),
                  BinRates::timecodeTextFromFrames(frames, BinRates::timeBaseFromRate(rate), dropFrame));
    return true;
}

namespace {
// Compares frame counts before writing, so an unchanged mark causes neither a cell write nor a
// viewport update. False therefore means "unchanged" as well as "no such item".
template <typename Write>
bool writeMark(UvoBrowser *bin, const QString &path, uint frame, int column, Write write)
{
    if (bin->columnFrames(path, column) == frame)
        return false;
    const bool written = write();
    bin->view()->updateViewport();
    return written;
}
} // namespace

bool UvoBrowser::setInPointForPath(const QString &filePath, uint frame)
{
    return writeMark(this, filePath, frame, UvoBrowserColumns::MarkIn,
                     [&] { return setColumnFrames(filePath, frame, UvoBrowserColumns::MarkIn); });
}

bool UvoBrowser::setOutPointForPath(const QString &filePath, uint frame)
{
    return writeMark(this, filePath, frame, UvoBrowserColumns::MarkOut,
                     [&] { return setColumnFrames(filePath, frame, UvoBrowserColumns::MarkOut); });
}

bool UvoBrowser::setDurationPointForPath(QString filePath, uint frame)
{
    return writeMark(this, filePath, frame, UvoBrowserColumns::MarkDuration,
                     [&] { return setColumnFrames(filePath, frame, UvoBrowserColumns::MarkDuration); });
}

void UvoBrowser::matchSelection(QString filePath)
{
    if (!m_matchSelection)
        return;
    // A clip that is not in the bin clears the selection, so no row is left looking like the
    // viewer's current clip.
    if (!m_view->selectItemWithPath(filePath) && m_view->selectionModel())
        m_view->selectionModel()->clearSelection();
}
