// The configuration program's debug output: diagnostics go to standard error
// with the prefixes the program uses ("## ERROR:  " ...), one line each.
#pragma once

void DpDebugOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
