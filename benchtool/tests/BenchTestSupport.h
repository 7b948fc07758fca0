// Helpers of the benchtool tests: a Qt application object, settings and data
// folders in the test's output folder (set before anything reads them),
// default settings, a fresh temporary folder and running the event loop
// until a condition holds.
#pragma once

#include "base/tests/support/ShellCommand.h"

#include <QString>

#include <functional>
#include <string>

namespace benchtest {

// Makes sure the application object and the environment exist.
void ensureApp();
// Puts every TestConfig value back to its default.
void resetConfig();
// A new empty folder under the tests' output folder (on the build disk).
std::string makeTempDir(const char *stem = "bench");
// Runs the event loop until `done` is true or `timeoutMs` passed; answers `done()`.
bool processUntil(const std::function<bool()> &done, int timeoutMs);

} // namespace benchtest
