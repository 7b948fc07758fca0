// The transport's recording half: crash record from the device input,
// capture from deck and edit to tape (both run by the edit engine from a
// one-line edit list), and the callbacks the edit engine calls on its work
// thread. The transport keeps no recording state of its own: the data
// singleton's flags and the viewer state carry it.
#include "ingestdesk/viewer/UvoTransport.h"

#include "ingestdesk/viewer/UvoDashboard.h"

#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/CaptureNaming.h"
#include "ingestdesk/capture/PathConversions.h"
#include "ingestdesk/capture/PreferredToolkits.h"
#include "ingestdesk/capture/RateConversions.h"
#include "ingestdesk/capture/UvoCaptureSettings.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/EngineDataStavel.h"
#include "ingestdesk/engines/EngineEdit.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "base/common/ZAVPixelFormat.h"
#include "base/common/ZAVTimeCode.h"
#include "base/system/ZAVFileIO.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynDataEdl.h"
#include "media/core/RynFourcc.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataEdit.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataProtocolSetting.h"
#include "media/core/data/RynMetadata.h"
#include "media/devices/RynDevice.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>

namespace {

constexpr int64_t kStartCapture = 13;
constexpr int64_t kCueForOutput = 26;
constexpr int64_t kStartEdit = 32;
constexpr uint32_t kAvdn = RynFourcc::Code("AVdn");

// Transports that may receive an edit engine callback. The callback's
// context is a number the engine hands back; only a live transport is called.
QMutex &liveLock()
{
    static QMutex lock;
    return lock;
}
QSet<quintptr> &liveTransports()
{
    static QSet<quintptr> set;
    return set;
}

// The fallback is used when the string table has no text for the key or an empty one.
QString tableText(const char *key, const char *fallback)
{
    const QString text = appString(QLatin1String(key));
    return text.isEmpty() ? QLatin1String(fallback) : text;
}

QString applicationTitle()
{
    const QString name = appString(QStringLiteral("application_name"));
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

void capturePathError(QWidget *parent)
{
    QMessageBox::critical(parent, QStringLiteral("Capture error"),
                          tableText("error_capture_path_not_on_drive",
                                    "The output path does not exist please check the capture settings and try "
                                    "again."),
                          QMessageBox::Ok);
}

std::string timecodeText(uint32_t frame, const ZAVTimeBase &rate, bool dropFrame)
{
    std::string text;
    ZAVTimeCode(frame).QueryString(text, rate, dropFrame);
    return text;
}

// The edit list built here has a single line, so each text goes into row 0.
void setEdlText(RynDataEdl &edl, int key, const std::string &text)
{
    RynPath path(text.c_str());
    edl.SetTypePathN(key, &path, 0);
}

} // namespace

// ---- callbacks --------------------------------------------------------------------------------------

uint32_t UvoTransport::captureCallbackKey()
{
    static const uint32_t key = EngineEdit::RegisterCallback(&UvoTransport::captureCallbackStatic);
    return key;
}

uint32_t UvoTransport::editCallbackKey()
{
    static const uint32_t key = EngineEdit::RegisterCallback(&UvoTransport::editCallbackStatic);
    return key;
}

// Taking a transport out waits for a callback in progress, because the callback holds the same
// lock for its whole run. QMutex is not recursive by default, so this must not be called from
// inside a callback on the same thread.
void UvoTransport::registerLive(bool live)
{
    QMutexLocker hold(&liveLock());
    if (live)
        liveTransports().insert(quintptr(this));
    else
        liveTransports().remove(quintptr(this));
}

// Runs on the edit engine's work thread. The context is compared as a plain number and turned back
// into a pointer only once the set is known to hold it, so a late callback for a destroyed
// transport ends with -1 instead of touching freed memory.
int64_t UvoTransport::captureCallbackStatic(int64_t msg, int64_t refcon)
{
    if (refcon == 0 || msg == 2)
        return -1;
    // Held during the call, so the transport cannot go meanwhile.
    QMutexLocker hold(&liveLock());
    if (!liveTransports().contains(quintptr(refcon)))
        return -1;
    return reinterpret_cast<UvoTransport *>(refcon)->captureCallback(msg);
}

int64_t UvoTransport::captureCallback(int64_t msg)
{
    if (msg == 2)
        return -1;
    // Message 0 is the end of the capture. The signal is emitted from the work thread, so
    // receivers living in the GUI thread need a queued or automatic connection.
    if (msg == 0)
        emit captureStopped();
    return 0;
}

// Follows the same steps as captureCallbackStatic(), with its own registered key, because the end
// of an output also has to restore the mode.
int64_t UvoTransport::editCallbackStatic(int64_t msg, int64_t refcon)
{
    if (refcon == 0 || msg == 2)
        return -1;
    QMutexLocker hold(&liveLock());
    if (!liveTransports().contains(quintptr(refcon)))
        return -1;
    return reinterpret_cast<UvoTransport *>(refcon)->editCallback(msg);
}

int64_t UvoTransport::editCallback(int64_t msg)
{
    if (msg == 2)
        return -1;
    if (msg == 0) {
        emit captureStopped();
        // Back to edit-to-tape mode rebuilds the engines, the edit engine
        // among them, whose work thread is the caller: the GUI thread does
        // it once the edit engine has finished.
        QMetaObject::invokeMethod(this, &UvoTransport::returnToEditToTapeMode, Qt::QueuedConnection);
    }
    return 0;
}

// Runs on the GUI thread and asks again every 20 ms until the edit engine is idle. The engine
// pointer is fetched anew on each try, as it may have been replaced in between. With this object
// as the timer's context, a pending try is dropped when the transport is destroyed.
void UvoTransport::returnToEditToTapeMode()
{
    EngineEdit *edit = m_viewerState->editEngine();
    if (edit && edit->IsBusy()) {
        QTimer::singleShot(20, this, &UvoTransport::returnToEditToTapeMode);
        return;
    }
    m_viewerState->setMode(UvoViewerState::kEditToTape);
}

// ---- starting ---------------------------------------------------------------------------------------

void UvoTransport::crashRecord()
{
    EngineDataStavel data;
    m_viewerState->Query(&data);
    data.SetType64(EngineDataStavel::kDeck, 0);
    m_viewerState->Set(&data);
    record(1);
}

// One button serves two jobs. In edit-to-tape mode with the deck on it outputs the current clip,
// or asks for one if none is selected. Otherwise it asks for a deck capture, and record() itself
// returns at once outside capture mode.
void UvoTransport::controlRecord()
{
    if (m_viewerState->mode() == UvoViewerState::kEditToTape && m_viewerState->deckOn.load()) {
        if (m_viewerState->hasCurrentClip()) {
            outputToTape();
        } else {
            QMessageBox::information(QApplication::activeWindow(), applicationTitle(),
                                     tr("To perform an Edit-To-Tape you must double-click a clip in the Bin to "
                                        "select it for output."),
                                     QMessageBox::Ok);
        }
        return;
    }
    EngineDataStavel data;
    m_viewerState->Query(&data);
    data.SetType64(EngineDataStavel::kDeck, 1);
    m_viewerState->Set(&data);
    record(0);
}

// Only a click on Overwrite counts as consent; Cancel or a box closed without a button gives
// false. Cancel is also the default button.
bool UvoTransport::overwriteConfirmed(const QString &path)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("File Already Exists"),
                    QStringLiteral("A following file already exists.\n\n%1\n").arg(path), QMessageBox::NoButton,
                    this);
    box.setInformativeText(QStringLiteral("Do you wish to overwrite this file?"));
    box.addButton(tr("Overwrite"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() != cancel && box.clickedButton() != nullptr;
}

// Prepares the viewer state for a capture, then hands over to one of two starters: type 1 records
// straight from the input, any other type from the deck. The folder, refusal and overwrite checks
// come before the clip path, clip and media records are stored, so a capture turned down leaves
// those as they were.
void UvoTransport::record(int type)
{
    if (m_viewerState->mode() != UvoViewerState::kCapture)
        return;
    if (UvoDataSingleton::isCapturing()) {
        emit requestStop(QStringLiteral("Already capturing"));
        return;
    }
    RynDataFramework framework;
    m_viewerState->Query(&framework);
    // A capture must not loop, so the flag is cleared in the framework record and the other fields
    // are put back as read.
    framework.SetType64(RynDataFramework::kLoop, 0);
    m_viewerState->Set(&framework);

    UvoCaptureSettings settings;
    readCaptureSettings(&settings);
    QString folder = settings.prepareCaptureFolder();
    if (folder.isEmpty()) {
        // One chance to choose a folder; the settings are then read again because the local copy
        // is out of date.
        chooseCapturePath();
        readCaptureSettings(&settings);
        folder = settings.prepareCaptureFolder();
    }
    QString name = settings.fullClipName;
    // A name made only of blanks counts as empty and becomes the default, for example
    // "untitled.mov" when the extension is "mov".
    if (name.simplified().remove(QLatin1Char(' ')).isEmpty())
        name = tableText("capture_default_file_name", "untitled") + QLatin1Char('.') + settings.fileExtension;
    const QString path = QDir(folder).absoluteFilePath(name);
    if (settings.captureFolder().isEmpty() || !QFileInfo(settings.captureFolder()).isDir()) {
        capturePathError(this);
        return;
    }
    const QString refused = captureRefusal();
    if (!refused.isEmpty()) {
        QString text = refused;
        // Refusal texts start in lower case and have no full stop, so they are turned into a
        // sentence here.
        text[0] = text[0].toUpper();
        QMessageBox::critical(this, QStringLiteral("Capture error"), text + QStringLiteral("."), QMessageBox::Ok);
        return;
    }
    // The capture engine truncates what it opens: nothing already there is
    // written over without the user saying so.
    if (settings.captureTargetExists() || QFileInfo::exists(path) ||
        QFileInfo::exists(settings.captureFilePath())) {
        if (!overwriteConfirmed(path))
            return;
    }

    RynDataMedia media;
    m_viewerState->Query(&media);
    const RynFourcc audioCode(settings.audioFourcc);
    // The channel count comes from the device, not from the settings, while sample size, byte
    // order and float format follow the chosen audio code. The length of a one-sample line serves
    // as the bytes per sample.
    ZAVAudioBase audio = settings.audioChannels;
    audio.SetSampleRate(48000);
    audio.SetChannels(m_viewerState->deviceAudioFormat().GetChannels());
    audio.SetBytesPerSample(int32_t(audioCode.GetLineBytes(1)));
    audio.SetBigEndian(audioCode.IsBigEndian() ? 1 : 0);
    audio.SetFloat(audioCode.IsFloat() ? 1 : 0);
    audio.SetInterleaved(1);
    media.SetTypeAudioBase(RynDataMedia::kAudioFormat, audio);
    media.SetType64(RynDataMedia::kAudioCode, settings.audioFourcc);
    media.SetType64(RynDataMedia::kValue19, 3);
    uint32_t videoFourcc = settings.videoFormatFourcc;
    // The exact profile is kept in a field of its own, while the video code becomes the common DNx
    // one. The local code changes too, so the size and field mode below are looked up with the
    // common code.
    if (IsDnxProfileFourcc(videoFourcc)) {
        media.SetType64(RynDataMedia::kProfileCode, videoFourcc);
        videoFourcc = kAvdn;
    }
    media.SetType64(RynDataMedia::kVideoCode, videoFourcc);

    // The path goes into the viewer state first and is read back from there, so the engine data
    // holds the same path that recordCaptureFromDeckMode() later splits into folder and name.
    m_viewerState->setClipPath(path);
    EngineDataStavel data;
    m_viewerState->Query(&data);
    RynPath clipPath;
    assignRynPathFromQString(m_viewerState->currentClipPath(), &clipPath);
    data.SetTypePath(EngineDataStavel::kClipPath, &clipPath);
    m_viewerState->Set(&data);

    RynDataClip clip;
    m_viewerState->Query(&clip);
    clip.SetType64(RynDataClip::kFrameDigits, 8);
    clip.SetType64(RynDataClip::kAncillaryUsed, settings.closedCaptions ? 1 : 0);
    m_viewerState->Set(&clip);

    RynMetadata metadata;
    metadata.SetField(settings.reelName.toUtf8().constData(), 4);
    metadata.SetField(settings.takeName.toUtf8().constData(), 5);
    metadata.SetField(settings.sceneName.toUtf8().constData(), 6);
    media.SetTypeMetadata(RynDataMedia::kMetadata, &metadata);

    int64_t width = 0, height = 0;
    // The media record is passed in because pictureSize() may add the pixel aspect to it. For the
    // same reason the record is stored only at the end, once every field is in place, and the
    // device is queried after the call.
    pictureSize(settings, videoFourcc, &media, &width, &height);
    RynDataDevice device;
    m_viewerState->Query(&device);
    const ZAVVideoFormat format(int(device.Get64(RynDataDevice::kVideoFormat)));
    media.SetType64(RynDataMedia::kWidth, width);
    media.SetType64(RynDataMedia::kHeight, height);
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, format.GetTimeBase());
    int fieldMode = 0;
    // A raster with no known field mode falls back to 0.
    if (!ZAVVideoFormat::GetFieldModeForRaster(videoFourcc, int32_t(width), int32_t(height), &fieldMode))
        fieldMode = 0;
    media.SetType64(RynDataMedia::kFieldMode, fieldMode);
    m_viewerState->Set(&media);

    // Both starters reapply the mode and then write the start command, so all the records above
    // have to be stored by now.
    if (type == 1)
        recordCaptureMode(settings);
    else
        recordCaptureFromDeckMode(settings);
    resetDroppedFrames();
}

