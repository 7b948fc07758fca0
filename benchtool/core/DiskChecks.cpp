// validateDiskPath, checkDiskSpace and the disk-target list.
#include "benchtool/core/DiskChecks.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// Proves the folder usable by creating and writing a small file in it. A missing folder is created
// along the way and stays afterwards.
bool validateDiskPath(const QString &path)
{
    qDebug() << "validateDiskPath=" << path;
    QDir dir(path);
    if (!dir.exists()) {
        // A failure here is only logged; creating the probe then fails too and gives the false
        // result.
        if (QDir().mkpath(path))
            qDebug() << "Created path:" << path;
        else
            qDebug() << "Could not create path:" << path;
    }
    // A probe of our own (O_EXCL, unique name): an existing file is never
    // truncated or deleted.
    QByteArray name = QFile::encodeName(path + QStringLiteral("/zavtest-XXXXXX.dat"));
    // The 4 is the length of ".dat", which follows the six X's. mkstemps() replaces the X's in
    // place, so `name` then holds the real path for the log and for unlink().
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0) {
        qDebug() << "Could not create file:" << QFile::decodeName(name);
        return false;
    }
    bool ok = true;
    // A short write counts as a failure as well; the probe is closed and removed either way.
    if (write(fd, "abcd1234", 8) != 8) {
        qDebug() << "Write error;" << QFile::decodeName(name);
        ok = false;
    }
    close(fd);
    unlink(name.constData());
    return ok;
}

bool checkDiskSpace(const QString &path, quint64 needBytes)
{
    const QStorageInfo info(path);
    // Keeps 10 MiB free beyond the test's need: 1,073,741,824 bytes require 1,084,227,584
    // available. A volume that cannot be queried passes.
    if (info.isValid() && info.isReady() && quint64(info.bytesAvailable()) < needBytes + 10485760ull) {
        qDebug() << "Not enough room for test on:" << path;
        return false;
    }
    return true;
}

bool isMemoryFileSystem(const QByteArray &type)
{
    return type == "tmpfs" || type == "ramfs" || type == "devtmpfs" || type == "hugetlbfs";
}

namespace {

bool isPseudoFileSystem(const QByteArray &type)
{
    static const char *const pseudo[] = {"proc", "sysfs", "cgroup", "cgroup2", "devpts", "securityfs", "debugfs",
                                         "tracefs", "pstore", "bpf", "configfs", "fusectl", "mqueue", "binfmt_misc",
                                         "autofs", "efivarfs", "nsfs", "rpc_pipefs", "selinuxfs", "squashfs"};
    for (const char *p : pseudo) {
        // Types are compared whole, so variants such as "cgroup2" need their own entry.
        if (type == p)
            return true;
    }
    return false;
}

} // namespace

bool folderWritable(const QString &path)
{
    // Creating a file in a directory takes both write and search permission, hence W_OK together
    // with X_OK.
    return !path.isEmpty() && QFileInfo(path).isDir() &&
           access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

// Tries the home folder, then the first writable mounted volume that is neither the root nor held
// in memory. The temporary folder is the last resort and is returned without a check.
QString defaultDiskFolder()
{
    const QString root = QDir::rootPath();
    const QString home = QDir::homePath();
    if (home != root && folderWritable(home))
        return home;
    for (const DiskTarget &t : diskTargets())
        if (!t.memoryBacked && t.rootPath != root && folderWritable(t.rootPath))
            return t.rootPath;
    return QDir::tempPath();
}

QVector<DiskTarget> diskTargets()
{
    QVector<DiskTarget> targets;
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady() || v.isReadOnly() || isPseudoFileSystem(v.fileSystemType()))
            continue;
        // Memory-backed volumes stay in the list, but are flagged and labelled so that
        // defaultDiskFolder() can pass over them.
        const bool memory = isMemoryFileSystem(v.fileSystemType());
        QString name = v.displayName();
        if (memory)
            name += QStringLiteral(" (RAM, no disk)");
        targets.append({v.rootPath(), QString::fromLatin1(v.fileSystemType()), name, memory});
    }
    return targets;
}
