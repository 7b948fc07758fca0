// The viewer's modes, clips and edit info: switching between capture,
// playback and edit to tape, loading a clip into a mode and remembering
// where each clip was left, applying the edit-info changes the bin, the
// transport, the dashboard and the screen send, and following a change of
// device. The clip data itself lives in the viewer state's mode slots.
#include "ingestdesk/viewer/UvoViewer.h"

#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/capture/FrameworkRecordFill.h"
#include "ingestdesk/capture/PreferredToolkits.h"
#include "ingestdesk/capture/RegularFileCheck.h"
#include "ingestdesk/capture/RateConversions.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/viewer/UvoDashboard.h"
#include "ingestdesk/viewer/UvoModeSettings.h"
#include "ingestdesk/viewer/UvoTransport.h"
#include "ingestdesk/viewer/UvoVideoScreen.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynPath.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataProtocolSetting.h"
#include "widgets/ZavSegmentControl.h"

#include <QFileInfo>

namespace {

// Edit-info sources and change kinds the viewer sends or tests.
constexpr int kSourceBin = 3;
constexpr int kSourceScreen = 4;
constexpr int kSourceViewer = 5;
constexpr int kKindNewClip = 1;
constexpr int kKindReload = 2;
constexpr int kKindCurrentFrame = 7;
constexpr int kKindRateApplied = 8;
constexpr int64_t kCaptureMediaOut = 5184000;

// The mark kinds, 3 to 6, lie between reload (2) and current frame (7); the mode handlers treat
// the four alike.
bool isMarkKind(int kind)
{
    return kind >= 3 && kind <= 6;
}

// Tells the current-frame branches whether the incoming rate differs from the one the slot holds.
// A nonzero slot.dropFrame counts as drop frame.
bool sameRate(const UvoEditInfo &e, const UvoViewerState::ModeSlot &slot)
{
    return e.isDropFrame() == (slot.dropFrame != 0) && !(e.timeBase() != slot.timeBase);
}

} // namespace

// The flag is the caller's choice: setMode and loadClipPath pass deckOn, while fillDeckValues
// passes vtrOnline.
bool UvoViewer::deckTimecodeWanted(int mode, bool flag) const
{
    return resolveTimecodeSource(mode, flag) == 1;
}

void UvoViewer::runDeckTimeBaseQuery()
{
    ZAVTimeBase timeBase;
    bool dropFrame = false, rateUnknown = false;
    UvoDashboard::queryDeckTimeBase(m_viewerState, &timeBase, &dropFrame, &rateUnknown);
}

// A mode that is not offered changes nothing. Setting the current mode again skips the stop and
// the clip change, but still reapplies the controls and sends a reload, which refreshes the views.
void UvoViewer::setMode(int m)
{
    UvoViewerState *vs = m_viewerState;
    const bool offered = m == UvoViewerState::kCapture      ? vs->captureAvailable()
                         : m == UvoViewerState::kEditToTape ? vs->editToTapeAvailable()
                                                            : vs->playbackAvailable();
    if (!offered)
        return;
    const int c = vs->mode();
    const QString p = vs->currentClipPath();
    if (m != c) {
        // Read before the stop and stored under the mode being left, while the transport still
        // stands on that clip. Capture has no clip position to keep.
        if (c != UvoViewerState::kCapture)
            saveClipOffset(p, c, m_transport->currentFrame());
        stop(QString());
        // The new mode follows a complete stop.
        completeTake();
    }
    // Set before the clip is loaded and the reload is sent, because loadClipPath takes its mode
    // from the viewer state and would otherwise use the old mode's slot.
    vs->setMode(m);
    m_transport->applyModeControls(m);
    m_dashboard->setMode(m);
    m_modeSettings->setPage(m);
    if (m_modeSwitch)
        m_modeSwitch->setCurrentSegment(m);
    if (m != c) {
        const QString q = vs->modeSlot(m).path;
        if (m != UvoViewerState::kCapture && !q.isEmpty()) {
            loadClipPath(q);
        } else {
            vs->setClipPath(QString());
            emit changedClipName(QString());
        }
        // The path may be empty here, which tells listeners that the new mode has no clip.
        if (m == UvoViewerState::kPlayback || m == UvoViewerState::kEditToTape)
            emit changedModeTargetClip(q);
    }
    // This info carries no clip data. The playback and edit-to-tape handlers fill it from the
    // mode's slot, the capture handler from the device and the deck setting.
    changedEditInfo(UvoEditInfo(kSourceViewer, kKindReload, m));
    if (deckTimecodeWanted(m, vs->deckOn.load() != 0))
        runDeckTimeBaseQuery();
    m_modeSettings->setStatusStrip(false, QString(""), QString(""), QString());
}