// An empty result means the capture may go ahead; any other text is the reason it may not. The
// check compares the room in the folder with the bytes of one second of picture and sound, and it
// stores nothing.
QString UvoTransport::captureRefusal()
{
    // Without a device the record's own checks answer.
    RynDevice *device = m_viewerState->device();
    if (device && !device->IsResponding())
        return QStringLiteral("the capture device does not answer (it was removed or failed)");
    UvoCaptureSettings settings;
    readCaptureSettings(&settings);
    const QString folder = settings.captureFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QString();   // said by the record's own folder check
    // One second of the capture: pictures in the file's pixel format (a
    // codec's size is known only once it codes: a tenth of 8-bit 4:2:2 is
    // taken) and 48 kHz sound.
    RynDataDevice record;
    m_viewerState->Query(&record);
    const ZAVVideoFormat format(int(record.Get64(RynDataDevice::kVideoFormat)));
    const double width = double(format.GetWidth()), height = double(format.GetHeight());
    const RynFourcc picture(settings.videoFormatFourcc);
    constexpr double kCodedShare = 0.1;
    // Uncompressed codes are measured exactly. For a codec, a 1920x1080 picture is 1920 x 2 x 1080
    // = 4147200 bytes as 8-bit 4:2:2, of which a tenth, 414720, is counted.
    const double frameBytes = picture.IsKnown() && picture.IsVideo() && picture.GetLineBytes(1) > 0
                                  ? double(picture.GetLineBytes(unsigned(width))) * height
                                  : double(RynFourcc(RynFourcc::Code("2vuy")).GetLineBytes(unsigned(width))) *
                                        height * kCodedShare;
    const RynFourcc sound(settings.audioFourcc);
    const double soundBytes =
        48000.0 * double(m_viewerState->deviceAudioFormat().GetChannels()) * double(sound.GetLineBytes(1));
    // Going on from there, 25 frames make 10368000 bytes. Two channels of 2-byte sound add 192000,
    // about 10.6 MB in all. A rate below one frame per second is raised to 1, so at least one
    // whole picture is counted.
    const double second = frameBytes * std::max(format.GetFrameRate(), 1.0) + soundBytes;
    double room = 0, total = 0;
    if (!ZAVFileIO::QueryDiskSpace(QFile::encodeName(folder).constData(), &room, &total, ZAVFileIO::kUnitBytes))
        return QStringLiteral("the free space of the capture folder %1 cannot be read").arg(folder);
    bool byLimit = false;
    rlimit limit{};
    // The process may have a file-size limit below the free space. The smaller of the two decides,
    // and the message then names the limit so the user does not look for a full disk.
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && double(limit.rlim_cur) < room) {
        room = double(limit.rlim_cur);
        byLimit = true;
    }
    if (room >= second)
        return QString();
    constexpr double kMB = 1e6;
    return QStringLiteral("the capture folder %1 has room for %2 MB%3, less than one second of the capture (%4 MB)")
        .arg(folder)
        .arg(room / kMB, 0, 'f', 1)
        .arg(byLimit ? QStringLiteral(" (the file-size limit)") : QString())
        .arg(second / kMB, 0, 'f', 1);
}

