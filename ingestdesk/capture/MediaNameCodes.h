// Names and codes the bin and the media probe show: clip genres, the scan
// suffix of a format name and four-character codes from text.
#pragma once

#include <QString>

#include <cstdint>

// 0 "Video", 1 "Audio-Video", 2 "Audio", 3 "EDL", 4 "Still Image", 5 "Unknown".
QString clipGenreName(int genre);
// The genre with exactly this text; 5 (unknown) when none has it.
int clipGenreFromName(const QString& name);
// "i" for the interlaced scan types 1 and 2, "p" for every other.
QString scanModeSuffix(int scanType);
// First four characters, the first most significant; 0 for shorter texts.
uint32_t fourccFromText(const QString& text);
