// Shared support of the bin's tests: the application object (offscreen, with
// settings in a private folder), temporary folders, message-box and file
// dialog answers, ffmpeg fixtures and waiting for media probes.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

// Readable QStrings in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class UvoBrowser;

namespace BinTest {

// A temporary folder removed with the object.
struct TempFolder {
    TempFolder();
    QString path(const QString &name = QString()) const;
    QTemporaryDir dir;
};

// Records every message box and answers box n with the button whose text is
// answers[n] (the last answer for later boxes; none: the box is closed
// without a choice). Restores real boxes when it goes.
struct BoxRecorder {
    explicit BoxRecorder(const QStringList &answers = {});
    ~BoxRecorder();
    struct Box {
        QString title, text, informative, detailed;
        QStringList buttons;
    };
    QList<Box> boxes;
    QStringList answers;
};

// Answers file dialogs with fixed paths (empty: Cancel) and counts them.
struct FileAnswers {
    explicit FileAnswers(const QStringList &answer);
    ~FileAnswers();
    QStringList answer;
    int asked = 0;
    // What the last dialog was given.
    QString caption, folder, filter;
};

// Runs a shell command; its standard output, and the exit status in *status.
QString run(const QString &command, int *status = nullptr);
// Waits (processing events) until every probe of the global pool finished and
// its result was delivered.
void waitForProbes();
// Clears the bin's settings between tests.
void clearSettings();

} // namespace BinTest