// A known code takes the size of the device's video format. For any other code the size comes from
// the codec flag in the settings. The media pointer may be null; then only the size is worked out
// and nothing is stored.
void UvoTransport::pictureSize(const UvoCaptureSettings &settings, uint32_t videoFourcc, RynDataMedia *media,
                               int64_t *width, int64_t *height)
{
    RynDataDevice device;
    m_viewerState->Query(&device);
    const ZAVVideoFormat format(int(device.Get64(RynDataDevice::kVideoFormat)));
    if (RynFourcc(videoFourcc).IsKnown()) {
        *width = format.GetWidth();
        *height = format.GetHeight();
        return;
    }
    RynRect rect;
    int64_t x = 0, y = 0, xprime = 0, yprime = 0;
    parseCaptureCodecFlag(settings, &rect, &x, &y, &xprime, &yprime);
    int32_t pixelFormat = 0, scaleType = 0;
    if (!ZAVPixelFormat::QueryScaleType(int32_t(xprime), int32_t(x), &pixelFormat, &scaleType))
        scaleType = 0;
    // With a media record this has effects beyond the result: the raster variant is written into
    // the device record of the viewer state, and the pixel aspect into the caller's media record.
    if (media) {
        device.SetType64(RynDataDevice::kRasterVariant, scaleType);
        m_viewerState->Set(&device);
        media->SetTypeRect(RynDataMedia::kPixelAspect, rect);
    }
    *width = x ? x : format.GetWidth();
    *height = y ? y : format.GetHeight();
}