// Makes the path the viewer state's clip in the current mode. Callers store the clip's edit info
// in the mode's slot first, because the slot's mark in is the starting position of a clip with no
// remembered one.
void UvoViewer::loadClipPath(const QString &path)
{
    UvoViewerState *vs = m_viewerState;
    const int m = vs->mode();
    const QString p = vs->currentClipPath();
    // Loading the clip already on show saves nothing, so a position stored for it just before, as
    // loadFile does, is the one used below.
    if (p != path)
        saveClipOffset(p, m, m_transport->currentFrame());
    vs->setClipPath(path);
    configureClipFromPreferences(vs);
    applyPlaybackOverrides(vs);
    if (m != UvoViewerState::kCapture) {
        if (deckTimecodeWanted(m, vs->deckOn.load() != 0))
            runDeckTimeBaseQuery();
        // The engine is told to stop before the transport is sent to the new clip's position.
        RynDataControl stopCommand(RynDataControl::kCommand, RynDataControl::kStop);
        vs->Write(&stopCommand);
        const int o = savedClipOffset(path, m, static_cast<int32_t>(vs->modeSlot(m).markIn));
        if (m == UvoViewerState::kPlayback)
            m_transport->gotoFrame(o);
    }
    RynDataFramework framework;
    // The record is read before it is written back, so that setting the loop key leaves the other
    // framework settings as they were.
    vs->Query(&framework);
    framework.SetType64(RynDataFramework::kLoop, m_transport->isLoopActive() ? -1 : 0);
    vs->Set(&framework);
    emit changedClipName(QFileInfo(vs->currentClipPath()).fileName());
}

// Positions are kept per mode, so one clip can have different ones in playback and edit to tape. A
// later save replaces the earlier entry, and an empty path is ignored.
void UvoViewer::saveClipOffset(const QString &path, int mode, int frame)
{
    if (path.isEmpty())
        return;
    QHash<QString, int> entry;
    entry.insert(QStringLiteral("offset"), frame);
    m_viewerState->modeSlot(mode).perClip.insert(path, entry);
}

int UvoViewer::savedClipOffset(const QString &path, int mode, int defaultValue) const
{
    const auto &table = m_viewerState->modeSlot(mode).perClip;
    const auto found = table.constFind(path);
    // The default applies when the clip has no entry at all; an entry without an offset gives 0.
    // The lookup uses constFind, so asking adds nothing to the table.
    if (found == table.constEnd())
        return defaultValue;
    return found->value(QStringLiteral("offset"), 0);
}

// Opens the clip in a reader of its own just to learn its length, first time code and rate, closes
// it, and then hands these to the current mode. Both error returns come before any viewer state is
// touched, so a refused file leaves the clip on show alone.
QString UvoViewer::loadFile(const QString &path)
{
    // Only regular files reach the clip readers: they open on this thread,
    // and a named pipe would hold it until a writer came.
    const QString notAFile = regularFileProblem(path);
    if (!notAFile.isEmpty())
        return notAFile;
    const QByteArray utf8 = path.toUtf8();
    const RynPath filePath(utf8.constData());
    RynDataFile file;
    file.SetTypePath(RynDataFile::kPath, &filePath);
    file.SetType64(RynDataFile::kRead, 1);
    RynClip clip;
    clip.Set(&file);
    configureClipFromPreferences(&clip);
    if (clip.Open() != 0)
        return QStringLiteral("%1 is not a clip this program can read").arg(path);
    RynDataMedia media;
    clip.Query(&media);
    const int64_t d = media.Get64(RynDataMedia::kFrameCount);
    const int64_t s = media.Get64(RynDataMedia::kFirstTimeCode);
    const bool dropFrame = media.Get64(RynDataMedia::kDropFrame) != 0;
    const ZAVTimeBase timeBase = media.GetTimeBase(RynDataMedia::kFrameRate);
    clip.Close();
    const int m = mode();
    if (m == UvoViewerState::kPlayback || m == UvoViewerState::kEditToTape) {
        // Already showing a clip: the new one replaces it as a clip chosen in
        // the bin does, so the engine plays it (filling the mode's record
        // alone would leave the engine on the old clip). It starts at its
        // first frame, as a loaded file always has.
        saveClipOffset(path, m, static_cast<int>(s));
        // The out points are inclusive: a clip of 50 frames starting at 100 runs from 100 to 149.
        // The position saved above makes loadClipPath start at 100 even if the clip was left
        // elsewhere earlier.
        changedEditInfo(UvoEditInfo(kSourceBin, kKindNewClip, UVO::Video, m, utf8.toStdString(), s, s + d - 1, s,
                                    s + d - 1, dropFrame, timeBase));
    } else {
        // From capture the playback slot is filled directly, because changedEditInfo would go to
        // the capture handler, which has no branch for a new clip. setMode then finds the path in
        // the slot and loads it, so the slot and the saved position must be complete before that
        // call.
        UvoViewerState::ModeSlot &slot = m_viewerState->modeSlot(UvoViewerState::kPlayback);
        slot.markIn = slot.mediaIn = s;
        slot.markOut = slot.mediaOut = s + d - 1;
        slot.dropFrame = dropFrame ? 1 : 0;
        slot.timeBase = timeBase;
        slot.path = path;
        saveClipOffset(path, UvoViewerState::kPlayback, static_cast<int>(s));
        setMode(UvoViewerState::kPlayback);
    }
    setFocusToViewer();
    return QString();
}

