// Input time-code words and the offset text of the timecode pane.
#include "devicepanel/panes/TimecodeWords.h"

#include <cctype>
#include <cstdio>

#include "devicepanel/settings/DeviceSettings.h"
#include "sdk/include/VRDRegisterNames.h"

namespace
{
// Reads the input time code from the card as three register words, turns those words into text,
// and turns a typed offset into numbers and a frame count. ReadInputRp188Words repeats ReadOnce
// until the words are stable, and its result feeds the text functions, which pick out bits without
// testing whether the time code is valid. On the offset side, ParseOffsetText spreads the text
// first, and its four fields have the order TimecodeFrameCount takes. No state is kept between
// calls.
bool ReadWord(CVRDVidProc& card, uint32_t reg, uint32_t& value) { return card.ReadRegister(reg, value); }

bool UsesSecondInputRegisters(uint32_t id)
{
    switch (id) {
    case DEVICE_ID_TOLVAN4UFC:
    case DEVICE_ID_TOLVAN4:
    case DEVICE_ID_ONDRA4K:
    case DEVICE_ID_ONDRA4KUFC:
    case DEVICE_ID_VELMAR24:
    case DEVICE_ID_TOLVAN3GQUAD:
    case DEVICE_ID_ONDRAXT:
    case DEVICE_ID_TOLVAN3G:
    case DEVICE_ID_RVI:
    case DEVICE_ID_VELMAR22: return true;
    default: return false;
    }
}

// Needs an open device, which ReadInputRp188Words checks first. On false, w may be partly filled.
bool ReadOnce(const DeviceSettings& settings, TimecodeWords& w)
{
    CVRDVidProc& card = *settings.Card();
    uint32_t source = 0;
    if (!card.ReadRegister(kVRegRP188InputSource, source))
        return false;
    if (source == 254) {
        uint32_t present = 0;
        if (!card.ReadRegister(RegStatus, present, 1u << 17, 17))
            return false;
        // This status is built here, not read: the top byte 0xFE satisfies IsFromLtcPort, and
        // 0x00020000 is bit 17, which IsTimecodeValid tests.
        w.status = present ? 0xFE020000u : 0xFE000000u;
        return ReadWord(card, 112, w.low) && ReadWord(card, 113, w.high);
    }
    uint32_t first = 29;
    uint32_t input = 0;
    // A listed device with input 1 reads registers 64, 65 and 66; otherwise 29, 30 and 31 are
    // used. A failed read of the input selection also falls back to 29 instead of failing the
    // call.
    if (UsesSecondInputRegisters(settings.DeviceId()) && card.ReadRegister(kVRegVideoInput, input) && input == 1)
        first = 64;
    return ReadWord(card, first, w.status) && ReadWord(card, first + 1, w.low) && ReadWord(card, first + 2, w.high);
}

// Format 4 falls under the default 30 and format 8 shares 60 with format 7; TimecodeFrameCount
// subtracts their dropped numbers afterwards.
uint32_t FramesPerSecond(int format)
{
    switch (format) {
    case 1: return 24;
    case 2: return 25;
    case 5: return 48;
    case 6: return 50;
    case 7:
    case 8: return 60;
    default: return 30;
    }
}
} // namespace

bool ReadInputRp188Words(const DeviceSettings& settings, TimecodeWords& out)
{
    if (!settings.IsDeviceOpen())
        return false;
    // The words change while the device writes them: read until two reads
    // agree (a bounded number of times).
    TimecodeWords previous;
    if (!ReadOnce(settings, previous))
        return false;
    // Makes at most nine reads in total. If no two successive reads agree, the latest one is still
    // returned as a success.
    for (int attempt = 0; attempt < 8; ++attempt) {
        TimecodeWords current;
        if (!ReadOnce(settings, current))
            return false;
        if (current.status == previous.status && current.low == previous.low && current.high == previous.high)
            break;
        previous = current;
    }
    out = previous;
    return true;
}