// Starts the capture at once, without the edit engine. The capturing flag is raised before the
// command is written, so another call of record() from then on asks for a stop instead of starting
// twice.
void UvoTransport::recordCaptureMode(UvoCaptureSettings &settings)
{
    Q_UNUSED(settings);
    m_viewerState->reapplyMode();
    emit captureStarted();
    UvoDataSingleton::setCapturing(true);
    const bool online = m_viewerState->vtrOnline.load() != 0;
    const int64_t start =
        resolveTimecodeSource(m_viewerState->mode(), online) == 1 && online ? m_deckOffset.load() : -1;
    RynDataControl control(RynDataControl::kCommand, kStartCapture);
    control.SetType64(RynDataControl::kArgument13, UvoPreferences::viewerCanvasRate());
    control.SetType64(RynDataControl::kArgument, start);
    m_viewerState->Write(&control);
}

// Turns the two timecode texts of the viewer state into a one-line edit list plus an edit request,
// stores both, and starts the edit engine with this transport as the callback's context.
void UvoTransport::recordCaptureFromDeckMode(UvoCaptureSettings &settings)
{
    m_viewerState->reapplyMode();
    ZAVTimeBase deckRate;
    bool deckDrop = false, rateNotKnown = false;
    UvoDashboard::queryDeckTimeBase(m_viewerState, &deckRate, &deckDrop, &rateNotKnown);
    RynDataProtocolSetting protocol;
    m_viewerState->Query(&protocol);
    // Two rates are in use: the timecodes are read and written at the protocol setting's rate,
    // while the dashboard's deck rate goes into the request as its rate id. The drop-frame flag
    // from the dashboard applies to both.
    const ZAVTimeBase protocolRate = protocol.GetTimeBase(RynDataProtocolSetting::kDeckRate);

    const int64_t preroll = UvoPreferences::deckPrerollSeconds();
    // The edit engine writes the line's name into the request's folder: the
    // clip's folder and file name, so that the file is the clip path itself.
    const QFileInfo clipInfo(m_viewerState->currentClipPath());
    RynPath clipFolder, clipName, extension;
    assignRynPathFromQString(clipInfo.absolutePath(), &clipFolder);
    assignRynPathFromQString(clipInfo.fileName(), &clipName);
    assignRynPathFromQString(settings.fileExtension, &extension);

    // The semicolon is the usual drop-frame mark in timecode text. The replacement is made in a
    // copy, so the text in the viewer state stays as it is.
    const QByteArray inText = QByteArray(m_viewerState->timecodeTexts[0]).replace('.', ';');
    const QByteArray outText = QByteArray(m_viewerState->timecodeTexts[1]).replace('.', ';');
    ZAVTimeCode in, out;
    in.Set(inText.constData(), protocolRate, deckDrop);
    out.Set(outText.constData(), protocolRate, deckDrop);
    // Both ends are captured, hence the added 1: at 25 frames per second, 01:00:00:00 to
    // 01:00:09:24 is 250 frames.
    const ZAVTimeCode duration = (out - in) + 1u;

    RynDataEdl edl;
    setEdlText(edl, RynDataEdl::kDuration, timecodeText(duration.GetFrame(), protocolRate, deckDrop));
    setEdlText(edl, RynDataEdl::kSourceIn, timecodeText(in.GetFrame(), protocolRate, deckDrop));
    setEdlText(edl, RynDataEdl::kSourceOut, timecodeText(out.GetFrame(), protocolRate, deckDrop));
    RynDataMedia media;
    m_viewerState->Query(&media);
    // The media record was stored by record() just before, so this is the rate of the file to be
    // written.
    edl.SetType64N(RynDataEdl::kRateCode, media.GetTimeBase(RynDataMedia::kFrameRate).GetFrameRateId(), 0);
    edl.SetTypePathN(RynDataEdl::kClipName, &clipName, 0);
    // Added to the 1 below, this gives 3 for fewer than 8 channels, 17 for 8 to 15 and 257 for 16
    // or more.
    const int64_t audioBit = settings.audioChannelCount < 8 ? 2 : settings.audioChannelCount < 16 ? 16 : 256;
    edl.SetType64N(RynDataEdl::kTracks, 1 + audioBit, 0);

    RynDataEdit edit;
    edit.SetType64(RynDataEdit::kPreroll, preroll);
    edit.SetType64(RynDataEdit::kFlag2, 0);
    edit.SetType64(RynDataEdit::kEditType, EngineEdit::kCaptureFromTape);
    edit.SetType64(RynDataEdit::kFlag4, 0);
    edit.SetType64(RynDataEdit::kRateId, deckRate.GetFrameRateId());
    edit.SetType64(RynDataEdit::kFlag6, deckDrop ? 1 : 0);
    edit.SetTypePath(RynDataEdit::kName1, &clipFolder);
    edit.SetTypePath(RynDataEdit::kName2, &extension);
    edit.SetTypeDouble(RynDataEdit::kTimingOffset, UvoPreferences::deckCaptureOffset());
    const bool online = m_viewerState->vtrOnline.load() != 0;
    edit.SetType64(RynDataEdit::kFlag11, resolveTimecodeSource(m_viewerState->mode(), online) == 1 ? 1 : 0);
    edit.SetType64(RynDataEdit::kFlag19, UvoPreferences::stopOnCaptureDroppedFrame() ? 1 : 0);

    // The start command carries only the callback, so the edit list and the request must be in the
    // viewer state before it is written.
    m_viewerState->Set(&edl);
    m_viewerState->Set(&edit);

    emit captureStarted();
    UvoDataSingleton::setCapturing(true);
    UvoDataSingleton::setDeckCaptureActive(true);
    RynDataControl control(RynDataControl::kCommand, kStartEdit);
    control.SetType64(RynDataControl::kArgumentU32, captureCallbackKey());
    // The address travels as a number and is checked against the live set when it comes back, so
    // the transport has to be registered as live for its callbacks to arrive.
    control.SetType64(RynDataControl::kArgument12, int64_t(quintptr(this)));
    m_viewerState->Write(&control);
}