void UvoViewer::itemRemovedFromBin(QString path)
{
    const int m = mode();
    if (m != UvoViewerState::kPlayback && m != UvoViewerState::kEditToTape)
        return;
    // Removing a clip that is not on show must not stop the one that is.
    if (path != m_viewerState->currentClipPath())
        return;
    stop(QString());
    // Sent as a new clip with an empty path, so the normal handler clears it from the slot and the
    // views. In playback the edit-to-tape slot takes the empty path too.
    changedEditInfo(UvoEditInfo(kSourceBin, kKindNewClip, UVO::AudioVideo, 3, std::string(), 0, 0, 0, 0, true,
                                ZAVTimeBase()));
    m_screen->clearCanvas();
}

// Leaves the info untouched unless the deck is the time code source for this mode. Otherwise the
// drop-frame flag comes from the protocol setting and, with withFrame, the current frame from the
// deck; a negative offset becomes frame 0.
void UvoViewer::fillDeckValues(int mode, UvoEditInfo &info, bool withFrame)
{
    if (!deckTimecodeWanted(mode, m_viewerState->vtrOnline.load() != 0))
        return;
    RynDataProtocolSetting setting;
    m_viewerState->Query(&setting);
    info.setDropFrame(setting.Get64(RynDataProtocolSetting::kDeckFlag) != 0);
    if (withFrame) {
        const int64_t offset = m_transport->deckOffsetIfOnline();
        info.setCurrentFrame(offset < 0 ? 0 : offset);
    }
}

// A new clip's info replaces the mode's path before the clip is loaded, so
// loadClipPath no longer sees the clip being left: its position is kept
// here, or coming back to it would start at its mark in.
void UvoViewer::rememberClipBeingLeft(int mode, const UvoEditInfo &incoming)
{
    const QString leaving = m_viewerState->modeSlot(mode).path;
    // The transport's frame belongs to the mode on show, so it says nothing about another mode's
    // clip. The same path arriving again is not a clip being left.
    if (mode == m_viewerState->mode() && leaving != QString::fromStdString(incoming.path()))
        saveClipOffset(leaving, mode, m_transport->currentFrame());
}

void UvoViewer::tellViews(const UvoEditInfo &info)
{
    m_dashboard->updateEditInfo(info);
    m_transport->updateEditInfo(info);
}

// Handlers work on the copy e and may overwrite it from a slot; info keeps what the sender gave,
// which the edit-to-tape handler still needs afterwards.
void UvoViewer::changedEditInfo(UvoEditInfo info)
{
    UvoEditInfo e(info);
    switch (mode()) {
    case UvoViewerState::kCapture: changedEditInfoCapture(e); break;
    case UvoViewerState::kPlayback: changedEditInfoPlayback(e, info); break;
    case UvoViewerState::kEditToTape: changedEditInfoEditToTape(e, info); break;
    default: break;
    }
}

