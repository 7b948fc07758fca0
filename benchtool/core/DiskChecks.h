// The checks of the disk folder made before a disk test, and the list of
// volumes a disk test may target (RAM and pseudo file systems marked, since a
// figure measured there is the memory's, not a disk's).
#pragma once

#include <QString>
#include <QVector>

// The folder exists (or was created) and a file can be written in it. The
// probe file has a name of its own, so nothing already there is touched.
bool validateDiskPath(const QString &path);

// The folder's volume has room for a test file of `needBytes` plus 10 MiB.
bool checkDiskSpace(const QString &path, quint64 needBytes);

struct DiskTarget {
    QString rootPath;
    QString fileSystemType;
    QString displayName;
    bool memoryBacked; // tmpfs, ramfs and the like: no disk behind it
};

// Mounted, ready, writable volumes; pseudo file systems (proc, sysfs, cgroup,
// ...) are left out, RAM-backed ones are kept but marked.
QVector<DiskTarget> diskTargets();

// True for file systems that keep their data in memory.
bool isMemoryFileSystem(const QByteArray &type);

// Whether this user may make files in the folder.
bool folderWritable(const QString &path);

// The folder a disk test uses when none is stored, or the stored one can no
// longer be written: the user's home folder, else the first disk volume
// the user can write, else the temporary folder; never the root of the file
// system (where a user's test fails or litters the system).
QString defaultDiskFolder();
