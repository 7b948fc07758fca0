// The bin window's context actions: reveal a file, remove items, delete the
// media of the selection from disk, and batch-capture the selected clips
// from tape.
#include "ingestdesk/bin/UvoBrowser.h"

#include "base/common/ZAVTimeCode.h"
#include "ingestdesk/bin/BinDialogs.h"
#include "ingestdesk/bin/BinMediaDeletion.h"
#include "ingestdesk/bin/BinMediaSupport.h"
#include "ingestdesk/capture/PathConversions.h"
#include "ingestdesk/bin/BinRates.h"
#include "ingestdesk/bin/UvoBinStrings.h"
#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "ingestdesk/bin/UvoBrowserItem.h"
#include "ingestdesk/bin/UvoBrowserModel.h"
#include "ingestdesk/bin/UvoBrowserView.h"
#include "media/core/RynDataEdl.h"
#include "media/core/RynPath.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QUrl>

#include <memory>

namespace {

// Carries out the bin's context actions on the current selection, which the view hands over as
// source-model indexes. A menu action arrives in handleMenuAction, which picks the operation by a
// key in the action's data map. Media deletion runs in two phases: plans are made and shown for
// confirmation, then the same plans are executed, with bin items removed in between if asked.
// Batch capture sorts the chosen clips, writes one edit-list event for each and emits the list
// through batchCapture.
struct MediaEntry {
    QString path;
    bool isSequence;
    // Persistent, because rows can move or vanish between reading the selection and removing the
    // items; a plain index would then point at the wrong row.
    QPersistentModelIndex index;
};

void setEdlText(RynDataEdl &edl, int key, const QString &text, unsigned index)
{
    const RynPath path = binPath(text);
    edl.SetTypePathN(key, &path, index);
}

// Converts the timecode to a frame count, adds delta and converts back, all at the same time base
// and drop-frame setting. The sum is signed so that a negative delta can pass below zero and be
// caught.
QString shiftedTimecode(const QString &text, int64_t delta, const ZAVTimeBase &timeBase, bool dropFrame)
{
    const int64_t frames = int64_t(BinRates::framesFromTimecodeText(text, timeBase, dropFrame)) + delta;
    // Clamped before the cast: a count of 10 with delta -15 gives -5, which becomes 0 here, while
    // a direct cast to uint32_t would give 4294967291.
    return BinRates::timecodeTextFromFrames(uint32_t(frames < 0 ? 0 : frames), timeBase, dropFrame);
}

} // namespace

// The first key found decides, in the order tested. Only show_file_browser uses its value, the
// path; for the other keys presence is enough. A null action or a map with none of these keys does
// nothing.
void UvoBrowser::handleMenuAction(QAction *action)
{
    if (!action)
        return;
    const QVariantMap data = action->data().toMap();
    if (data.contains(QStringLiteral("show_file_browser")))
        revealInFileBrowser(data.value(QStringLiteral("show_file_browser")).toString());
    else if (data.contains(QStringLiteral("delete_bin_item")))
        deleteSelectedItems();
    else if (data.contains(QStringLiteral("delete_bin_media")))
        deleteSelectedMedia();
    else if (data.contains(QStringLiteral("batch_capture_browser")))
        batchCaptureSelected();
}

void UvoBrowser::revealInFileBrowser(const QString &path)
{
    // The desktop's file manager opens the folder that holds the file (or
    // should hold it, when it is gone).
    QFileInfo info(path);
    // isDir() is also false for a path that does not exist, so a missing file still yields its
    // parent: /a/b/clip.mov gives /a/b.
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (folder.isEmpty())
        return;
    QProcess::startDetached(QStringLiteral("xdg-open"), {QUrl::fromLocalFile(folder).toString()});
}

void UvoBrowser::deleteSelectedItems()
{
    // Holding Alt turns item removal into media deletion, whichever way this slot was reached. The
    // other function brings its own checks and confirmation, so nothing more may run here.
    if (QApplication::keyboardModifiers() & Qt::AltModifier) {
        deleteSelectedMedia();
        return;
    }
    if (!m_view->sourceModel())
        return;
    QModelIndexList selected = m_view->selectedSourceIndexes();
    if (selected.isEmpty()) {
        BinDialogs::inform(QApplication::activeWindow(), QMessageBox::Information, UvoBinStrings::applicationName(),
                           tr("No items were selected. Try again."));
        return;
    }
    m_view->removeItems(selected);
}

