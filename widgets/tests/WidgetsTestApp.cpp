// Creates the application object once for the whole test program, before any
// test runs, and removes it after the last one.
#include "WidgetsTestApp.h"

#include "widgets/ZavApplication.h"
#include "widgets/ZavStyle.h"

#include <QFile>
#include <QMutex>

#include <gtest/gtest.h>

namespace {

int g_argc = 1;
char g_name[] = "widgets_tests";
char *g_argv[] = {g_name, nullptr};

class AppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = new ZavApplication(g_argc, g_argv, ZavStyle::Slate);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    ZavApplication *m_app = nullptr;
};

::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

QMutex g_mutex;
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        QMutexLocker lock(&g_mutex);
        g_messages.append(text);
    }
    if (g_previous)
        g_previous(type, context, text);
}

}  // namespace

namespace WidgetsTest {

MessageRecorder::MessageRecorder()
{
    QMutexLocker lock(&g_mutex);
    g_messages.clear();
    g_previous = qInstallMessageHandler(record);
}

MessageRecorder::~MessageRecorder()
{
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
}

QStringList MessageRecorder::messages() const
{
    QMutexLocker lock(&g_mutex);
    return g_messages;
}

bool MessageRecorder::contains(const QString &text) const
{
    for (const QString &m : messages())
        if (m.contains(text))
            return true;
    return false;
}

QByteArray sourceResource(const QString &relativePath)
{
    QFile f(QStringLiteral(ZAV_RESOURCES_DIR "/") + relativePath);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

}  // namespace WidgetsTest

// Qt's offscreen platform plug-in and fontconfig keep a few small objects
// until exit on purpose; they are not leaks of ours.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}
