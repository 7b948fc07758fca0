// The capture settings record and its reader. Keys live under the group
// "capture"; the capture path and caption flag follow the preferences and
// the audio channels the viewer's meter choices for the capture mode.
#include "ingestdesk/capture/UvoCaptureSettings.h"

#include "ingestdesk/capture/CaptureNaming.h"
#include "ingestdesk/capture/PathConversions.h"
#include "ingestdesk/capture/UvoPreferences.h"

#include <QDir>
#include <QSettings>

// The record is a snapshot: the reader overwrites every field from the settings, and the const
// methods derive folder, name and path from it. A non-empty sequence folder is the switch that
// changes both the folder and the file name. Until the reader has run, every audio channel is off
// and unpaired.
UvoCaptureSettings::UvoCaptureSettings()
{
    for (int n = 0; n < ZAVAudioBase::kMaxChannels; ++n) {
        audioChannels.SetChannelEnabled(n, 0);
        audioChannels.SetChannelPaired(n, 0);
    }
}

bool UvoCaptureSettings::isSequenceCapture() const
{
    return !sequenceFolder.isEmpty();
}

QString UvoCaptureSettings::captureFolder() const
{
    return sequenceFolder.isEmpty() ? capturePath : sequenceFolder;
}

QString UvoCaptureSettings::captureFileName() const
{
    return isSequenceCapture() ? insertFrameNumberField(fullClipName) : fullClipName;
}

QString UvoCaptureSettings::captureFilePath() const
{
    // Nothing is put between the parts, so the folder must end in a separator, as the reader
    // ensures: "/media/" and "a.mov" give "/media/a.mov".
    return captureFolder() + captureFileName();
}

QString UvoCaptureSettings::prepareCaptureFolder() const
{
    if (sequenceFolder.isEmpty())
        return capturePath;
    // mkpath creates missing parents too, so without this test a capture folder that is absent
    // could be created along with a sequence folder inside it. The sequence folder is returned
    // whether or not it was created.
    if (!capturePath.isEmpty() && QDir(capturePath).exists())
        QDir().mkpath(sequenceFolder);
    return sequenceFolder;
}

bool UvoCaptureSettings::captureTargetExists() const
{
    // The leading :: picks the free function; the plain name would find this member, which takes
    // no arguments.
    return ::captureTargetExists(capturePath, sequenceFolder, fullClipName);
}

namespace {

QString text(QSettings& s, const char* name, const QString& fallback)
{
    // The fallback serves absent keys only; a stored empty text stays empty.
    return s.value(captureSettingKey(QString::fromLatin1(name)), fallback).toString();
}

qlonglong number(QSettings& s, const QString& key, qlonglong fallback)
{
    const QVariant v = s.value(key);
    // An absent key gives the fallback, but a stored "abc" gives 0, even where the fallback is -1.
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return ok ? n : 0;
}

int32_t int32Of(QSettings& s, const char* name, int32_t fallback)
{
    return static_cast<int32_t>(number(s, captureSettingKey(QString::fromLatin1(name)), fallback));
}

}  // namespace

void readCaptureSettings(UvoCaptureSettings* out)
{
    if (!out)
        return;
    UvoCaptureSettings& r = *out;
    QSettings s;
    r.fullClipName = text(s, "full_clip_name", QString());
    r.fileName = text(s, "file_name", QString());
    r.capturePath = toNativeSeparators(UvoPreferences::capturePath(), true);
    // An empty text must stay empty here, because any separator added to it would make
    // isSequenceCapture() true.
    r.sequenceFolder = toNativeSeparators(text(s, "capture_path_seq", QString()), true);
    r.fileExtension = text(s, "file_ext", QStringLiteral("mov"));
    r.fileType = text(s, "file_type", QStringLiteral("MOV File"));
    r.reelName = text(s, "reel_name", QString());
    r.sceneName = text(s, "scene_name", QString());
    r.takeName = text(s, "take_name", QStringLiteral("01"));
    r.useFileName = int32Of(s, "use_file_name", 2);
    r.useReelInClipName = int32Of(s, "use_reel_in_clip_name", 2);
    r.useSceneInClipName = int32Of(s, "use_scene_in_clip_name", 0);
    r.useTakeInClipName = int32Of(s, "use_take_in_clip_name", 2);
    r.typeIndex = int32Of(s, "type_index", -1);
    r.closedCaptions = UvoPreferences::enableClosedCaptioning();
    r.videoFormatIndex = int32Of(s, "video_format_index", 0);
    r.videoFormatFourcc = static_cast<uint32_t>(number(s, captureSettingKey(QStringLiteral("video_format_fcc")), 0x32767579));
    r.videoCodecNumber = int32Of(s, "video_format_codec_num", -1);
    r.videoCodecFlag = text(s, "video_format_codec_flag", QString());
    // The audio format and channel count are fixed values, not settings, and each read puts them
    // back.
    r.audioFourcc = 0x34326E69;
    r.audioChannelCount = 16;
    for (int n = 0; n < ZAVAudioBase::kMaxChannels; ++n) {
        // The meter mode is always 0 here, and these keys are under "viewer" rather than the
        // capture group: channel 3 reads "viewer/mode_0_audio_meter_on_3". An absent key leaves
        // the channel off.
        const qlonglong on = number(s, QStringLiteral("viewer/mode_%1_audio_meter_on_%2").arg(0).arg(n), 0);
        const qlonglong paired = number(s, QStringLiteral("viewer/mode_%1_audio_meter_paired_%2").arg(0).arg(n), 0);
        r.audioChannels.SetChannelEnabled(n, on != 0 ? 1 : 0);
        r.audioChannels.SetChannelPaired(n, paired != 0 ? 1 : 0);
    }
}
