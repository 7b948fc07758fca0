// Clip logging: the description of the clip the current capture settings
// would produce, handed to the bin (newLoggedClip) without recording
// anything; the viewer also uses the description when a capture ends.
#include "ingestdesk/viewer/UvoTransport.h"

#include "ingestdesk/bin/BinRates.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/CaptureNaming.h"
#include "ingestdesk/capture/MediaNameCodes.h"
#include "ingestdesk/capture/PathConversions.h"
#include "ingestdesk/capture/UvoCaptureSettings.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "base/common/ZAVTimeCode.h"
#include "media/core/RynFourcc.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataMedia.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUuid>

namespace {

constexpr uint32_t kBlanks = 0x20202020;   // "    ": no stream of this kind

QString fourccDescription(uint32_t code)
{
    // The buffer starts zeroed, so the text is ended and empty even if nothing is written into it.
    char buffer[256] = {};
    RynFourcc(code).GetDescription(buffer);
    return QString::fromLatin1(buffer);
}

// Searches the codec feature table held by the data singleton. It is the second source of a format
// name, after fourccDescription(). The first row that matches wins, and with no match the result
// is an empty string.
QString codecNameFor(uint32_t code)
{
    RynDataCodecFeatures codecs;
    UvoDataSingleton::instance()->queryPack(&codecs);
    int64_t rows = 0;
    codecs.QueryType64(RynDataCodecFeatures::kRows, &rows);
    for (int64_t row = 0; row < rows; ++row) {
        int64_t kind = 0, input = 0;
        codecs.QueryType64N(RynDataCodecFeatures::kDirection, &kind, unsigned(row));
        codecs.QueryType64N(RynDataCodecFeatures::kInputCode, &input, unsigned(row));
        // The direction has to match as well as the code, so a row with the same code but another
        // direction is passed over.
        if (kind == 2 && uint32_t(input) == code) {
            RynPath name;
            codecs.QueryTypePathN(RynDataCodecFeatures::kDisplayName, &name, unsigned(row));
            return QString::fromLatin1(name.GetUtf8().c_str()).left(31);
        }
    }
    return QString();
}

QString timecodeText(int64_t frame, const ZAVTimeBase &rate, bool dropFrame)
{
    std::string text;
    // Frames below zero are held at 0, because casting -1 to uint32_t would give frame 4294967295.
    ZAVTimeCode(uint32_t(frame < 0 ? 0 : frame)).QueryString(text, rate, dropFrame);
    return QString::fromStdString(text);
}

// The bin files a logged clip under this name: one plain entry of the
// capture folder, whatever the settings hold.
QString safeClipFileName(const QString &name)
{
    QString out;
    for (const QChar c : name) {
        // Control characters are dropped rather than replaced, while path separators below become
        // underscores, so "a/b" turns into "a_b" and cannot name a subfolder.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            continue;
        out += (c == QLatin1Char('/') || c == QLatin1Char('\\')) ? QLatin1Char('_') : c;
    }
    // One pass is not enough: "...." becomes ".." after the first replace and "." only after the
    // second. With the separators already gone, "../x" ends up as "._x".
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("."));
    out = out.trimmed();
    if (out.size() > kMaxScriptedNameLength) {
        // A long name is cut in its stem so that the extension survives: with ".mov" the stem gets
        // the limit less 4 characters. An extension counts only up to 16 characters, dot included,
        // and a dot in first place does not start one.
        const int dot = out.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot > 0 && out.size() - dot <= 16 ? out.mid(dot) : QString();
        out = out.left(kMaxScriptedNameLength - extension.size()) + extension;
    }
    // A lone dot would mean the folder itself, and ".." has already shrunk to a dot above, so both
    // end here with the empty name.
    if (out.isEmpty() || out == QLatin1String("."))
        out = QStringLiteral("untitled");
    return out;
}

bool describesVideo(const UvoCaptureSettings &settings)
{
    return settings.videoFormatFourcc != kBlanks;
}

// Both conditions are needed: two channels with a blank code still count as no audio, and so does
// a valid code with zero channels.
bool describesAudio(const UvoCaptureSettings &settings)
{
    return settings.audioChannelCount >= 1 && settings.audioFourcc != kBlanks;
}

} // namespace

// Checks run from cheapest to final: a path is set, it is a folder, an existing file is accepted
// by the user, and there is at least one stream. Only then is the description built and emitted.
// Each failed check ends the call without a signal.
void UvoTransport::logClip()
{
    UvoCaptureSettings settings;
    readCaptureSettings(&settings);
    QString path = settings.capturePath;
    if (path.isEmpty()) {
        chooseCapturePath();
        // The settings are a local copy, so they have to be read again after the chooser. A path
        // that is still empty means nothing was chosen, and the call ends silently.
        readCaptureSettings(&settings);
        path = settings.capturePath;
        if (path.isEmpty())
            return;
    }
    if (!QFileInfo(path).isDir()) {
        QMessageBox::critical(this, QStringLiteral("Capture error"),
                              appString(QStringLiteral("error_capture_path_not_on_drive")).isEmpty()
                                  ? QStringLiteral("The output path does not exist please check the capture "
                                                   "settings and try again.")
                                  : appString(QStringLiteral("error_capture_path_not_on_drive")),
                              QMessageBox::Ok);
        return;
    }
    if (settings.captureTargetExists() || QFileInfo::exists(settings.captureFilePath())) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("file already exists"),
                        QStringLiteral("A file with selected name already exists.\n\nClick the \"Ok\" button to "
                                       "over-write existing workspace."),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        // Cancel is the default, so pressing Enter by reflex does not accept the existing file.
        box.setDefaultButton(QMessageBox::Cancel);
        if (box.exec() != QMessageBox::Ok)
            return;
    }
    if (describesVideo(settings) || describesAudio(settings)) {
        QVariantMap map;
        fillLoggedClipInfo(map);
        emit newLoggedClip(map);
        return;
    }
    const QString name = appString(QStringLiteral("application_name"));
    QMessageBox::information(QApplication::activeWindow(),
                             name.isEmpty() ? QCoreApplication::applicationName() : name,
                             QStringLiteral("Logged clips must contain either video, audio, or both.\n\nTry "
                                            "changing your capture settings."),
                             QMessageBox::Ok);
}

