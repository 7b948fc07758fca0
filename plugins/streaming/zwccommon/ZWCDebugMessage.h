// The one function through which both streaming-host plug-ins write their
// diagnostics: a printf-formatted message into the shared debug ring, group
// 4242, severity 7.
#pragma once

void WriteDebugMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
