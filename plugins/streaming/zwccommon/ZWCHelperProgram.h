// The outside multi-channel configuration program of the capture plug-in:
// its command line stored as the value "multiChannelConfigPath" of the
// "Software\ZAV" key (on Linux a key file "$XDG_CONFIG_HOME/Zav/ZAV", lines
// "name=value"), split into an argument array and started without a shell.
#pragma once

#include <string>
#include <vector>

// The value of `name` in the key file; false when the file or value is missing.
bool ReadZavKeyValue(const std::string& name, std::string& value);
// Splits a command line at blanks; double quotes group blanks into one
// argument. No other character has a meaning: nothing is expanded.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// Starts the program with posix_spawn (searching PATH only for a bare name);
// false when the line is empty or the start failed. The child is not waited for (the host's
// own child handling reaps it); the host's signal handling is left alone.
bool StartHelperProgram(const std::string& commandLine);
