// The viewer's 100 ms tick and its stop: the tick polls the engine and the
// edit engine through the viewer state and turns what it finds into the
// status strip, the dropped-frame notice, the captured length, the tape
// position, and a stop with a message when an error or dropped frames call
// for it. stop() is where every stop in the user interface ends.
//
// Beyond the dropped-frame and format-change stops, a capture whose writes
// fail is stopped with a message saying so (the engine has already ended
// writing; without this the capture would only seem to run on), a stop
// asked for with an "error:" reason during a capture (the capture setup's
// "ran out of disk space") shows that reason, and frames the player showed
// black because they could not be read are counted in the status strip.
#include "ingestdesk/viewer/UvoViewer.h"

#include "base/common/ZAVPixelFormat.h"
#include "base/common/ZAVTimeCode.h"
#include "base/system/ZAVFileIO.h"
#include "ingestdesk/bin/capture/UvoCaptureSetup.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/CaptureNaming.h"
#include "ingestdesk/capture/UvoCaptureSettings.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/EngineCapture.h"
#include "ingestdesk/engines/EngineDataStavel.h"
#include "ingestdesk/engines/EnginePlayback.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/viewer/UvoDashboard.h"
#include "ingestdesk/viewer/UvoModeSettings.h"
#include "ingestdesk/viewer/UvoTransport.h"
#include "ingestdesk/viewer/UvoVideoScreen.h"
#include "widgets/UvoTimeCodeEdit.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynPath.h"
#include "media/core/RynRect.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataEditStatus.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/devices/RynDevice.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

#include <utility>

namespace {

const QString kCaptureError = QStringLiteral("Capture Error");
const QString kPlaybackError = QStringLiteral("Playback Error");
// What a stop reason starts with when it reports a failure the user must see.
const QString kErrorPrefix = QStringLiteral("error:");

QString appText(const char *key, const char *fallback)
{
    const QString text = appString(QString::fromLatin1(key));
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

// The notice of a captured file that could not be finished.
QString unreadableText(const QString &path)
{
    return QStringLiteral("The captured file could not be finished and is unreadable: %1").arg(path);
}

// The first words of a failed write's Capture Error.
QString writeFailureText(int64_t result)
{
    return QStringLiteral("Writing the captured file failed (error %1), stopping capture.").arg(result);
}

// A capture whose input signal went away (no signal at all, rather than
// another format).
QString signalLostText()
{
    return QStringLiteral("The input signal was lost, stopping capture.");
}

QString formatChangedText()
{
    return appText("error_capture_format_changed", "Change of video format detected, stopping capture.");
}

// A capture whose device gives no more frames: gone (a board removed), or
// answering but without frames.
QString deviceFailureText(bool responding, int64_t result)
{
    if (!responding)
        return QStringLiteral("The capture device no longer answers (it was removed or failed), stopping capture.");
    return QStringLiteral("The capture device delivers no frames (error %1), stopping capture.").arg(result);
}

} // namespace

void UvoViewer::showStopMessage(const QString &title, const QString &text)
{
    // Kept for a script, which sees no box: why the capture ended.
    if (title == kCaptureError)
        m_lastCaptureError = text;
    if (m_messageHandler) {
        m_messageHandler(title, text);
        return;
    }
    if (!m_inTick) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // The tick's own boxes are shown once the tick has returned: ticks go
    // on while the box is open, so a capture started meanwhile (by a
    // script) is watched too. Run inside the tick, the box would hold the
    // tick's timer until someone closed it.
    QPointer<UvoViewer> self(this);
    QTimer::singleShot(0, this, [self, title, text] {
        if (!self)
            return;
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, self);
        box.exec();
    });
}

int UvoViewer::queryEngineStatus(RynData *status)
{
    return m_viewerState->Query(status);
}

int UvoViewer::setEngineStatus(RynData *status)
{
    return m_viewerState->Set(status);
}

void UvoViewer::resetStatusKey(int key)
{
    RynDataFrameworkStatus status;
    queryEngineStatus(&status);
    status.SetType64(key, 0);
    setEngineStatus(&status);
}

