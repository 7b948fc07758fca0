// Where the programs' Qt messages go: debug and info lines into the shared
// debug ring under the program's log group (recorded when that group is
// switched on, as every other diagnostic of the system), so normal use
// prints nothing; warnings and errors also keep going to standard error, and
// so do records a user reads there (messages of the category "zav.record",
// such as the scripting server's line for each remote command).
#pragma once

#include <QLoggingCategory>

#include <cstdint>

Q_DECLARE_LOGGING_CATEGORY(zavRecord)

namespace ZavMessageLog {

// Log groups of the three programs' messages in the debug ring.
constexpr int32_t kIngestdeskGroup = 10;
constexpr int32_t kDevicepanelGroup = 11;
constexpr int32_t kBenchtoolGroup = 12;

// Opens the debug ring and installs the message handler (once per process;
// a second call only changes the group).
void install(int32_t group);
// The handler's choice for a message of that type and category: true when
// it also goes to standard error.
bool goesToStandardError(int type, const char *category = nullptr);

} // namespace ZavMessageLog
