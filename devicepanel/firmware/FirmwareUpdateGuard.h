// What holds the world still while a board's flash is programmed: a lock file
// per board (another devicepanel or tool gives up at once), shutdown and
// suspend held off through a logind inhibitor where the system has one, and
// SIGTERM/SIGINT/SIGHUP kept until programming ends and then delivered, so
// the process never dies with a half-written flash.
#pragma once

#include <string>

class FirmwareUpdateGuard
{
public:
    explicit FirmwareUpdateGuard(unsigned boardNumber);
    ~FirmwareUpdateGuard();
    FirmwareUpdateGuard(const FirmwareUpdateGuard&) = delete;
    FirmwareUpdateGuard& operator=(const FirmwareUpdateGuard&) = delete;

    // Takes the per-board lock; false (with `error`) when another holds it.
    bool Lock(std::string& error);
    // From here until EndProgramming the three signals wait.
    void BeginProgramming();
    // Restores the handlers and delivers a signal that came meanwhile.
    void EndProgramming();

    // The lock file of a board (runtime folder, else the temporary folder).
    static std::string LockPath(unsigned boardNumber);
    // The signal that arrived while programming (0 none); for the tests.
    static int PendingSignal();

private:
    void TakeInhibitor();

    unsigned mBoard;
    int mLockFd = -1;
    int mInhibitFd = -1;
    bool mSignalsHeld = false;
};