void UvoViewer::timerTick()
{
    // While a stopped take is being finished the engine's status is the
    // stop's: the end of the take reports what it found.
    if (m_takeFinishing)
        return;
    const QScopedValueRollback<bool> inTick(m_inTick, true);
    UvoViewerState *vs = m_viewerState;
    const int m = vs->mode();
    const bool deck = m_dashboard && vs->deckOn.load() != 0;

    RynDataFrameworkStatus status;
    queryEngineStatus(&status);
    m_statusDropped = status.Get64(RynDataFrameworkStatus::kDroppedFrames);
    m_statusFormatChanges = status.Get64(RynDataFrameworkStatus::kFormatChanged);
    m_statusFramesWritten = status.Get64(RynDataFrameworkStatus::kPosition);
    const int64_t engineState = status.Get64(RynDataFrameworkStatus::kEngineState);
    m_statusEngineState = engineState;
    // Key 3 is the engine's own: the player's unreadable frames, the
    // recorder's failed writes (with the last result in key 4).
    m_unreadableFrames = m == UvoViewerState::kCapture ? 0 : status.Get64(EnginePlayback::kStatusUnreadable);
    // Without a clip the player shows its black still, which it counts as a
    // frame it could not read: nothing the user loaded failed, so the count
    // is dropped (also in the engine, so that a clip loaded later starts at 0).
    if (m_unreadableFrames > 0 && loadedFile().isEmpty()) {
        m_unreadableFrames = 0;
        resetStatusKey(EnginePlayback::kStatusUnreadable);
    }
    m_statusWriteFailures = m == UvoViewerState::kCapture ? status.Get64(EngineCapture::kStatusWriteFailures) : 0;
    m_statusWriteResult = m == UvoViewerState::kCapture ? status.Get64(EngineCapture::kStatusWriteResult) : 0;
    m_statusFirstLost = status.Get64(EngineCapture::kStatusFirstLostTimeCode);
    m_statusFirstLostFlags = m == UvoViewerState::kCapture ? status.Get64(EngineCapture::kStatusFirstLostFlags) : 0;
    m_statusSignalLost = m == UvoViewerState::kCapture ? status.Get64(EngineCapture::kStatusSignalLost) : 0;
    m_statusDeviceFailure = m == UvoViewerState::kCapture ? status.Get64(EngineCapture::kStatusDeviceFailure) : 0;
    vs->droppedFrames = m_statusDropped;
    vs->formatChanged = m_statusFormatChanges;

    if (m == UvoViewerState::kEditToTape && deck) {
        tickEditToTapeWithDeck(deck);
        tickOutputDroppedFrames();
    } else if (m == UvoViewerState::kPlayback || m == UvoViewerState::kEditToTape) {
        tickPlayback(m, engineState);
        tickOutputDroppedFrames();
    } else {
        tickCapture(deck);
    }
    m_dashboard->setTimecodeDisplay(UvoPreferences::viewerTimecodeSource());
}

void UvoViewer::tickEditToTapeWithDeck(bool deck)
{
    (void)deck;
    UvoViewerState *vs = m_viewerState;
    RynDataEditStatus editStatus;
    queryEngineStatus(&editStatus);
    const QString text = QString::fromStdString(editStatus.GetPath(RynDataEditStatus::kMessage).GetUtf8());
    const int64_t position = editStatus.Get64(RynDataEditStatus::kCurrentLine);
    if (position == -1) {
        m_editPositionValid = false;
    } else {
        m_editPositionValid = true;
        UvoEditInfo info(5, 7, position, 0);
        info.setCurrentFrame(position);
        info.setTimeBase(m_dashboard->currentTimecodeTimeBase());
        changedEditInfo(info);
    }
    if (text == tr("Batch capture finished")) {
        EngineDataStavel data;
        vs->Query(&data);
        if (data.Get64(EngineDataStavel::kDeck) == 1) {
            data.SetType64(EngineDataStavel::kDeck, 0);
            vs->Set(&data);
        }
        UvoDataSingleton::setDeckCaptureActive(false);
    }
    m_modeSettings->setStatusStrip(false, QString(),
                                   UvoDataSingleton::isDeckCaptureActive() ? text : QString(""), QString());
}

void UvoViewer::tickPlayback(int m, int64_t engineState)
{
    UvoViewerState *vs = m_viewerState;
    UvoDataSingleton::setCapturing(false);
    vs->engineState = static_cast<int32_t>(engineState);
    if (m == UvoViewerState::kPlayback) {
        if (engineState == 1 || engineState == 5)
            vs->shuttleSpeedValue = 0;
        m_modeSettings->setStatusStrip(true, vs->speedText(), QString(""), QString());
    } else {
        m_modeSettings->setStatusStrip(false, QString(), QString(""), QString());
    }
}