// Plays the marked part of the current clip onto tape. The edit info is fetched and stored as the
// play range, the engine is cued to the in mark, and then the edit list and request are built and
// the edit engine is started.
void UvoTransport::outputToTape()
{
    // Keeps a second press from starting another output while one is marked as running.
    if (m_viewerState->editToTapeRunning == 1)
        return;
    EngineDataStavel data;
    m_viewerState->Query(&data);
    data.SetType64(EngineDataStavel::kKind, EngineDataStavel::kEditToTape);
    data.SetType64(EngineDataStavel::kDeck, 1);
    m_viewerState->Set(&data);

    const UvoViewerState::ModeSlot &slot = m_viewerState->modeSlot(UvoViewerState::kEditToTape);
    UvoEditInfo info;
    info.setPath(slot.path.toStdString());
    // The fields are read right after the emit, so a receiver can fill them in only over a direct
    // connection.
    emit getEditInfo(info);

    RynDataFramework framework;
    m_viewerState->Query(&framework);
    framework.SetType64(RynDataFramework::kMarkIn, info.markIn());
    framework.SetType64(RynDataFramework::kMarkOut, info.markOut());
    framework.SetType64(RynDataFramework::kMediaIn, info.mediaIn());
    framework.SetType64(RynDataFramework::kMediaOut, info.mediaOut());
    m_viewerState->Set(&framework);

    RynDataControl cue(RynDataControl::kCommand, kCueForOutput);
    cue.SetType64(RynDataControl::kArgument, info.markIn());
    m_viewerState->Write(&cue);

    // Operation 1 selects this edit type; any other value becomes an insert edit.
    const int64_t controlType = m_viewerState->editToTapeOperation == 1 ? EngineEdit::kExtractFromTape
                                                                          : EngineEdit::kInsertEdit;
    ZAVTimeBase deckRate;
    bool deckDrop = false, rateNotKnown = false;
    UvoDashboard::queryDeckTimeBase(m_viewerState, &deckRate, &deckDrop, &rateNotKnown);
    const int64_t preroll = UvoPreferences::deckPrerollSeconds();

    // Bit 0 is video and bit n is audio channel n, so video with channels 1 and 2 gives 1 + 2 + 4
    // = 7. The arms array counts from 0, hence the channel less 1.
    int64_t tracks = m_viewerState->editToTapeVideoArm ? 1 : 0;
    for (int channel = 1; channel <= 16; ++channel)
        if (m_viewerState->editToTapeAudioArms[channel - 1])
            tracks |= int64_t(1) << channel;

    RynPath clip;
    assignRynPathFromQString(m_viewerState->currentClipPath(), &clip);
    const ZAVTimeBase sourceRate = slot.timeBase;
    const bool sourceDrop = slot.dropFrame != 0;

    const int64_t markDuration = info.markDuration();
    // A negative duration is held at 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const uint32_t duration = uint32_t(markDuration > 0 ? markDuration : 0);
    const uint32_t sourceIn = 0;
    // The clip side counts from 0, and the last frame is included: 250 frames run from 0 to 249.
    // With no duration the out point equals the in point, which avoids 0 - 1 wrapping round.
    const uint32_t sourceOut = duration ? sourceIn + duration - 1 : sourceIn;
    RynDataEdl edl;
    // The clip's range goes into the record fields and the tape position into the source fields
    // below. The source fields thus hold deck timecode here, as they do in a capture.
    setEdlText(edl, RynDataEdl::kRecordIn, timecodeText(sourceIn, sourceRate, sourceDrop));
    setEdlText(edl, RynDataEdl::kRecordOut, timecodeText(sourceOut, sourceRate, sourceDrop));
    setEdlText(edl, RynDataEdl::kDuration, timecodeText(duration, sourceRate, sourceDrop));

    ZAVTimeCode recordIn;
    recordIn.Set(m_viewerState->timecodeTexts[0], sourceRate, deckDrop);
    // The tape's out point is derived from its in point and the clip's duration; the second
    // timecode text is not used. At 25 frames per second, 01:00:00:00 is frame 90000, so 250
    // frames end at 90249.
    const uint32_t recordOut = duration ? recordIn.GetFrame() + duration - 1 : recordIn.GetFrame();
    setEdlText(edl, RynDataEdl::kSourceIn, timecodeText(recordIn.GetFrame(), sourceRate, deckDrop));
    setEdlText(edl, RynDataEdl::kSourceOut, timecodeText(recordOut, sourceRate, deckDrop));

    configureClipFromPreferences(m_viewerState);
    edl.SetTypePathN(RynDataEdl::kClipName, &clip, 0);
    edl.SetType64N(RynDataEdl::kTracks, tracks, 0);
    m_viewerState->Set(&edl);

    RynDataEdit edit;
    edit.SetType64(RynDataEdit::kPreroll, preroll);
    // The preview choice travels in this flag, so a preview takes the same path as a real output.
    edit.SetType64(RynDataEdit::kFlag4, m_viewerState->editToTapePreview ? 1 : 0);
    edit.SetType64(RynDataEdit::kEditType, controlType);
    edit.SetTypePath(RynDataEdit::kName1, &clip);
    edit.SetType64(RynDataEdit::kFlag19, UvoPreferences::stopOnCaptureDroppedFrame() ? 1 : 0);
    edit.SetTypeDouble(RynDataEdit::kTimingOffset, UvoPreferences::deckOutputOffset());
    edit.SetType64(RynDataEdit::kRateId, deckRate.GetFrameRateId());
    edit.SetType64(RynDataEdit::kFlag6, deckDrop ? 1 : 0);
    m_viewerState->Set(&edit);

    UvoDataSingleton::setDeckCaptureActive(true);
    RynDataControl control(RynDataControl::kCommand, kStartEdit);
    // The edit key leads to editCallback(), which goes back to edit-to-tape mode at the end; the
    // capture key would only report the stop.
    control.SetType64(RynDataControl::kArgumentU32, editCallbackKey());
    control.SetType64(RynDataControl::kArgument12, int64_t(quintptr(this)));
    m_viewerState->Write(&control);
    m_viewerState->editToTapeRunning = 1;
}

void UvoTransport::frameGrab()
{
    qDebug() << "frameGrab - stub";
}

void UvoTransport::chooseCapturePath()
{
    UvoPreferences::chooseCapturePath();
}
