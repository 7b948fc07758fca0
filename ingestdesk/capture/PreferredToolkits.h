// The preferences that name a codec toolkit per file-format module and a
// codec per fourcc, and the routine that hands them to a clip before it
// writes.
#pragma once

#include <QString>

#include <cstdint>

class RynBase;

// "prefs/preferred_toolkit_for_" followed by the module name.
QString preferredToolkitKey(const QString& moduleName);
// "prefs/preferred_codec_for_" followed by the fourcc's text.
QString preferredCodecKey(uint32_t fourcc);
// The stored toolkit for a module, "" when none.
QString preferredToolkitFor(const QString& moduleName);

// Sets the caption preference and the preferred toolkit rows on the clip's
// record (one process-wide lock: clips may be configured from any thread).
void configureClipFromPreferences(RynBase* clipNode);
// The same, as the entry other modules call through.
void forwardConfigureClipFromPreferences(RynBase* clipNode);
