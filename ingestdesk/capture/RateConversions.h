// Frame-rate texts, frame rates and time bases; time-code text to a frame
// number; the time-code separator and source rules of the record modes.
#pragma once

#include "base/common/ZAVTimeBase.h"

#include <QString>

#include <cstdint>

// By exact text ("29.97", "25.00"...; anything else counts as 29.97). With
// fractional given, it is set when the text lacks ".00".
ZAVTimeBase timeBaseFromRateText(const QString& rate, bool* fractional = nullptr);
// By rate within 0.0001; anything else gives 30000/1001.
ZAVTimeBase timeBaseFromRate(double framesPerSecond);
// Frame count of a time code (";" marks drop frame) at the given rate.
uint32_t frameFromTimecodeText(const QString& timecode, double framesPerSecond);
// Every ";" (or, without one, every ".") replaced by the separator.
QString replaceFrameSeparator(const QString& timecode, const QString& separator);
// Time-code source for the record modes (0 clip, 1 deck, 3 device).
int resolveTimecodeSource(int source, bool flag);