// Splits the selection into media and other entries, settles what happens to the others, plans the
// deletion, asks for confirmation, and only then changes the bin or the disk. Each return before
// that point leaves both untouched.
void UvoBrowser::deleteSelectedMedia()
{
    using namespace UvoBrowserColumns;
    UvoBrowserModel *source = m_view->sourceModel();
    if (!source)
        return;
    QList<MediaEntry> media, other;
    for (const QModelIndex &index : m_view->selectedSourceIndexes()) {
        UvoBrowserItem *item = source->itemFromIndex(index);
        if (!item)
            continue;
        // The path is kept as text in the entry, since the item itself may already be removed from
        // the bin when the files are deleted.
        const QString path = item->text(PathPosition);
        const bool sequence = item->text(position(Sequence)) == QLatin1String("Yes");
        const bool isFolder = QFileInfo(path).isDir();
        // A path that is a folder on disk goes to the other list even if its genre text says
        // media, so it is deleted only after the extra question. Entries in that list are never
        // treated as sequences.
        if (!isFolder && isMediaGenre(genreFromText(item->text(position(Genre)))))
            media.append({path, sequence, QPersistentModelIndex(index)});
        else
            other.append({path, false, QPersistentModelIndex(index)});
    }
    if (!other.isEmpty()) {
        QMessageBox box(this);
        box.setWindowTitle(tr("Verify Selection"));
        box.setText(QStringLiteral("Verifying Deletion List\n"));
        box.setInformativeText(QStringLiteral("Do you wish to delete NON-media files as well? (example: EDL file, folder)\n"));
        QPushButton *skip = box.addButton(tr("Skip Non-Media Files"), QMessageBox::AcceptRole);
        QPushButton *all = box.addButton(tr("Delete All"), QMessageBox::DestructiveRole);
        QPushButton *cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.setIcon(QMessageBox::Warning);
        QAbstractButton *clicked = BinDialogs::run(box);
        // Delete All merges both lists and Skip goes on with media alone. Any other result,
        // including a dialog closed without a choice, ends the whole operation.
        if (clicked == all)
            media.append(other);
        else if (clicked != skip)
            return;
    }
    // Reached with an empty list when, for example, two EDL files were selected and then skipped.
    if (media.isEmpty()) {
        BinDialogs::inform(QApplication::activeWindow(), QMessageBox::Information, UvoBinStrings::applicationName(),
                           tr("No media files were selected in the list. Try again."));
        return;
    }
    // Everything that will go is decided now and shown in the confirmation.
    QList<BinMediaDeletion::Plan> plans;
    QStringList listing;
    for (const MediaEntry &entry : media) {
        // plans runs parallel to media: plans[i] belongs to media[i]. Neither list may be
        // reordered or filtered from here on, or the loop at the end would pair an entry with
        // another entry's plan.
        plans.append(BinMediaDeletion::plan(entry.path, entry.isSequence));
        listing += plans.last().files;
        if (!plans.last().folder.isEmpty())
            listing += tr("%1 (the folder, when nothing else is left in it)").arg(plans.last().folder);
    }
    QMessageBox box(this);
    box.setWindowTitle(tr("Delete Selected"));
    box.setText(QStringLiteral("Are you sure you wish to delete the media files of selected items?\n"));
    box.setInformativeText(QStringLiteral("This operation cannot be undone.\n"));
    box.setDetailedText(listing.isEmpty() ? tr("No files to delete.") : listing.join(QLatin1Char('\n')));
    QPushButton *files = box.addButton(tr("Delete Files"), QMessageBox::DestructiveRole);
    QPushButton *filesAndItems = box.addButton(tr("Delete Files and Items"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setIcon(QMessageBox::Information);
    QAbstractButton *clicked = BinDialogs::run(box);
    if (clicked != files && clicked != filesAndItems)
        return;
    // Items leave the bin before their files are deleted. Rows that disappeared in the meantime
    // have an invalid persistent index and are passed over, but their files are still deleted
    // below.
    if (clicked == filesAndItems) {
        QModelIndexList indexes;
        for (const MediaEntry &entry : media)
            if (entry.index.isValid())
                indexes.append(entry.index);
        m_view->removeItems(indexes);
    }
    for (int i = 0; i < media.size(); ++i) {
        // The watch on a sequence's folder ends first, so that deleting its many frames does not
        // set off folder change signals.
        if (media[i].isSequence)
            m_folderWatcher->removePath(QFileInfo(media[i].path).absolutePath());
        // A failure is logged and the loop continues, so one undeletable file does not hold up the
        // remaining entries.
        if (!BinMediaDeletion::execute(plans[i]))
            qDebug() << "UvoBrowser: some media of" << media[i].path << "could not be deleted";
    }
}

// Plans and executes in one go without asking, so any confirmation has to come before the call.
void UvoBrowser::deleteMediaAtPath(const QString &path, bool isSequence)
{
    if (isSequence)
        m_folderWatcher->removePath(QFileInfo(path).absolutePath());
    BinMediaDeletion::execute(BinMediaDeletion::plan(path, isSequence));
}

bool UvoBrowser::removeFolderRecursively(const QString &path)
{
    return BinMediaDeletion::removeFolderRecursively(path);
}

UvoBatchCaptureChoice UvoBrowser::askBatchOptions(const ZAVTimeBase &timeBase)
{
    if (m_batchOptionsChooser)
        return m_batchOptionsChooser(m_infoText, timeBase);
    // Without the options dialog: every selected item, no handles.
    UvoBatchCaptureChoice choice;
    // Only this field needs setting: a default choice already has captureAll true and handles 0,
    // but accepted false, which would read as a cancelled dialog.
    choice.accepted = true;
    return choice;
}

void UvoBrowser::batchCaptureSelected()
{
    using namespace UvoBrowserColumns;
    UvoBrowserModel *source = m_view->sourceModel();
    if (!source)
        return;
    // Reset ahead of the early returns below, so a cancelled batch does not keep the count of the
    // previous one.
    m_lastBatchDropped = 0;
    QList<UvoBrowserItem *> online, offline;
    for (const QModelIndex &index : m_view->selectedSourceIndexes()) {
        UvoBrowserItem *item = source->itemFromIndex(index);
        if (!item || !isMediaGenre(genreFromText(item->text(position(Genre)))))
            continue;
        if (item->text(position(Online)).contains(QLatin1String("Yes")))
            online.append(item);
        else
            offline.append(item);
    }
    if (online.isEmpty() && offline.isEmpty()) {
        BinDialogs::inform(QApplication::activeWindow(), QMessageBox::Information, UvoBinStrings::applicationName(),
                           tr("Selection contains no items to capture. Try again."));
        return;
    }
    // One of the two lists is filled at this point, so first() has an element. This item's rate
    // serves the options dialog only; each event later uses its own item's rate.
    UvoBrowserItem *first = offline.isEmpty() ? online.first() : offline.first();
    const UvoBatchCaptureChoice choice =
        askBatchOptions(BinRates::timeBaseFromRateText(first->text(position(Rate))));
    if (!choice.accepted)
        return;
    // Offline items come first, so when an offline and an online item share a key below, the
    // online one replaces the other.
    QList<UvoBrowserItem *> capture = offline;
    if (choice.captureAll)
        capture += online;
    if (capture.isEmpty()) {
        BinDialogs::inform(QApplication::activeWindow(), QMessageBox::Information, UvoBinStrings::applicationName(),
                           tr("No items to capture. Try again."));
        return;
    }
    // One event per tape, media in and path, in that order; the later item of a pair wins.
    QMap<QString, UvoBrowserItem *> ordered;
    // QMap keeps its keys sorted as text, so tape "10" comes before tape "2". The three-argument
    // arg() fills all places at once, so a percent sign in a tape name or path is not taken for a
    // placeholder.
    for (UvoBrowserItem *item : capture)
        ordered.insert(QStringLiteral("%1-%2-%3").arg(item->text(position(Tape)), item->text(position(MediaIn)),
                                                      item->text(PathPosition)),
                       item);
    // With 1030 distinct clips, 6 are left out: those last in key order, because the event loop
    // stops at the limit.
    if (ordered.size() > MaxBatchEvents) {
        m_lastBatchDropped = ordered.size() - MaxBatchEvents;
        BinDialogs::inform(QApplication::activeWindow(), QMessageBox::Warning, UvoBinStrings::applicationName(),
                           tr("A batch capture list holds at most %1 clips: %2 of the selected clips were left "
                              "out.").arg(MaxBatchEvents).arg(m_lastBatchDropped));
    }

    auto edl = std::make_unique<RynDataEdl>();
    setEdlText(*edl, RynDataEdl::kPairName, QStringLiteral("Title"), 0);
    setEdlText(*edl, RynDataEdl::kPairValue, tr("TITLE: Selected Browser Items Count=%1").arg(capture.size()), 0);
    // Matches the digits just before a dot when no digit follows up to the end: "shot0101.dpx"
    // becomes "shot.dpx". A name ending in ".mp4" is left alone, as its extension holds a digit.
    static const QRegularExpression frameNumber(QStringLiteral("(\\d*)(?=\\.[\\D]+$)"));
    unsigned event = 0;
    for (UvoBrowserItem *item : ordered) {
        if (event >= unsigned(MaxBatchEvents))
            break;
        const UVO::BrowserFileGenre genre = genreFromText(item->text(position(Genre)));
        const QString rateText = item->text(position(Rate));
        const ZAVTimeBase timeBase = BinRates::timeBaseFromRateText(rateText);
        const bool dropFrame = item->text(position(DropFrame)) == QLatin1String("Yes");
        edl->SetType64N(RynDataEdl::kTracks, genre == UVO::Audio ? 6 : 1, event);
        edl->SetType64N(RynDataEdl::kRateCode, BinRates::frameRateIdFromRateText(rateText), event);
        setEdlText(*edl, RynDataEdl::kReel, item->text(position(Tape)), event);
        QString in = item->text(position(MediaIn));
        if (in.isEmpty())
            in = QStringLiteral("00:00:00:00");
        QString out = item->text(position(MediaOut));
        if (out.isEmpty())
            out = QStringLiteral("00:00:00:00");
        // Handles widen the clip at both ends: frames 100 to 200 with 10 handles become 90 to 210.
        // An in point closer to zero than the handle stops at zero.
        if (choice.handles > 0) {
            in = shiftedTimecode(in, -choice.handles, timeBase, dropFrame);
            out = shiftedTimecode(out, choice.handles, timeBase, dropFrame);
        }
        setEdlText(*edl, RynDataEdl::kRecordIn, in, event);
        setEdlText(*edl, RynDataEdl::kSourceIn, in, event);
        setEdlText(*edl, RynDataEdl::kRecordOut, out, event);
        setEdlText(*edl, RynDataEdl::kSourceOut, out, event);
        const QString duration = item->text(position(MediaDuration));
        setEdlText(*edl, RynDataEdl::kDuration, duration.isEmpty() ? QStringLiteral("00:00:00:00") : duration, event);
        setEdlText(*edl, RynDataEdl::kText18, item->text(position(Id)), event);
        QString name = item->text(position(Name));
        if (item->text(position(Sequence)) == QLatin1String("Yes"))
            name.replace(frameNumber, QString());
        setEdlText(*edl, RynDataEdl::kClipName, name, event);
        // absolutePath() leaves off the closing slash, so it is added: /media/a/shot.0101.dpx
        // gives /media/a/.
        setEdlText(*edl, RynDataEdl::kText17, QFileInfo(item->text(PathPosition)).absolutePath() + QLatin1Char('/'),
                   event);
        ++event;
    }
    // release() gives up ownership before the signal goes out, so the list outlives this function
    // and belongs to the receiving side.
    emit batchCapture(edl.release());
}