// Capture has no clip, so a reload builds its info from the device's video format and the deck
// setting, with empty marks. If the device query fails, the time base stays at its default.
void UvoViewer::changedEditInfoCapture(UvoEditInfo &e)
{
    UvoViewerState *vs = m_viewerState;
    const int kind = e.changeKind();
    if (kind == kKindReload) {
        RynDataDevice device;
        ZAVTimeBase timeBase;
        if (vs->Query(&device) == 0)
            device.GetVideoFormatTimeBase(&timeBase);
        e.setTimeBase(timeBase);
        RynDataProtocolSetting setting;
        vs->Query(&setting);
        e.setDropFrame(setting.Get64(RynDataProtocolSetting::kDeckFlag) != 0);
        e.setMediaIn(0);
        e.setMediaOut(kCaptureMediaOut);
        e.setMarkIn(0);
        e.setMarkOut(0);
        tellViews(e);
        m_modeSettings->updateEditInfo(e);
    } else if (kind == kKindCurrentFrame) {
        e.setMode(UvoViewerState::kCapture);
        fillDeckValues(UvoViewerState::kCapture, e, true);
        tellViews(e);
        // Frame infos are stored just when their rate differs from the slot's, under a kind of
        // their own, and the dashboard is then told a second time.
        if (!sameRate(e, vs->modeSlot(UvoViewerState::kCapture))) {
            e.setChangeKind(kKindRateApplied);
            vs->storeEditInfo(UvoViewerState::kCapture, e);
            m_dashboard->updateEditInfo(e);
        }
    } else if (isMarkKind(kind)) {
        e.setMode(UvoViewerState::kCapture);
        m_dashboard->updateEditInfo(e);
        vs->storeEditInfo(UvoViewerState::kCapture, e);
    }
}

void UvoViewer::changedEditInfoPlayback(UvoEditInfo &e, const UvoEditInfo &info)
{
    (void)info;
    UvoViewerState *vs = m_viewerState;
    const int kind = e.changeKind();
    // The order matters: the old clip's position is saved while the slot still names it, and the
    // new info is stored before loadClipPath reads the slot.
    if (kind == kKindNewClip) {
        rememberClipBeingLeft(UvoViewerState::kPlayback, e);
        e.setMode(UvoViewerState::kPlayback);
        vs->storeEditInfo(UvoViewerState::kPlayback, e);
        tellViews(e);
        m_modeSettings->updateEditInfo(e);
        loadClipPath(QString::fromStdString(e.path()));
        // The edit-to-tape slot follows the new clip.
        UvoEditInfo ett(kSourceViewer, kKindNewClip, UvoViewerState::kEditToTape);
        // Starts from what the edit-to-tape slot holds and takes over the clip's rate, mark length
        // and path. The deck fill leaves out the frame, since this mode is not on show.
        vs->editInfoForMode(UvoViewerState::kEditToTape, &ett);
        ett.setChangeKind(kKindNewClip);
        ett.setTimeBase(e.timeBase());
        ett.setDropFrame(e.isDropFrame());
        ett.setMarkDuration(e.markDuration());
        ett.setPath(e.path());
        fillDeckValues(UvoViewerState::kEditToTape, ett, false);
        vs->storeEditInfo(UvoViewerState::kEditToTape, ett);
    } else if (kind == kKindReload) {
        // The slot supplies the clip, and the kind becomes new clip so that the views take it as
        // one. It is not stored again, having just come from there.
        vs->editInfoForMode(UvoViewerState::kPlayback, &e);
        e.setChangeKind(kKindNewClip);
        tellViews(e);
        m_modeSettings->updateEditInfo(e);
        loadClipPath(QString::fromStdString(e.path()));
    } else if (kind == kKindCurrentFrame) {
        e.setMode(UvoViewerState::kPlayback);
        tellViews(e);
    } else if (isMarkKind(kind)) {
        e.setMode(UvoViewerState::kPlayback);
        e.setPath(vs->currentClipPath().toStdString());
        tellViews(e);
        if (m_bin)
            m_bin->updateEditInfo(e);
        // Stored before the play slot is read below, so that the length is worked out from the new
        // marks.
        vs->storeEditInfo(UvoViewerState::kPlayback, e);
        UvoViewerState::ModeSlot &ett = vs->modeSlot(UvoViewerState::kEditToTape);
        if (!ett.path.isEmpty() && ett.path == QString::fromStdString(e.path())) {
            const UvoViewerState::ModeSlot &play = vs->modeSlot(UvoViewerState::kPlayback);
            // The tape's in point stays and its out point follows the playback length: marks 100
            // to 149 with a tape in point of 1000 give 1000 + 49 = 1049.
            ett.markOut = ett.markIn + (play.markOut - play.markIn);
        }
    }
}