// Reads the settings itself instead of taking them from logClip(), so it can be called on its own.
// The marks and rate come from the capture slot whatever mode the viewer is in. Keys are inserted
// in stages, and a receiver must cope with the later ones being absent.
void UvoTransport::fillLoggedClipInfo(QVariantMap &map)
{
    UvoCaptureSettings settings;
    readCaptureSettings(&settings);
    const bool video = describesVideo(settings);
    const bool audio = describesAudio(settings);
    const UvoViewerState::ModeSlot &slot = m_viewerState->modeSlot(UvoViewerState::kCapture);

    map.insert(QStringLiteral("id"), QUuid::createUuid().toString());
    map.insert(QStringLiteral("type"), settings.fileType);
    map.insert(QStringLiteral("tape"), settings.reelName);
    map.insert(QStringLiteral("meta_author"), QString());
    map.insert(QStringLiteral("meta_copyright"), QString());
    map.insert(QStringLiteral("modified_time"), QString());
    const QString name = safeClipFileName(settings.captureFileName());
    map.insert(QStringLiteral("name"), name);
    // No separator is added here, so the folder text has to bring its own. The name is the cleaned
    // one, which keeps "name" and "file_path" in step.
    map.insert(QStringLiteral("file_path"), settings.captureFolder() + name);
    map.insert(QStringLiteral("video_fourcc"),
               video ? QStringLiteral("'%1'").arg(BinRates::fourccText(settings.videoFormatFourcc)) : QString());
    map.insert(QStringLiteral("sequence"),
               video ? (settings.isSequenceCapture() ? QStringLiteral("Yes") : QStringLiteral("No")) : QString());
    QString formatName;
    if (video) {
        formatName = fourccDescription(settings.videoFormatFourcc);
        // Four question marks are taken as "no description known", and the codec table is asked
        // instead.
        if (formatName == QLatin1String("????"))
            formatName = codecNameFor(settings.videoFormatFourcc);
    }
    map.insert(QStringLiteral("video_format_name"), formatName);
    // With neither stream the map ends here: it has no tracks, rate, timecodes or size entry.
    if (!video && !audio)
        return;

    // Builds "1V, 2A" for video with two channels, "1V" for video alone and "2A" for sound alone.
    QString tracks = video ? QStringLiteral("1V") : QString();
    if (audio)
        tracks += (video ? QStringLiteral(", %1A") : QStringLiteral("%1A")).arg(settings.audioChannelCount);
    map.insert(QStringLiteral("tracks"), tracks);
    map.insert(QStringLiteral("audio_fourcc"),
               audio ? QStringLiteral("'%1'").arg(BinRates::audioFourccText(settings.audioFourcc)) : QString());
    map.insert(QStringLiteral("audio_format_name"),
               audio ? fourccDescription(settings.audioFourcc) + QStringLiteral(", 48kHz") : QString());
    const ZAVTimeBase &rate = slot.timeBase;
    // A rate of 30000/1001 is shown as 29.97. A frame duration of zero would divide by zero, so it
    // gives 0.00.
    const double fps = rate.GetFrameDuration() ? double(rate.GetFrameTimeScale()) / rate.GetFrameDuration() : 0.0;
    map.insert(QStringLiteral("rate"), QString::number(fps, 'f', 2));
    const bool drop = slot.dropFrame != 0;
    map.insert(QStringLiteral("drop_frame"), drop ? QStringLiteral("Yes") : QStringLiteral("No"));
    map.insert(QStringLiteral("mark_in"), QString());
    map.insert(QStringLiteral("mark_out"), QString());
    map.insert(QStringLiteral("media_in"), timecodeText(slot.markIn, rate, drop));
    map.insert(QStringLiteral("media_out"), timecodeText(slot.markOut, rate, drop));
    // Both marks belong to the clip, hence the added 1: marks 100 and 199 give 100 frames.
    const QString duration = timecodeText(slot.markOut - slot.markIn + 1, rate, drop);
    map.insert(QStringLiteral("mark_duration"), duration);
    map.insert(QStringLiteral("media_duration"), duration);
    map.insert(QStringLiteral("online"), QStringLiteral("No"));
    map.insert(QStringLiteral("genre"), clipGenreName(video && audio ? 1 : video ? 0 : 2));
    if (video) {
        uint32_t videoFourcc = settings.videoFormatFourcc;
        // Profile codes are folded into the one DNx code before the size is asked for, just as
        // record() does, so that both take the same path through pictureSize().
        if (IsDnxProfileFourcc(videoFourcc))
            videoFourcc = RynFourcc::Code("AVdn");
        RynDataMedia scratch;
        int64_t width = 0, height = 0;
        // The scratch record only receives what pictureSize() writes to a media record and is then
        // dropped. The device is queried afterwards because pictureSize() may store a changed one.
        pictureSize(settings, videoFourcc, &scratch, &width, &height);
        RynDataDevice device;
        m_viewerState->Query(&device);
        const ZAVVideoFormat format(int(device.Get64(RynDataDevice::kVideoFormat)));
        map.insert(QStringLiteral("size"),
                   QStringLiteral("%1x%2%3").arg(width).arg(height).arg(scanModeSuffix(format.GetFieldMode())));
    }
}
