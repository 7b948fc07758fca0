// Whether a path names a regular file this process can read, checked
// without blocking: opening a named pipe for reading waits for a writer,
// and a device such as /dev/zero never ends, so the clip readers (which
// open on the GUI thread) are handed only regular files.
#pragma once

#include <QString>

// Empty when the path is a readable regular file (symbolic links followed);
// otherwise why not, as a sentence part ("/x is a folder"). *errorNumber,
// when given, receives the errno of a failed open (ENOENT, EACCES, ...) or
// 0 when the path opened but is not a regular file.
QString regularFileProblem(const QString &path, int *errorNumber = nullptr);
