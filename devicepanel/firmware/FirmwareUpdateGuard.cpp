// Lock file, logind inhibitor and deferred termination signals around the
// programming of a board's flash.
#include "devicepanel/firmware/FirmwareUpdateGuard.h"

#include <QCoreApplication>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusInterface>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusUnixFileDescriptor>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Keeps a board's flash update from being disturbed, using a file lock, a logind inhibitor and
// held signals. The lock lasts from Lock until the destructor, while the inhibitor and the signal
// handlers cover just the span from BeginProgramming to EndProgramming. The handler only records a
// signal in gPendingSignal, and EndProgramming raises it again once the former handlers are back.
// The pending signal and the saved handlers are process-wide, so the programming spans of two
// guards must not overlap.
const int kHeldSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile std::sig_atomic_t gPendingSignal = 0;
struct sigaction gPrevious[3];

extern "C" void HoldSignal(int sig)
{
    // The first signal wins: SIGINT followed by SIGTERM is delivered later as SIGINT alone.
    if (gPendingSignal == 0)
        gPendingSignal = sig;
}

} // namespace

FirmwareUpdateGuard::FirmwareUpdateGuard(unsigned boardNumber) : mBoard(boardNumber) {}

FirmwareUpdateGuard::~FirmwareUpdateGuard()
{
    EndProgramming();
    if (mInhibitFd >= 0)
        ::close(mInhibitFd);
    if (mLockFd >= 0)
        ::close(mLockFd); // closing drops the flock
}

// With XDG_RUNTIME_DIR=/run/user/1000, prefix a/b. and board 2 the result is
// /run/user/1000/a_b.flash-2.lock. A runtime folder that is unset or not absolute is replaced by
// /tmp, and slashes in the prefix become underscores so that it cannot name a subfolder.
std::string FirmwareUpdateGuard::LockPath(unsigned boardNumber)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && runtime[0] == '/' ? runtime : "/tmp";
    const char* prefix = std::getenv("ZAV_SIMBOARD_PREFIX");
    // Simulated boards of one prefix are their own set of boards.
    std::string tag = prefix && *prefix ? std::string(prefix) : std::string("zav.");
    for (char& c : tag)
        if (c == '/')
            c = '_';
    return folder + "/" + tag + "flash-" + std::to_string(boardNumber) + ".lock";
}

int FirmwareUpdateGuard::PendingSignal()
{
    return int(gPendingSignal);
}

bool FirmwareUpdateGuard::Lock(std::string& error)
{
    const std::string path = LockPath(mBoard);
    // A link planted under the lock name is not followed.
    mLockFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (mLockFd < 0) {
        error = "cannot open the lock file " + path;
        return false;
    }
    // The lock belongs to the open descriptor, not to the file's existence, so a lock file left
    // over from an earlier run blocks nobody.
    if (::flock(mLockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(mLockFd);
        mLockFd = -1;
        error = "another program is updating the firmware of this device";
        return false;
    }
    return true;
}

void FirmwareUpdateGuard::TakeInhibitor()
{
    // logind is optional: without a system bus the update goes on, logged.
    if (!QCoreApplication::instance()) {
        std::fprintf(stderr, "## NOTE:  FirmwareUpdateGuard:  no application object, shutdown not inhibited\n");
        return;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "## NOTE:  FirmwareUpdateGuard:  no system bus, shutdown not inhibited\n");
        return;
    }
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), bus);
    QDBusReply<QDBusUnixFileDescriptor> reply =
        manager.call(QStringLiteral("Inhibit"), QStringLiteral("shutdown:sleep"), QStringLiteral("devicepanel"),
                     QStringLiteral("Firmware update in progress"), QStringLiteral("block"));
    if (!reply.isValid()) {
        std::fprintf(stderr, "## NOTE:  FirmwareUpdateGuard:  no logind inhibitor (%s)\n",
                     reply.error().message().toLocal8Bit().constData());
        return;
    }
    // The reply closes its own descriptor when it goes out of scope, and logind ends the inhibitor
    // once the last copy is closed, hence the duplicate.
    mInhibitFd = ::dup(reply.value().fileDescriptor());
}

void FirmwareUpdateGuard::BeginProgramming()
{
    if (mSignalsHeld)
        return;
    TakeInhibitor();
    // Cleared before the handlers go in; clearing afterwards could wipe out a signal that had just
    // been caught.
    gPendingSignal = 0;
    struct sigaction hold = {};
    hold.sa_handler = HoldSignal;
    sigemptyset(&hold.sa_mask);
    for (int i = 0; i < 3; ++i)
        ::sigaction(kHeldSignals[i], &hold, &gPrevious[i]);
    mSignalsHeld = true;
}

void FirmwareUpdateGuard::EndProgramming()
{
    if (mSignalsHeld) {
        // The former handlers must be back before raise, or HoldSignal would catch the signal
        // again.
        for (int i = 0; i < 3; ++i)
            ::sigaction(kHeldSignals[i], &gPrevious[i], nullptr);
        mSignalsHeld = false;
        const int sig = int(gPendingSignal);
        if (sig != 0) {
            std::fprintf(stderr, "## NOTE:  FirmwareUpdateGuard:  delivering signal %d held during programming\n", sig);
            ::raise(sig);
        }
    }
    if (mInhibitFd >= 0) {
        ::close(mInhibitFd);
        mInhibitFd = -1;
    }
}
