// The ingestdesk program itself: started on the offscreen platform over a
// simulated board of this test alone, it builds its window and keeps
// running without a sanitizer report or the deck thread's waiting lines,
// with and without a board.
#include "ShellTestApp.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <dirent.h>
#include <string>
#include <sys/mman.h>
#include <sys/types.h>

#include "base/tests/support/ProcessTag.h"

namespace {

struct StartCase {
    const char *name;
    const char *boards;
};

} // namespace

TEST(ShellStartup, ProgramStartsAndRunsUntilStopped)
{
    const QString program = QStringLiteral(ZAV_BINARY_DIR "/ingestdesk/shell/ingestdesk");
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "the program is not built";
    const StartCase cases[] = {{"one board", "Tolvan4 serial=ZT4-0009"}, {"no board", "none"}};
    for (const StartCase &c : cases) {
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString tag = QStringLiteral("%1.%2").arg(QString::fromStdString(zavtest::ProcessTag())).arg(c.boards[0] == 'n' ? 1 : 0);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("ZAV_USER_DATA_DIR"), home.path() + QStringLiteral("/user"));
        env.insert(QStringLiteral("ZAV_COMMON_DATA_DIR"), home.path() + QStringLiteral("/common"));
        env.insert(QStringLiteral("ZAV_SIMBOARD_PREFIX"), QStringLiteral("zavshellrun.%1.").arg(tag));
        env.insert(QStringLiteral("ZAV_SHM_PREFIX"), QStringLiteral("zavshellrun%1").arg(tag));
        env.insert(QStringLiteral("ZAV_SIMBOARD_CONFIG"), QString::fromLatin1(c.boards));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, QStringList());
        ASSERT_TRUE(process.waitForStarted(30000)) << c.name;
        // Still running after a few seconds: it got through start-up.
        EXPECT_FALSE(process.waitForFinished(4000)) << c.name << ": " << process.readAll().toStdString();
        ::kill(pid_t(process.processId()), SIGTERM);
        ASSERT_TRUE(process.waitForFinished(30000)) << c.name;
        const QByteArray output = process.readAll();
        EXPECT_FALSE(output.contains("AddressSanitizer")) << output.toStdString();
        EXPECT_FALSE(output.contains("runtime error")) << output.toStdString();
        // No line of the deck-control library's waiting thread (a deck
        // channel without a deck waits every 75 ms).
        EXPECT_FALSE(output.contains("extthwait")) << c.name;
        // Its own boards and named objects go with it.
        QProcess cleanup;
        cleanup.setProcessEnvironment(env);
        cleanup.start(QStringLiteral(ZAV_BINARY_DIR "/simboard/simboardctl"), {QStringLiteral("remove"),
                                                                               QStringLiteral("all")});
        cleanup.waitForFinished(30000);
        const std::string prefix = QStringLiteral("zavshellrun%1.").arg(tag).toStdString();
        if (DIR *d = opendir("/dev/shm")) {
            while (dirent *e = readdir(d)) {
                const std::string name = e->d_name;
                if (name.compare(0, prefix.size(), prefix) == 0)
                    shm_unlink(("/" + name).c_str());
            }
            closedir(d);
        }
    }
}