void UvoViewer::showStatusNotice()
{
    QStringList parts;
    if (m_statusDropped > 0)
        parts << QStringLiteral("<font color=red>Dropped frames: %1</font>").arg(m_statusDropped);
    if (m_unreadableFrames > 0)
        parts << QStringLiteral("<font color=red>Unreadable frames shown black: %1</font>").arg(m_unreadableFrames);
    m_modeSettings->setStatusMessage(parts.isEmpty() ? QStringLiteral(" ") : parts.join(QStringLiteral("&nbsp;&nbsp;")));
}

void UvoViewer::tickOutputDroppedFrames()
{
    UvoViewerState *vs = m_viewerState;
    const int64_t n = vs->droppedFrames;
    if (n > 0 && UvoPreferences::stopOnPlaybackDroppedFrame()) {
        stop(QString());
        resetStatusKey(RynDataFrameworkStatus::kDroppedFrames);
        vs->droppedFrames = 0;
        m_statusDropped = 0;
        showStatusNotice();
        showStopMessage(kPlaybackError, appText("error_output_dropped_frames", "Dropped frames detected."));
        return;
    }
    showStatusNotice();
}

bool UvoViewer::pendingWriteFailure(int64_t *failures, int64_t *result)
{
    if (!UvoDataSingleton::isCapturing() || m_viewerState->mode() != UvoViewerState::kCapture)
        return false;
    RynDataFrameworkStatus status;
    queryEngineStatus(&status);
    *failures = status.Get64(EngineCapture::kStatusWriteFailures);
    *result = status.Get64(EngineCapture::kStatusWriteResult);
    return *failures > 0;
}

QString UvoViewer::pendingCaptureError()
{
    int64_t failures = 0, result = 0;
    if (pendingWriteFailure(&failures, &result))
        return writeFailureText(result);
    if (!UvoDataSingleton::isCapturing() || m_viewerState->mode() != UvoViewerState::kCapture)
        return QString();
    // What the tick will stop the capture for.
    RynDataFrameworkStatus status;
    queryEngineStatus(&status);
    if (const int64_t failure = status.Get64(EngineCapture::kStatusDeviceFailure))
        return deviceFailureText(deviceResponding(), failure);
    if (status.Get64(RynDataFrameworkStatus::kFormatChanged) != 0)
        return status.Get64(EngineCapture::kStatusSignalLost) != 0 ? signalLostText() : formatChangedText();
    return QString();
}

bool UvoViewer::deviceResponding()
{
    RynDevice *device = m_viewerState->device();
    return device && device->IsResponding();
}

QString UvoViewer::droppedFramesNotice(int64_t dropped)
{
    // The count and where the first frame went missing, in the numbering of
    // the file's time-code track (at the input's rate).
    QString text = QStringLiteral("Dropped frames: %1").arg(dropped);
    RynDataDevice device;
    if (m_statusFirstLostFlags != 0 && m_viewerState->Query(&device) == 0) {
        const std::string code = EngineCapture::TimeCodeText(
            m_statusFirstLost, ZAVVideoFormat(int(device.Get64(RynDataDevice::kVideoFormat))).GetTimeBase(),
            m_statusFirstLostFlags == 2);
        text += QStringLiteral(", the first at %1").arg(QString::fromStdString(code));
    }
    return QStringLiteral("<font color=red>%1</font>").arg(text);
}

void UvoViewer::stopForWriteFailure(int64_t failures, int64_t result)
{
    UvoViewerState *vs = m_viewerState;
    // The stop below reads them: its own "unreadable" notice gives way to this one.
    m_statusWriteFailures = failures;
    m_statusWriteResult = result;
    // Why the capture ended is known before its file is closed.
    m_lastCaptureError = writeFailureText(result);
    const QString path = vs->currentClipPath();
    stopNow(QString(), [this, path, result] {
        resetStatusKey(EngineCapture::kStatusWriteFailures);
        QString text = writeFailureText(result);
        if (m_lastCaptureUnreadable)
            text += QStringLiteral("\n\n") + unreadableText(path);
        double freeGiB = 0, totalGiB = 0;
        const QString folder = QFileInfo(path).absolutePath();
        if (!path.isEmpty() &&
            ZAVFileIO::QueryDiskSpace(QFile::encodeName(folder).constData(), &freeGiB, &totalGiB, 3) &&
            freeGiB < 0.01)
            text += QStringLiteral("\n\nThe disk is full at %1.").arg(folder);
        showStopMessage(kCaptureError, text);
    });
}

