// Non-blocking regular-file check (see the header).
#include "ingestdesk/capture/RegularFileCheck.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString failed(const QString &path, const char *what, int e, int *errorNumber)
{
    if (errorNumber)
        *errorNumber = e;
    if (e == ENOENT)
        return QStringLiteral("%1 does not exist").arg(path);
    return QStringLiteral("%1 %2: %3").arg(path, QLatin1String(what), QString::fromLocal8Bit(std::strerror(e)));
}

QString notRegular(const QString &path, mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("%1 is a folder, not a file").arg(path);
    if (S_ISFIFO(mode))
        return QStringLiteral("%1 is a named pipe, not a regular file").arg(path);
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("%1 is a device, not a regular file").arg(path);
    return QStringLiteral("%1 is not a regular file").arg(path);
}

} // namespace

QString regularFileProblem(const QString &path, int *errorNumber)
{
    if (errorNumber)
        *errorNumber = 0;
    if (path.isEmpty())
        return QStringLiteral("the path is empty");
    const QByteArray name = QFile::encodeName(path);
    // The type first, from the path: opening a device can act on it (a tape
    // drive rewinds).
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return failed(path, "cannot be opened", errno, errorNumber);
    if (!S_ISREG(st.st_mode))
        return notRegular(path, st.st_mode);
    // Then from the open file itself, in case the path changed in between;
    // O_NONBLOCK: a FIFO put there opens at once instead of waiting for a
    // writer. Opening also proves the file can be read.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failed(path, "cannot be opened", errno, errorNumber);
    const bool statOk = ::fstat(fd, &st) == 0;
    const int e = errno;
    ::close(fd);
    if (!statOk)
        return failed(path, "cannot be examined", e, errorNumber);
    return S_ISREG(st.st_mode) ? QString() : notRegular(path, st.st_mode);
}
