// The regular-file check in front of the clip readers: what it takes, what
// it refuses and why, and that a named pipe with no writer is answered at
// once instead of holding the caller.
#include "ingestdesk/capture/RegularFileCheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

// Paths of different kinds are built in a temporary folder and run through one loop; a refusal is
// matched on a fragment of its text together with the error number. The folder, the pipe and the
// device expect 0, because they are turned down for what they are and not for a failed system
// call.
TEST(RegularFileCheck, TakesReadableRegularFilesOnly)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clip.mov")), link = dir.filePath(QStringLiteral("link.mov")),
                  fifo = dir.filePath(QStringLiteral("pipe.mov")), dangling = dir.filePath(QStringLiteral("gone.mov"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    ASSERT_EQ(symlink(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
    // symlink() does not look at its target, so this succeeds and leaves a link that leads
    // nowhere; it has to be answered like a missing file.
    ASSERT_EQ(symlink("/nowhere/x", QFile::encodeName(dangling).constData()), 0);
    // Opening a pipe for reading in the ordinary blocking way waits for a writer, and none comes
    // here.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        const char *reason;  // empty: taken
        int errorNumber;
    } cases[] = {
        {file, "", 0},
        {link, "", 0},
        {dir.filePath(QStringLiteral("missing.mov")), "does not exist", ENOENT},
        {dangling, "does not exist", ENOENT},
        {file + QStringLiteral("/x"), "cannot be opened", ENOTDIR},
        {dir.path(), "is a folder", 0},
        {fifo, "is a named pipe", 0},
        {QStringLiteral("/dev/zero"), "is a device", 0},
        {QString(), "empty", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Starts at a value no case expects, so a number left unwritten fails even where 0 is due.
        int errorNumber = -1;
        QElapsedTimer t;
        t.start();
        const QString why = regularFileProblem(c.path, &errorNumber);
        EXPECT_LT(t.elapsed(), 2000);
        if (!*c.reason) {
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        } else {
            EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
        }
        EXPECT_EQ(errorNumber, c.errorNumber);
    }
}