void UvoViewer::tickCapture(bool deck)
{
    UvoViewerState *vs = m_viewerState;
    const bool wasCapturing = UvoDataSingleton::isCapturing();
    // A failed write has already ended the recording (the engine reports it
    // as standing still): stop and say why before the state below is read.
    if (wasCapturing && m_statusWriteFailures > 0) {
        stopForWriteFailure(m_statusWriteFailures, m_statusWriteResult);
        return;
    }
    if (deck) {
        RynDataEditStatus editStatus;
        queryEngineStatus(&editStatus);
        const QString text = QString::fromStdString(editStatus.GetPath(RynDataEditStatus::kMessage).GetUtf8());
        if (UvoDataSingleton::isCapturing())
            m_modeSettings->setStatusStrip(false, QString(""), text, QString());
        else
            m_modeSettings->setStatusStrip(false, QString(""), QString(""), QString());
    } else {
        const int64_t state = m_statusEngineState;
        vs->engineState = static_cast<int32_t>(state);
        UvoDataSingleton::setCapturing(state == RynDataFrameworkStatus::kStarted ||
                                       state == RynDataFrameworkStatus::kRunning);
        m_modeSettings->setStatusStrip(false, QString(""), QString(""), QString());
    }
    if (UvoDataSingleton::isCapturing()) {
        const int64_t n = vs->droppedFrames;
        // The notice keeps the take's count after any stop below: the
        // engine keeps the count and the first lost time code until the
        // next take starts.
        m_modeSettings->setStatusMessage(n > 0 ? droppedFramesNotice(n) : QStringLiteral(" "));
        if (m_statusDeviceFailure != 0) {
            const bool responding = deviceResponding();
            stop(QString());
            showStopMessage(kCaptureError, deviceFailureText(responding, m_statusDeviceFailure));
        } else if (n > 0 && UvoPreferences::stopOnCaptureDroppedFrame()) {
            stop(QString());
            showStopMessage(kCaptureError,
                            appText("error_capture_dropped_frames", "Dropped frames, stopping capture."));
        } else if (vs->formatChanged != 0) {
            // Also after frames were lost: the take must not go on in
            // another format (or without a signal).
            const bool lost = m_statusSignalLost != 0;
            stop(QString());
            resetStatusKey(RynDataFrameworkStatus::kFormatChanged);
            vs->formatChanged = 0;
            showStopMessage(kCaptureError, lost ? signalLostText() : formatChangedText());
        }
    }
    m_transport->showFrame(0, true);
    if (UvoDataSingleton::isCapturing())
        m_dashboard->showCapturedLength(UvoPreferences::viewerTimecodeSource(), m_statusFramesWritten);
}

void UvoViewer::stop(QString reason)
{
    // The stop already under way ends the take.
    if (m_takeFinishing)
        return;
    // A stop that comes before the tick has seen a failed write ends the
    // capture with the failure's notice: the user must still learn of it.
    int64_t failures = 0, result = 0;
    if (pendingWriteFailure(&failures, &result))
        stopForWriteFailure(failures, result);
    else
        stopNow(reason);
}

bool UvoViewer::whenTakeFinished(std::function<void()> ending, std::function<void()> ended)
{
    if (!m_takeFinishing)
        return false;
    m_takeWaiters.append({std::move(ending), std::move(ended)});
    return true;
}

void UvoViewer::stopNow(QString reason, std::function<void()> then)
{
    UvoViewerState *vs = m_viewerState;
    const bool w = UvoDataSingleton::isCapturing();
    const bool d = vs->deckOn.load() != 0;
    RynDataClip clip;
    vs->Query(&clip);
    const QString clipFile = QString::fromStdString(clip.GetPath(RynDataClip::kPath).GetUtf8());
    // The frames still in the pool may take long to write (a slow disk):
    // the GUI thread goes on while they are written and the file closed,
    // and the capture counts as running until then.
    if (w && !d &&
        vs->stopCaptureInBackground([this, d, reason, clipFile, then](int stopped) {
            takeFinished(d, reason, clipFile, stopped, then);
        })) {
        m_takeFinishing = true;
        return;
    }
    RynDataControl command(RynDataControl::kCommand, d ? 33 : 12);
    const int stopped = vs->Write(&command);
    endStop(w, d, reason, clipFile, stopped);
    if (then)
        then();
}

