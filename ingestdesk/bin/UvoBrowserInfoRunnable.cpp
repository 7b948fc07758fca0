// The media probe: one file opened, one frame read (and the last frame's
// time code), the bin's column values computed and sent back to the GUI
// thread.
#include "ingestdesk/bin/UvoBrowserInfoRunnable.h"

#include "base/common/ZAVTimeBase.h"
#include "base/common/ZAVTimeCode.h"
#include "ingestdesk/bin/BinMediaSupport.h"
#include "ingestdesk/capture/PathConversions.h"
#include "ingestdesk/bin/BinRates.h"
#include "ingestdesk/bin/UvoBinStrings.h"
#include "ingestdesk/capture/PreferredToolkits.h"
#include "ingestdesk/engines/UvoEditInfo.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynPath.h"
#include "media/core/RynRect.h"
#include "media/core/ZAVAudioBase.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynMetadata.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QSemaphore>
#include <string>

namespace {

constexpr uint32_t kBgra = RynFourcc::Code("BGRA");
// Video with this code has its displayed rate doubled in probe.
constexpr uint32_t kC10h = RynFourcc::Code("C10h");

QSemaphore &probeSemaphore()
{
    // Never destroyed: a probe may still run on the pool while the process exits.
    static QSemaphore &semaphore = *new QSemaphore(UvoBrowserInfoRunnable::MaxConcurrentProbes);
    return semaphore;
}

// Releases the probe permit on every way out.
struct Permit {
    // Blocks until one of the MaxConcurrentProbes permits is free. A Permit must not be copied:
    // the copy would release a permit it never acquired.
    Permit() { probeSemaphore().acquire(); }
    ~Permit() { probeSemaphore().release(); }
};

// Returns an empty string when the field is absent. The cut to 32 characters comes after decoding,
// so it cannot fall inside a multi-byte UTF-8 sequence.
QString metadataField(const RynMetadata &metadata, int index)
{
    char buffer[1024] = {};
    if (!metadata.GetField(buffer, sizeof buffer, index))
        return QString();
    return QString::fromUtf8(buffer).left(32);
}

QString fourccDescription(uint32_t code)
{
    char buffer[256] = {};
    RynFourcc(code).GetDescription(buffer);
    return QString::fromLatin1(buffer).left(32);
}

// Drop-frame time code is always shown with ";" before the frames.
QString timecodeText(uint32_t frames, const ZAVTimeBase &timeBase, bool dropFrame)
{
    ZAVTimeCode tc(frames);
    std::string text;
    tc.QueryString(text, timeBase, dropFrame);
    QString result = QString::fromStdString(text);
    // A text such as 01:00:00.02 becomes 01:00:00;02. The bin's exchange code recognises
    // drop-frame by the semicolon alone, so a dot left here would be taken as non-drop.
    if (!result.contains(QLatin1Char(';')) && result.contains(QLatin1Char('.')))
        result.replace(QLatin1Char('.'), QLatin1Char(';'));
    return result;
}

// Second source for a format name, used when the code itself has no description. The first
// matching row of the codec table wins; an empty result makes the probe show "none".
QString codecNameFor(uint32_t videoCode)
{
    RynDataCodecFeatures codecs;
    UvoDataSingleton::instance()->queryPack(&codecs);
    int64_t rows = 0;
    codecs.QueryType64(RynDataCodecFeatures::kRows, &rows);
    for (int64_t row = 0; row < rows; ++row) {
        int64_t direction = 0, input = 0;
        codecs.QueryType64N(RynDataCodecFeatures::kDirection, &direction, unsigned(row));
        codecs.QueryType64N(RynDataCodecFeatures::kInputCode, &input, unsigned(row));
        if (direction == 2 && uint32_t(input) == videoCode) {
            RynPath name;
            codecs.QueryTypePathN(RynDataCodecFeatures::kDisplayName, &name, unsigned(row));
            return qStringFromRynPath(name).left(32);
        }
    }
    return QString();
}

// The time code frame `last` of the file carries: its own, from the
// file's time-code track, where that runs on past the frame count (frames
// lost in a capture leave a gap in the codes, not in the file). Otherwise
// the first code plus the frame number, as for a file without such a track.
int64_t lastFrameTimecode(const RynPath &path, int64_t start, int64_t last)
{
    // With a first code of 1000 and last = 99 this is 1099. A code of 1110 read from the frame
    // replaces it, while one of 1050 does not, so the result is never earlier than the plain
    // count.
    const int64_t counted = start + last;
    RynDataFile request;
    RynPath file = path;
    request.SetTypePath(RynDataFile::kPath, &file);
    request.SetType64(RynDataFile::kRead, 1);
    RynClip clip;
    clip.Set(&request);
    // The path, the read request and the preferences are all set before Open, which works with
    // what the clip holds at that moment.
    configureClipFromPreferences(&clip);
    if (clip.Open() != 0)
        return counted;
    RynDataVideoImage image;
    int64_t own = 0;
    // Each step runs only if the one before succeeded, and any failure falls back to the counted
    // value. The result is kept in a flag so the clip is closed either way.
    const bool read = image.SetType64(RynDataVideoImage::kFrameNumber, last) == 0 && clip.Read(&image) == 0 &&
                      image.QueryType64(RynDataVideoImage::kTimeCode, &own) == 0;
    clip.Close();
    return read && own > counted ? own : counted;
}

} // namespace

