// The requested tester action and the test outcome shared by the coordinator
// and the two testers; registered as Qt meta types so they cross threads in
// queued signals.
#pragma once

#include <QMetaType>

enum eTestState {
    tsIdle = 0,
    tsAll = 1,
    tsDiskRead = 2,
    tsDiskWrite = 3,
    tsDevRead = 4,
    tsDevWrite = 5,
    tsStop = 6,
    tsTerminate = 7
};

enum eTestStatus { stOk = 0, stFailed = 1, stTerminated = 2 };

Q_DECLARE_METATYPE(eTestState)
Q_DECLARE_METATYPE(eTestStatus)

// Registers "eTestState" and "eTestStatus" (idempotent).
void registerBenchMetaTypes();
