// Which media files a clip of this process is writing right now, and a
// signal on the GUI thread when one of them has been closed complete. The
// bin reads a captured clip only after that (a movie is not readable until
// its writer has finished it), whoever closes the file and on whatever
// thread.
#pragma once

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

class RynPath;

class UvoWrittenFiles : public QObject
{
    Q_OBJECT
public:
    // Created on first use on the calling thread (the GUI thread), which
    // receives fileClosed; it installs itself as the clips' write observer.
    static UvoWrittenFiles *instance();

    // True while a clip holds the file open for writing.
    bool isBeingWritten(const QString &path) const;

signals:
    void fileClosed(QString path);

private:
    UvoWrittenFiles();
    static void observe(const RynPath &path, bool writing);

    mutable QMutex m_mutex;
    QSet<QString> m_writing;
};
