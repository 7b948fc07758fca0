// Frame rates and time codes as the bin keeps them: rate texts ("29.97"),
// time-code texts ("01:00:00;00") and the time bases and frame counts they
// stand for. The bin's columns are all texts, so every mark and batch-capture
// value goes through these conversions.
#pragma once

#include "base/common/ZAVTimeBase.h"

#include <QString>
#include <cstdint>

namespace BinRates {

// The time base of an exact rate text: "14.98", "15.00", "23.98", "24.00",
// "25.00", "29.97", "30.00", "47.95", "48.00", "50.00", "59.94", "60.00",
// "100.00", "119.88", "120.00"; any other text gives 29.97.
int32_t frameRateIdFromRateText(const QString &text);
ZAVTimeBase timeBaseFromRateText(const QString &text);
// The time base of a number of frames per second, matched within 0.0001;
// unknown rates give 30000/1001.
ZAVTimeBase timeBaseFromRate(double framesPerSecond);
// The first space-separated word of a rate column as a number (0 when none).
double rateFromColumnText(const QString &text);
// A time-code text read at a rate; drop frame when the text holds ";".
uint32_t framesFromTimecodeText(const QString &text, double framesPerSecond);
uint32_t framesFromTimecodeText(const QString &text, const ZAVTimeBase &timeBase, bool dropFrame);
// Frames written as time code, ";" before the frames for drop frame.
QString timecodeTextFromFrames(uint32_t frames, const ZAVTimeBase &timeBase, bool dropFrame);
// The 32-bit code of the first four characters, the first one most
// significant; 0 for a shorter text; characters above 255 count as 0.
uint32_t fourccFromText(const QString &text);
// The four characters of a code (most significant byte first); codes up to 32
// as decimal numbers.
QString fourccText(uint32_t code);
// An audio code's four characters as the file stores them: the framework
// names little-endian PCM of 24 bits and more by the stored code with its
// bytes reversed ('42ni' for an 'in24' sound flagged little-endian), which
// the bin shows as the file's code.
QString audioFourccText(uint32_t code);

} // namespace BinRates
