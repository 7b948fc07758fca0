// Set-up shared by the registry and clip tests: the toy parsers under the
// built-in names and a plug-in folder holding the test plug-ins, both in
// place before anything builds the process-wide parser registry (which is
// built once per process, whichever test comes first).
#pragma once

#include <string>

// The plug-in folder of this test process (created by the environment).
const std::string& TestPluginFolder();