void UvoViewer::completeTake()
{
    if (m_takeFinishing)
        m_viewerState->finishTakeNow();
}

void UvoViewer::takeFinished(bool deck, const QString &reason, const QString &clipFile, int stopped,
                             const std::function<void()> &then)
{
    m_takeFinishing = false;
    const QList<TakeWaiter> waiters = std::exchange(m_takeWaiters, {});
    for (const TakeWaiter &waiter : waiters)
        if (waiter.ending)
            waiter.ending();
    endStop(true, deck, reason, clipFile, stopped);
    if (then)
        then();
    for (const TakeWaiter &waiter : waiters)
        if (waiter.ended)
            waiter.ended();
}

void UvoViewer::endStop(bool w, bool d, const QString &reason, const QString &clipFile, int stopped)
{
    UvoViewerState *vs = m_viewerState;
    UvoDataSingleton::setCapturing(false);
    UvoDataSingleton::setDeckCaptureActive(false);
    m_modeSettings->setCaptureRunning(false);

    if (w) {
        QString path = clipFile;
        if (path.isEmpty())
            path = vs->currentClipPath();
        m_lastCaptureFile = path;
        // The stop finished the file; where not even its index could be
        // written (a disk that refuses every byte) the file is lost.
        m_lastCaptureUnreadable = !d && stopped != 0;
        vs->setClipPath(QString());
        const bool intoViewer = UvoPreferences::loadClipIntoViewerAfterCapture();
        if (intoViewer)
            loadFile(path);
        if (UvoPreferences::loadClipIntoBinAfterCapture()) {
            QVariantMap map;
            m_transport->fillLoggedClipInfo(map);
            // The capture slot's marks describe what was planned, not the
            // file: the bin takes the clip's in, out and length from the
            // finished file itself.
            for (const char *key : {"mark_in", "mark_out", "mark_duration", "media_in", "media_out", "media_duration"})
                map.insert(QLatin1String(key), QString());
            // The item names the file that was written.
            if (!path.isEmpty() && map.value(QStringLiteral("file_path")).toString() != path) {
                map.insert(QStringLiteral("file_path"), path);
                map.insert(QStringLiteral("name"), QFileInfo(path).fileName());
            }
            emit newLoggedClip(map);
            m_modeSettings->bumpTakeCount();
            // Cleared at the rate the fields show: a drop-frame picture
            // keeps its ';' separator.
            if (!intoViewer && !d)
                m_dashboard->resetTimecodeFields(m_dashboard->durationField()->isDropFrame());
        }
    }
    restoreScaledRaster();
    m_screen->update();

    // A capture stopped for a reason the user must know (no disk space)
    // says so, after the stop has been issued like the tick's messages.
    // A write failure's own notice (the tick's) says it too.
    if (w && m_lastCaptureUnreadable && m_statusWriteFailures == 0)
        showStopMessage(kCaptureError, unreadableText(m_lastCaptureFile));
    if (w && reason.startsWith(kErrorPrefix)) {
        QString why = reason.mid(kErrorPrefix.size()).trimmed();
        if (!why.isEmpty())
            why[0] = why[0].toUpper();
        showStopMessage(kCaptureError, QStringLiteral("%1, stopping capture.").arg(why));
    }
}

void UvoViewer::restoreScaledRaster()
{
    RynDataDevice device;
    if (m_viewerState->Query(&device) != 0 || device.Get64(RynDataDevice::kRasterVariant) == 0)
        return;
    UvoCaptureSettings settings;
    UvoCaptureSetup::readCaptureSettings(&settings);
    RynRect aspect;
    int64_t x = 0, y = 0, xPrime = 0, yPrime = 0;
    parseCaptureCodecFlag(settings, &aspect, &x, &y, &xPrime, &yPrime);
    int32_t pixelFormat = 0, scaleType = 0;
    // For a pair that is not a known scaled raster the pixel format stays.
    if (ZAVPixelFormat::QueryScaleType(static_cast<int32_t>(xPrime), static_cast<int32_t>(x), &pixelFormat,
                                       &scaleType))
        device.SetType64(RynDataDevice::kPixelFormat, pixelFormat);
    device.SetType64(RynDataDevice::kRasterVariant, 0);
    m_viewerState->Set(&device);
}