std::string TimecodeWordsText(const TimecodeWords& w)
{
    // The masks keep flag and user bits out of the digits. For example, low 0x02050504 gives 25
    // seconds and frame 14, and its bit 10 selects the ";" separator.
    const unsigned frames = (w.low & 0xF) + 10 * ((w.low >> 8) & 0x3);
    const unsigned seconds = ((w.low >> 16) & 0xF) + 10 * ((w.low >> 24) & 0x7);
    const unsigned minutes = (w.high & 0xF) + 10 * ((w.high >> 8) & 0x7);
    const unsigned hours = ((w.high >> 16) & 0xF) + 10 * ((w.high >> 24) & 0x3);
    const bool drop = (w.low & (1u << 10)) != 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u%c%02u", hours, minutes, seconds, drop ? ';' : ':', frames);
    return text;
}

int UserBitsDigit(const TimecodeWords& w, int digit)
{
    // User-bit digits sit in the nibbles between the time digits. Digit 6 has index 5 % 4 = 1, so
    // it is bits 12-15 of the high word.
    static const int kShift[4] = {4, 12, 20, 28};
    if (digit < 1 || digit > 8)
        return 0;
    const uint32_t word = digit > 4 ? w.high : w.low;
    return int((word >> kShift[(digit - 1) % 4]) & 0xF);
}

std::string UserBitsText(const TimecodeWords& w)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X%X %X%X %X%X %X%X", UserBitsDigit(w, 8), UserBitsDigit(w, 7),
                  UserBitsDigit(w, 6), UserBitsDigit(w, 5), UserBitsDigit(w, 4), UserBitsDigit(w, 3),
                  UserBitsDigit(w, 2), UserBitsDigit(w, 1));
    return text;
}

// "1::3" becomes "1 0 03", which reads as 1, 0 and 3, so the empty middle field keeps its place.
std::string SpreadOffsetText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (c == '.' || c == ':' || c == ';')
            out += " 0";
        else
            out += c;
    }
    return out;
}

bool ParseOffsetText(const std::string& text, uint32_t& hours, uint32_t& minutes, uint32_t& seconds,
                     uint32_t& frames)
{
    const std::string spread = SpreadOffsetText(text);
    uint32_t numbers[4] = {0, 0, 0, 0};
    int count = 0;
    size_t i = 0;
    while (count < 4) {
        while (i < spread.size() && std::isspace(static_cast<unsigned char>(spread[i])))
            ++i;
        // Parsing ends at the first character that starts no number, such as a letter or a minus
        // sign, and keeps the numbers found before it.
        if (i >= spread.size() || !std::isdigit(static_cast<unsigned char>(spread[i])))
            break; // what scanf's "%d" would stop at
        uint64_t value = 0;
        while (i < spread.size() && std::isdigit(static_cast<unsigned char>(spread[i]))) {
            value = value * 10 + uint64_t(spread[i] - '0');
            // Clamping after each digit keeps the 64-bit value from overflowing, however long the
            // digit string is.
            if (value > 99999999u)
                value = 99999999u;
            ++i;
        }
        numbers[count++] = uint32_t(value);
    }
    if (count == 0)
        return false;
    uint32_t fields[4] = {0, 0, 0, 0}; // hours, minutes, seconds, frames
    // Aligns the numbers to the right: "1:30" holds two, so they become 1 second and 30 frames.
    for (int k = 0; k < count; ++k)
        fields[4 - count + k] = numbers[k];
    hours = fields[0];
    minutes = fields[1];
    seconds = fields[2];
    frames = fields[3];
    return true;
}

uint32_t TimecodeFrameCount(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames, int format)
{
    const uint64_t fps = FramesPerSecond(format);
    uint64_t count = ((uint64_t(hours) * 60 + minutes) * 60 + seconds) * fps + frames;
    // Drop frame skips numbers each minute except every tenth. Ten minutes in format 4 count 18000
    // - 2 * (10 - 1) = 17982 frames.
    if (format == 4 || format == 8) {
        const uint64_t dropped = format == 4 ? 2 : 4;
        const uint64_t totalMinutes = uint64_t(hours) * 60 + minutes;
        count -= dropped * (totalMinutes - totalMinutes / 10);
    }
    return uint32_t(count);
}
