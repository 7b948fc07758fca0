// Runs a shell command for a test and hands back what it wrote: the one
// place test programs call their outside oracles (ffprobe, ffmpeg, python3,
// nm, our own tools) through, instead of a popen loop in every folder.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace zavtest {

// The command's whole standard output (add "2>&1" to the command for its
// errors too). `exitCode`, when given, receives the command's exit code, or
// -1 when it could not be started or did not exit normally.
inline std::string RunShell(const std::string& command, int* exitCode = nullptr)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        if (exitCode)
            *exitCode = -1;
        return out;
    }
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    const int status = ::pclose(pipe);
    if (exitCode)
        *exitCode = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return out;
}

}  // namespace zavtest
