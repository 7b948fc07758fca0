// Shared support of the viewer's tests: one offscreen application object
// whose settings live in a private temporary folder.
#pragma once

#include <QString>

namespace ViewerTest {

// Creates the application on first use; settings are cleared on every call.
void ensureApp();
// A folder for pictures the tests leave behind (ZAV_TEST_OUT or a temp one).
QString outputFolder();

} // namespace ViewerTest
