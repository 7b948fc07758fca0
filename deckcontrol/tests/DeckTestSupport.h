// Shared helpers of the deck-control tests: every test process gets its own
// data folders (set before main runs, so the process-wide settings store
// opens there) and a few file helpers.
#pragma once

#include <string>

namespace decktest {

// The per-process root folder of the tests (common/, user/ and scratch).
const std::string& root();
std::string commonFolder(); // ".../common/Morvane/" is the library's data folder
std::string dataFolder();
std::string scratch(const std::string& name);
// The log file of the test process.
std::string logFile();
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
bool exists(const std::string& path);
// Runs a shell command; answers its exit status.
int run(const std::string& command);

} // namespace decktest