// The arguments are kept as members because run executes later, on a pool thread, when the
// caller's strings may be gone.
UvoBrowserInfoRunnable::UvoBrowserInfoRunnable(const QString &itemId, const QString &path, bool selectRow)
    : m_itemId(itemId), m_path(path), m_selectRow(selectRow)
{
}

void UvoBrowserInfoRunnable::run()
{
    if (!QCoreApplication::instance() || m_path.isEmpty())
        return;
    const QVariantMap info = probe(m_path);
    // The map is empty only for an empty path or when the application object is gone. A missing or
    // unreadable file still gives a filled map, so its row is updated as well.
    if (info.isEmpty() || !QCoreApplication::instance())
        return;
    emit refreshInfoAtPath(m_itemId, m_path, m_selectRow, info);
}

// Collects values under the column keys and lets later steps overwrite earlier ones. The permit is
// held until the return, so a direct call on the GUI thread waits while the maximum number of
// probes is running.
QVariantMap UvoBrowserInfoRunnable::probe(const QString &path)
{
    QVariantMap info;
    Permit permit;
    // Tested after the permit is acquired, because the application may have gone away while this
    // probe was waiting for it.
    if (!QCoreApplication::instance() || path.isEmpty())
        return info;
    const QFileInfo fileInfo(path);
    const bool exists = fileInfo.exists();

    RynDataVideoImage frame;
    frame.SetType64(RynDataVideoImage::kPixelFormat, kBgra);
    RynDataMedia media;
    RynDataFile file;
    RynDataMediaFeatures features;
    int64_t duration = 0;
    uint64_t clipFlags = 0;
    UvoDataSingleton *data = UvoDataSingleton::instance();
    // A failed read does not end the probe: the values below are still taken from whatever was
    // filled in. The result matters later, for the last frame's time code and the status text.
    const int readResult = data->getFrameFromMediaAtPath(binPath(path), &frame, &duration, &clipFlags,
                                                         9, &media, &file, &features);

    const int64_t start = media.Get64(RynDataMedia::kFirstTimeCode);
    const uint32_t videoCode = uint32_t(media.Get64(RynDataMedia::kVideoCode));
    const uint32_t audioCode = uint32_t(media.Get64(RynDataMedia::kAudioCode));
    const RynMetadata metadata = media.GetMetadata(RynDataMedia::kMetadata);
    const int64_t scan = media.Get64(RynDataMedia::kFieldMode);
    const ZAVAudioBase audio = media.GetAudioBase(RynDataMedia::kAudioFormat);
    // These two flags steer the rest: they decide the genre and which groups of keys are filled,
    // and if both are false the file can only be an edit list or unknown.
    const bool hasVideo = videoCode != 0;
    const bool hasAudio = audio.GetChannels() > 0;

    info.insert(QStringLiteral("meta_author"), metadataField(metadata, 1));
    info.insert(QStringLiteral("meta_copyright"), metadataField(metadata, 2));
    info.insert(QStringLiteral("modified_time"), QString::number(file.Get64(RynDataFile::kModificationTime)));

    // QFileInfo gives the suffix without its dot, so one is added here and, where needed, to the
    // table's entry. The comparison ignores case: "mov" in the table matches CLIP.MOV.
    const QString extension = QLatin1Char('.') + fileInfo.suffix();
    int64_t extensionRows = 0;
    features.QueryType64(RynDataMediaFeatures::kExtCount, &extensionRows);
    for (int64_t row = 0; row < extensionRows; ++row) {
        RynPath ext;
        if (features.QueryTypePathN(RynDataMediaFeatures::kExtension, &ext, unsigned(row)) != 0)
            continue;
        QString text = qStringFromRynPath(ext);
        if (!text.startsWith(QLatin1Char('.')))
            text.prepend(QLatin1Char('.'));
        if (text.compare(extension, Qt::CaseInsensitive) == 0) {
            RynPath description;
            features.QueryTypePathN(RynDataMediaFeatures::kExtDescription, &description, unsigned(row));
            info.insert(QStringLiteral("type"), qStringFromRynPath(description).left(32));
            break;
        }
    }

    const ZAVTimeBase timeBase = media.GetTimeBase(RynDataMedia::kFrameRate);
    float rate = timeBase.GetFramesPerSecond();
    // Only the displayed rate is doubled. The time codes below keep the original time base, so at
    // 50 frames per second the column shows 100.00 while each code counts a pair of frames.
    if (videoCode == kC10h)
        rate *= 2;
    const bool dropFrame = media.GetBool(RynDataMedia::kDropFrame);

    const uint32_t durationFrames = uint32_t(uint64_t(duration) & 0xffffffffu);
    const QString durationText = timecodeText(durationFrames, timeBase, dropFrame);
    // Marks and media limits get the same values throughout, so the probe reports the whole file
    // as marked.
    info.insert(QStringLiteral("mark_duration"), durationText);
    info.insert(QStringLiteral("media_duration"), durationText);
    QString inText;
    // A first code of zero or below is shown as a fixed text from the string table, chosen by the
    // drop-frame flag so that the separator still tells the counting mode.
    if (start > 0)
        inText = timecodeText(uint32_t(uint64_t(start) & 0xffffffffu), timeBase, dropFrame);
    else
        inText = UvoBinStrings::text(dropFrame ? "empty_dropframe" : "empty_nondropframe");
    info.insert(QStringLiteral("mark_in"), inText);
    info.insert(QStringLiteral("media_in"), inText);
    // The out point is the last frame itself, not the one after it: a first code of 90000 and 250
    // frames give 90249. With no frames at all, out equals in.
    if (durationFrames != 0) {
        // Opening the file a second time for its last frame is worthwhile only when a picture was
        // read the first time; otherwise the code is computed.
        int64_t out = hasVideo && readResult == 0 ? lastFrameTimecode(binPath(path), start, duration - 1)
                                                  : start + duration - 1;
        // A negative value must be caught before the cut to 32 bits, which would turn -1 into
        // 4294967295.
        if (out < 0)
            out = 0;
        const QString outText = timecodeText(uint32_t(uint64_t(out) & 0xffffffffu), timeBase, dropFrame);
        info.insert(QStringLiteral("mark_out"), outText);
        info.insert(QStringLiteral("media_out"), outText);
    } else {
        info.insert(QStringLiteral("mark_out"), inText);
        info.insert(QStringLiteral("media_out"), inText);
    }

    int genre = UVO::Unknown;
    bool edlRecognised = false;
    if (hasVideo) {
        genre = UVO::Video;
        info.insert(QStringLiteral("sequence"), (clipFlags & RynClip::kSequence) ? "Yes" : "No");
        info.insert(QStringLiteral("drop_frame"), dropFrame ? "Yes" : "No");
        QString size = QStringLiteral("%1x%2%3")
                           .arg(media.Get64(RynDataMedia::kWidth))
                           .arg(media.Get64(RynDataMedia::kHeight))
                           .arg((scan == 1 || scan == 2) ? QStringLiteral("i") : QStringLiteral("p"));
        // Two decimals, so 30000/1001 is stored as 29.97. The bin later gets its time base back
        // from this text.
        info.insert(QStringLiteral("rate"), QString::number(double(rate), 'f', 2));
        info.insert(QStringLiteral("video_fourcc"), QStringLiteral("'%1'").arg(BinRates::fourccText(videoCode)));
        QString formatName = fourccDescription(videoCode);
        if (formatName == QLatin1String("????")) {
            const QString codec = codecNameFor(videoCode);
            if (!codec.isEmpty())
                formatName = codec;
        }
        // The rectangle's width and height serve as a ratio. Pixels of 40:33 make the size text
        // "720x480i (1.212)", while square pixels at 1:1 add nothing. The test for a positive
        // height also prevents a division by zero.
        const RynRect aspect = frame.GetRect(RynDataVideoImage::kPixelAspect);
        const int numerator = aspect.GetWidth();
        const int denominator = aspect.GetHeight();
        if (numerator != 1 && denominator != 1 && denominator > 0)
            size += QStringLiteral(" (%1)").arg(double(numerator) / double(denominator), 0, 'f', 3);
        info.insert(QStringLiteral("size"), size);
        // Neither the code's description nor the codec table gave a name, so the quoted code
        // inserted above is replaced by an empty text.
        if (formatName == QLatin1String("????")) {
            formatName = QStringLiteral("none");
            info.insert(QStringLiteral("video_fourcc"), QString());
        }
        info.insert(QStringLiteral("video_format_name"), formatName);
        info.insert(QStringLiteral("tracks"), QStringLiteral("1V"));
    }
    // Runs after the video part on purpose: for a file with both it raises the genre to AudioVideo
    // and replaces "1V" with, for example, "1V, 2A".
    if (hasAudio) {
        genre = hasVideo ? UVO::AudioVideo : UVO::Audio;
        info.insert(QStringLiteral("audio_fourcc"), QStringLiteral("'%1'").arg(BinRates::audioFourccText(audioCode)));
        QString audioName = fourccDescription(audioCode);
        if (hasVideo)
            info.insert(QStringLiteral("tracks"), QStringLiteral("1V, %1A").arg(audio.GetChannels()));
        else
            info.insert(QStringLiteral("tracks"), QStringLiteral("%1A").arg(audio.GetChannels()));
        const int sampleRate = audio.GetSampleRate();
        // Only these two rates are named in the text; at 44100 the format name stays without a
        // rate.
        if (sampleRate == 48000)
            audioName += QStringLiteral(", 48kHz");
        else if (sampleRate == 96000)
            audioName += QStringLiteral(", 96kHz");
        if (audioName == QLatin1String("????")) {
            audioName = QStringLiteral("none");
            info.insert(QStringLiteral("audio_fourcc"), QString());
        }
        info.insert(QStringLiteral("audio_format_name"), audioName);
    }
    // Edit lists are recognised by their suffix alone, and their description replaces any type
    // found in the extension table.
    if (!hasVideo && !hasAudio) {
        QString description;
        if (edlDescriptionForSuffix(extension, &description)) {
            info.insert(QStringLiteral("type"), description);
            genre = UVO::Edl;
            edlRecognised = true;
        }
        // With neither picture nor sound there is nothing to time, so the codes inserted earlier
        // are blanked, whether or not the file is an edit list.
        for (const char *key : {"mark_in", "mark_out", "mark_duration", "media_in", "media_out", "media_duration"})
            info.insert(QLatin1String(key), QString());
    }

    // A sound file has no picture to read: that is no read error.
    const bool readError = readResult != 0 && !(hasAudio && !hasVideo);
    // A recognised edit list is "Ok" although the media read failed, since it holds no media to
    // read. A missing file is "No file" whatever the read returned.
    if (exists)
        info.insert(QStringLiteral("status"), edlRecognised ? "Ok" : (readError ? "Read error" : "Ok"));
    else
        info.insert(QStringLiteral("status"), "No file");
    info.insert(QStringLiteral("genre"), exists && genre != UVO::Unknown
                                             ? QString::fromLatin1(UVO::BrowserFileGenreText(UVO::BrowserFileGenre(genre)))
                                             : QString());
    // A double-click in the bin opens the clip only if this text contains "Yes".
    info.insert(QStringLiteral("online"), exists ? "Yes" : "No");

    // Checked again because reading may have taken long. The empty map makes run send nothing.
    if (!QCoreApplication::instance())
        return QVariantMap();
    if (hasVideo) {
        RynDataVideoImage thumb;
        thumb.SetType64(RynDataVideoImage::kPixelFormat, kBgra);
        QImage image;
        // The box is 113 by 64 pixels, as 64 * 1920 / 1080 is cut to a whole number. A failed step
        // only means no new thumbnail; the values are returned all the same. The image is handed
        // to the cache before run sends its signal.
        if (data->scaleFrameToFit(&frame, &thumb, ThumbnailWidth, ThumbnailHeight) == 0 &&
            data->convertVideoImageToQImage(&thumb, &image) == 0)
            data->cacheThumbnail(path, image);
    }
    return info;
}