void UvoViewer::changedEditInfoEditToTape(UvoEditInfo &e, const UvoEditInfo &info)
{
    UvoViewerState *vs = m_viewerState;
    const int kind = e.changeKind();
    if (kind == kKindNewClip) {
        rememberClipBeingLeft(UvoViewerState::kEditToTape, info);
        // This overwrites e with the slot's values, so the mark length and path of the new clip
        // are then taken from info, the sender's untouched copy.
        vs->editInfoForMode(UvoViewerState::kEditToTape, &e);
        e.setMarkDuration(info.markDuration());
        e.setPath(info.path());
        fillDeckValues(UvoViewerState::kEditToTape, e, true);
        vs->storeEditInfo(UvoViewerState::kEditToTape, e);
        tellViews(e);
        loadClipPath(QString::fromStdString(e.path()));
        m_dashboard->publishRates();
    } else if (kind == kKindReload) {
        vs->editInfoForMode(UvoViewerState::kEditToTape, &e);
        fillDeckValues(UvoViewerState::kEditToTape, e, true);
        vs->storeEditInfo(UvoViewerState::kEditToTape, e);
        tellViews(e);
        m_modeSettings->updateEditInfo(e);
        loadClipPath(QString::fromStdString(e.path()));
        // The rates follow the loaded clip, not only a typed time code.
        m_dashboard->publishRates();
    } else if (kind == kKindCurrentFrame) {
        // The tape position comes from the edit engine while it has one,
        // otherwise from the frames the screen shows.
        const bool accepted = (e.source() == kSourceViewer && m_editPositionValid) ||
                              (e.source() == kSourceScreen && !m_editPositionValid);
        if (!accepted)
            return;
        e.setMode(UvoViewerState::kEditToTape);
        fillDeckValues(UvoViewerState::kEditToTape, e, true);
        tellViews(e);
        if (!sameRate(e, vs->modeSlot(UvoViewerState::kEditToTape))) {
            e.setChangeKind(kKindRateApplied);
            vs->storeEditInfo(UvoViewerState::kEditToTape, e);
            m_dashboard->updateEditInfo(e);
        }
    } else if (isMarkKind(kind)) {
        e.setMode(UvoViewerState::kEditToTape);
        // Unlike playback marks, these go neither to the bin nor to the other mode's slot.
        vs->storeEditInfo(UvoViewerState::kEditToTape, e);
        m_dashboard->updateEditInfo(e);
    }
}

// Stores into the current mode's slot and does nothing else: no view is told and no clip is
// loaded, unlike changedEditInfo.
void UvoViewer::updateEditInfo(UvoEditInfo info)
{
    m_viewerState->storeEditInfo(mode(), info);
}

// Fills in the caller's object in place; without a bin it stays as it was.
void UvoViewer::loadEditInfo(UvoEditInfo &info)
{
    if (m_bin)
        m_bin->completeEditInfo(info);
}

void UvoViewer::releaseDevice(int index)
{
    (void)index;
    // A take still being finished ends on this device.
    completeTake();
    m_transport->saveFramePosition();
    // The mode settings are given the index of the open device, so this must come before it is set
    // to -1, the value that changeDeviceTo reads as no device.
    m_modeSettings->releaseDevice(m_viewerState->deviceIndex);
    m_viewerState->setDeviceIndex(-1);
}

void UvoViewer::changeDeviceTo(int index)
{
    completeTake();
    if (m_viewerState->deviceIndex != -1)
        releaseDevice(m_viewerState->deviceIndex);
    m_viewerState->setDeviceIndex(index);
    // Follows the new index, because the modes offered depend on the device.
    enableModeSegments();
    m_transport->pushFrameworkSettings();
    m_modeSettings->deviceChanged(index);
}

void UvoViewer::openStartDevice(int index, int mode)
{
    if (m_viewerState->deviceIndex != index)
        changeDeviceTo(index);
    // Runs even when the device was already open. If the device does not offer the mode, setMode
    // returns at once and the viewer stays in its present one.
    setMode(mode);
}
