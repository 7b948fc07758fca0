// The configuration program's debug output: diagnostics with the prefixes
// the program uses ("## ERROR:  " ...), one line each, through Qt's message
// handler (the debug ring; errors and warnings to standard error as well).
#pragma once

void DpDebugOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
