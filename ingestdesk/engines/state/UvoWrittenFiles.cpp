#include "ingestdesk/engines/state/UvoWrittenFiles.h"

#include "media/core/RynPath.h"
#include "media/core/clip/RynClip.h"

#include <QDir>
#include <QMetaObject>

namespace {

QString key(const QString &path)
{
    return QDir::cleanPath(path);
}

} // namespace

UvoWrittenFiles *UvoWrittenFiles::instance()
{
    static UvoWrittenFiles *files = new UvoWrittenFiles;
    return files;
}

UvoWrittenFiles::UvoWrittenFiles()
{
    RynClip::SetWriteObserver(&UvoWrittenFiles::observe);
}

bool UvoWrittenFiles::isBeingWritten(const QString &path) const
{
    QMutexLocker hold(&m_mutex);
    return m_writing.contains(key(path));
}

void UvoWrittenFiles::observe(const RynPath &path, bool writing)
{
    UvoWrittenFiles *files = instance();
    const QString name = key(QString::fromStdString(path.GetUtf8()));
    {
        QMutexLocker hold(&files->m_mutex);
        if (writing)
            files->m_writing.insert(name);
        else
            files->m_writing.remove(name);
    }
    // Always queued: a closing on the GUI thread is still announced after
    // the caller has finished (a stop adds the clip to the bin first).
    if (!writing)
        QMetaObject::invokeMethod(files, [files, name] { emit files->fileClosed(name); }, Qt::QueuedConnection);
}
