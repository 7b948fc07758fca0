// Creates the application object once for the test program, with its
// settings and data folders inside a temporary folder, and the framework's
// file parsers installed as the program's start-up does.
#include "BinTestApp.h"

#include "ingestdesk/bin/BinDialogs.h"
#include "ingestdesk/engines/UvoEditInfoMeta.h"
#include "media/formats/audio/AudioFileFactories.h"
#include "media/formats/avi/AviFileFactories.h"
#include "media/formats/movie/MovieFileFactories.h"
#include "media/formats/stills/StillFileFactories.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Gives the test program one application object and the helpers that stand in for a user and for
// waiting. A global test environment, registered during static initialisation, points settings and
// data at a temporary home before it creates the application, and takes both down after the last
// test. The recorders install a handler in BinDialogs on construction and install null on
// destruction, not the previous handler, so two of the same kind should not overlap.
int g_argc = 1;
// QApplication keeps references to argc and argv, so they have to outlive it and be writable;
// hence globals and not locals of SetUp().
char g_name[] = "ingestdesk_bin_tests";
char *g_argv[] = {g_name, nullptr};

class AppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Set only when empty, so a platform chosen in the environment wins over offscreen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_home = new QTemporaryDir;
        const QByteArray home = m_home->path().toUtf8();
        // These have to be set before the application and any settings object exist, or paths in
        // the real home could be picked up first.
        qputenv("XDG_CONFIG_HOME", home + "/config");
        qputenv("XDG_DATA_HOME", home + "/data");
        qputenv("XDG_CACHE_HOME", home + "/cache");
        qputenv("ZAV_USER_DATA_DIR", home + "/user");
        qputenv("ZAV_COMMON_DATA_DIR", home + "/common");
        m_app = new QApplication(g_argc, g_argv);
        QCoreApplication::setOrganizationName(QStringLiteral("ZavBinTests"));
        QCoreApplication::setApplicationName(QStringLiteral("ingestdesk_bin_tests"));
        registerUvoEditInfo();
        InstallMovieFileFactories();
        InstallStillFileFactories();
        InstallAudioFileFactories();
        InstallAviFileFactories();
    }
    void TearDown() override
    {
        // Workers may still be posting results to objects of the application, so the pool is
        // drained before the application goes; the folder is removed last.
        QThreadPool::globalInstance()->waitForDone();
        delete m_app;
        m_app = nullptr;
        delete m_home;
    }

private:
    QApplication *m_app = nullptr;
    QTemporaryDir *m_home = nullptr;
};

::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace

namespace BinTest {

TempFolder::TempFolder() : dir(QStringLiteral(ZAV_TEST_OUT "/bin-XXXXXX")) {}

QString TempFolder::path(const QString &name) const
{
    return name.isEmpty() ? dir.path() : dir.path() + QLatin1Char('/') + name;
}

BoxRecorder::BoxRecorder(const QStringList &a) : answers(a)
{
    // The handler captures this, so the recorder has to stay at one address until its destructor
    // uninstalls it.
    BinDialogs::setMessageBoxHandler([this](QMessageBox &box) -> QAbstractButton * {
        Box b;
        b.title = box.windowTitle();
        b.text = box.text();
        b.informative = box.informativeText();
        b.detailed = box.detailedText();
        QAbstractButton *chosen = nullptr;
        // The size before the append is the number of the current box: with answers {Yes, No}, box
        // 0 gets Yes, box 1 No, and box 2 again No.
        const QString answer = answers.isEmpty() ? QString() : answers.value(boxes.size(), answers.last());
        for (QAbstractButton *button : box.buttons()) {
            b.buttons.append(button->text());
            if (!answer.isEmpty() && button->text() == answer)
                chosen = button;
        }
        boxes.append(b);
        // Null when there is no answer or no button has that exact text.
        return chosen;
    });
}

BoxRecorder::~BoxRecorder()
{
    BinDialogs::setMessageBoxHandler(nullptr);
}

FileAnswers::FileAnswers(const QStringList &a) : answer(a)
{
    BinDialogs::setFileDialogHandler(
        [this](BinDialogs::FileKind, const QString &c, const QString &d, const QString &f) {
            ++asked;
            caption = c;
            folder = d;
            filter = f;
            return answer;
        });
}

FileAnswers::~FileAnswers()
{
    BinDialogs::setFileDialogHandler(nullptr);
}

QString run(const QString &command, int *status)
{
    QProcess process;
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    // -1 removes the default 30 second limit, as encoding can take longer.
    process.waitForFinished(-1);
    if (status)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

void waitForProbes()
{
    // Blocks this thread until the pool is idle, so a worker must not wait for this thread. The
    // passes below then also deliver events posted while the first results are handled.
    QThreadPool::globalInstance()->waitForDone();
    // The results arrive as queued calls on this thread.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void clearSettings()
{
    QSettings().clear();
}

} // namespace BinTest

// Qt's offscreen platform plug-in and fontconfig keep a few small objects
// until exit on purpose; they are not leaks of ours.
extern "C" const char *__lsan_default_suppressions()
{
    // LeakSanitizer looks this hook up by its C name and expects one pattern per line.
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}
