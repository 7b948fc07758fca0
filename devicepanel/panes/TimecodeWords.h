// Time-code helpers of the timecode pane: reading the input time code's three
// register words (status, low, high) as the driver presents them, their
// texts, the offset field's parsing and the frame count of a time.
#pragma once

#include <cstdint>
#include <string>

class DeviceSettings;

struct TimecodeWords
{
    uint32_t status = 0;
    uint32_t low = 0;
    uint32_t high = 0;
};

// The selected RP188 source's words (the LTC port for source 254); false
// without an open device or when a register cannot be read.
bool ReadInputRp188Words(const DeviceSettings& settings, TimecodeWords& out);

// Valid when status bit 17 is set.
inline bool IsTimecodeValid(const TimecodeWords& w) { return (w.status & (1u << 17)) != 0; }
// Comes from the LTC port when the status word's top byte is 0xFE.
inline bool IsFromLtcPort(const TimecodeWords& w) { return (w.status >> 24) == 0xFE; }

// "hh:mm:ss:ff" from the BCD digits, ";" before the frames with drop frame.
std::string TimecodeWordsText(const TimecodeWords& w);
// User-bit digit 1-8 (digit 8 = high bits 28-31 ... digit 1 = low bits 4-7).
int UserBitsDigit(const TimecodeWords& w, int digit);
// "87 65 43 21" in upper-case hexadecimal.
std::string UserBitsText(const TimecodeWords& w);

// Replaces each ".", ":" and ";" by " 0" (the text grows) so that empty
// fields read as 0.
std::string SpreadOffsetText(const std::string& text);
// Reads up to four numbers, the last being frames; missing leading fields
// are 0. Numbers are clamped to 0..99,999,999. False when there is none.
bool ParseOffsetText(const std::string& text, uint32_t& hours, uint32_t& minutes, uint32_t& seconds,
                     uint32_t& frames);
// Frames since 00:00:00:00 of a normalised time in a time-code format
// (drop-frame counting for formats 4 and 8).
uint32_t TimecodeFrameCount(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames, int format);
