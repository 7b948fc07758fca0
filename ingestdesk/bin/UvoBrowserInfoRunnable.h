// The media probe of one bin item: opens the file through the media
// framework on a thread of Qt's global pool, reads one frame for the bin's
// thumbnail and reports the item's column values (format, rate, size, time
// codes, tracks, metadata, online state) to the bin's tree view through a
// queued signal. The values travel as a QVariantMap, so no text inside a
// file's metadata can pose as another key.
#pragma once

#include <QObject>
#include <QRunnable>
#include <QString>
#include <QVariantMap>

class UvoBrowserInfoRunnable : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // At most this many probes open files at once; the others wait.
    static constexpr int MaxConcurrentProbes = 4;
    // The bin's thumbnail box: 64 lines high, 16:9 wide.
    static constexpr int ThumbnailHeight = 64;
    static constexpr int ThumbnailWidth = 64 * 1920 / 1080;

    UvoBrowserInfoRunnable(const QString &itemId, const QString &path, bool selectRow);

    void run() override;

    // The information map of the file at path (what run reports), computed
    // on the calling thread; also caches the thumbnail of a video file.
    static QVariantMap probe(const QString &path);

signals:
    void refreshInfoAtPath(QString itemId, QString path, bool selectRow, QVariantMap info);

private:
    QString m_itemId;
    QString m_path;
    bool m_selectRow;
};
