// The supported-file test, the first frame of a folder and the edit-list
// formats the bin recognises.
#include "ingestdesk/bin/BinMediaSupport.h"

#include "ingestdesk/capture/PathConversions.h"
#include "ingestdesk/capture/PreferredToolkits.h"
#include "media/core/RynPath.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataEdlFeatures.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/formats/edl/RynBatch.h"

#include <QDir>

// Decides whether the bin can take a path. A folder counts when it holds an image frame, and the
// caller's file info is then moved to that frame; a file is first opened as a clip and, if that
// finds neither video nor audio, its suffix is looked up among the batch module's edit-list
// formats. The clip and the batch are each opened and closed within a single call, so no handle
// outlives the test.
RynPath binPath(const QString &text)
{
    RynPath path;
    assignRynPathFromQString(text, &path);
    return path;
}

QString firstSequenceFile(const QString &folderPath)
{
    QDir folder(folderPath);
    // The empty text needs its own test because QDir takes it as the current directory.
    if (folderPath.isEmpty() || !folder.exists())
        return QString();
    // The order is by text, not by frame number: "f10.dpx" comes before "f2.dpx", so unpadded
    // numbering can put a later frame first.
    const QStringList names = folder.entryList({QStringLiteral("*.dpx"), QStringLiteral("*.tga"),
                                                QStringLiteral("*.bmp")},
                                               QDir::Files | QDir::NoSymLinks | QDir::Readable, QDir::Name);
    if (names.isEmpty())
        return QString();
    QString path = folderPath;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + names.first();
}

bool edlDescriptionForSuffix(const QString &suffix, QString *description)
{
    QString wanted = suffix;
    // Both the wanted suffix and each format's extension get a leading dot, so "edl" and ".edl"
    // compare equal.
    if (!wanted.startsWith(QLatin1Char('.')))
        wanted.prepend(QLatin1Char('.'));
    RynBatch batch;
    batch.Open();
    RynDataEdlFeatures features;
    batch.Query(&features);
    int64_t rows = 0;
    features.QueryType64(RynDataEdlFeatures::kRows, &rows);
    bool found = false;
    for (int64_t row = 0; row < rows && !found; ++row) {
        RynPath ext;
        // A row whose extension cannot be read is passed over and does not end the search.
        if (features.QueryTypePathN(RynDataEdlFeatures::kExtension, &ext, unsigned(row)) != 0)
            continue;
        QString text = qStringFromRynPath(ext);
        if (!text.startsWith(QLatin1Char('.')))
            text.prepend(QLatin1Char('.'));
        if (text.compare(wanted, Qt::CaseInsensitive) == 0) {
            // The description is optional: a caller that only wants a yes or no passes null. It is
            // left untouched when no format matches.
            if (description) {
                RynPath desc;
                features.QueryTypePathN(RynDataEdlFeatures::kDescription, &desc, unsigned(row));
                *description = qStringFromRynPath(desc);
            }
            found = true;
        }
    }
    batch.Close();
    return found;
}

bool isSupportedMediaFile(QFileInfo &info)
{
    if (!info.exists())
        return false;
    if (info.isDir()) {
        const QString first = firstSequenceFile(info.filePath());
        if (first.isEmpty())
            return false;
        // This changes the caller's object, which from here on names the frame and not the folder.
        // The frame is not opened as a clip.
        info.setFile(first);
        return true;
    }
    {
        RynDataFile file;
        const RynPath path = binPath(info.filePath());
        file.SetTypePath(RynDataFile::kPath, &path);
        file.SetType64(RynDataFile::kRead, 1);
        RynClip clip;
        clip.Set(&file);
        // The preferences are applied between setting the file and opening the clip.
        configureClipFromPreferences(&clip);
        if (clip.Open() == 0) {
            RynDataMedia media;
            clip.Query(&media);
            // One of the two codes is enough. A clip that opens with neither still gets the
            // edit-list test below.
            const bool hasMedia =
                media.Get64(RynDataMedia::kVideoCode) != 0 || media.Get64(RynDataMedia::kAudioCode) != 0;
            clip.Close();
            if (hasMedia)
                return true;
        }
    }
    return edlDescriptionForSuffix(QLatin1Char('.') + info.suffix(), nullptr);
}
