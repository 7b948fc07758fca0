// RP-188 words and text from a frame count or a time of day.
#include "sdk/src/CRP188.h"

#include <cstdio>

namespace {

// Per format 0-8: frames per second, drop frame, high rate, 25 family, frame rate.
struct TimecodeFormatRow {
    uint32_t fps;
    bool drop;
    bool highRate;
    bool family25;
    VRDFrameRate rate;
};

// Indexed directly by the VRDTimecodeFormat value, so the row order must follow the enum. Row 0
// makes an unknown format count as 30 frames per second without drop.
const TimecodeFormatRow kFormatRows[] = {
    {30, false, false, false, VRD_FRAMERATE_UNKNOWN}, {24, false, false, false, VRD_FRAMERATE_2400},
    {25, false, false, true, VRD_FRAMERATE_2500},     {30, false, false, false, VRD_FRAMERATE_3000},
    {30, true, false, false, VRD_FRAMERATE_3000},     {48, false, true, false, VRD_FRAMERATE_4800},
    {50, false, true, true, VRD_FRAMERATE_5000},      {60, false, true, false, VRD_FRAMERATE_6000},
    {60, true, true, false, VRD_FRAMERATE_6000},
};

// The unsigned cast turns a negative format into a large index, so one comparison sends values off
// either end to row 0.
const TimecodeFormatRow& Row(VRDTimecodeFormat format)
{
    uint32_t index = static_cast<uint32_t>(format);
    return index < sizeof(kFormatRows) / sizeof(kFormatRows[0]) ? kFormatRows[index] : kFormatRows[0];
}

// The mask is given unshifted; value bits outside it are cut off and the word's other bits stay as
// they were.
void PutBits(uint32_t& word, uint32_t value, uint32_t mask, uint32_t shift)
{
    word = (word & ~(mask << shift)) | ((value & mask) << shift);
}

void PutBit(uint32_t& word, uint32_t bit, bool on)
{
    PutBits(word, on ? 1u : 0u, 1u, bit);
}

}  // namespace

CRP188::CRP188()
{
    Init();
}

CRP188::CRP188(uint32_t frameCount, VRDTimecodeFormat format)
{
    // Must come first: with an unknown format the next call keeps m_format, which has to be set by
    // then.
    Init();
    SetRP188FromFrameCount(frameCount, format);
}

void CRP188::Init()
{
    m_format = VRD_TCFORMAT_UNKNOWN;
    m_valid = false;
    m_userBits1 = false;
    m_userBits2 = false;
    m_fieldID = 0;
    m_dropFrame = false;
    m_colorFrame = false;
    m_text.clear();
    m_frames = m_seconds = m_minutes = m_hours = 0;
    m_dbb = m_low = m_high = 0;
}

// Unknown means "the format already held"; if that is unknown too, Row supplies the 30 frame
// defaults.
VRDTimecodeFormat CRP188::Resolve(VRDTimecodeFormat format) const
{
    return format == VRD_TCFORMAT_UNKNOWN ? m_format : format;
}

uint32_t CRP188::FramesPerSecond(VRDTimecodeFormat format) const
{
    return Row(Resolve(format)).fps;
}

bool CRP188::IsDropFrameFormat(VRDTimecodeFormat format) const
{
    return Row(Resolve(format)).drop;
}

bool CRP188::IsHighFrameRateFormat(VRDTimecodeFormat format) const
{
    return Row(Resolve(format)).highRate;
}

bool CRP188::Is25FrameFamilyFormat(VRDTimecodeFormat format) const
{
    return Row(Resolve(format)).family25;
}

VRDFrameRate CRP188::FormatToFrameRate(VRDTimecodeFormat format) const
{
    return Row(Resolve(format)).rate;
}

// The words are copied even when the result is false; after Init they are all zero.
bool CRP188::GetRP188Reg(VRDRP188Data& record) const
{
    record.dbb = m_dbb;
    record.low = m_low;
    record.high = m_high;
    return m_valid;
}

void CRP188::SetRP188FromFrameCount(uint32_t frameCount, VRDTimecodeFormat format)
{
    if (format != VRD_TCFORMAT_UNKNOWN)
        m_format = format;
    uint32_t hours = 0, minutes = 0, seconds = 0, frames = 0;
    ConvertFrameToHMSF(frameCount, m_format, hours, minutes, seconds, frames);
    SetRP188(frames, seconds, minutes, hours, m_format);
}

// Splits a running count into clock fields, wrapping after 24 hours. Drop frame skips labels, not
// frames: at 30 DF a full minute has 1800 frames, a dropping one 1798 and ten minutes 17982. Count
// 1800 thus gives minute 1 with remainder 0, labelled 00:01:00;02, while 17982 gives 00:10:00;00.
void CRP188::ConvertFrameToHMSF(uint32_t count, VRDTimecodeFormat format, uint32_t& hours, uint32_t& minutes,
                                uint32_t& seconds, uint32_t& frames) const
{
    const uint32_t fps = FramesPerSecond(format);
    if (!IsDropFrameFormat(format)) {
        count %= fps * 86400u;
        hours = count / (fps * 3600u);
        uint32_t r = count % (fps * 3600u);
        minutes = r / (fps * 60u);
        r %= fps * 60u;
        seconds = r / fps;
        frames = r % fps;
        return;
    }
    // Frames dropped per minute: 2 at 29.97, 4 at 59.94 counted in single frames.
    const uint32_t d = format == VRD_TCFORMAT_60FPS_DF ? 4u : 2u;
    const uint32_t perMinute = 60u * fps;
    const uint32_t perDropMinute = 59u * fps + (fps - d);
    const uint32_t perTen = perMinute + 9u * perDropMinute;
    count %= 24u * 6u * perTen;
    hours = count / (6u * perTen);
    uint32_t r = count % (6u * perTen);
    minutes = 10u * (r / perTen);
    r %= perTen;
    // The first minute of each ten is full length and the other nine are short, so it is taken off
    // before dividing.
    if (r >= perMinute) {
        minutes += (r - perMinute) / perDropMinute + 1u;
        r = (r - perMinute) % perDropMinute;
    }
    if (minutes % 10u == 0) {
        seconds = r / fps;
        r %= fps;
    } else {
        seconds = 0;
        // Second 0 of a dropping minute has just fps - d frames, 28 at 30 DF, so remainder 28 is
        // already second 1, frame 0.
        if (r >= fps - d) {
            seconds = (r - (fps - d)) / fps + 1u;
            r = (r - (fps - d)) % fps;
        }
    }
    frames = r;
    if (seconds == 0 && minutes % 10u != 0)
        frames = r + d;
}

void CRP188::SetRP188(uint32_t frames, uint32_t seconds, uint32_t minutes, uint32_t hours, VRDTimecodeFormat format)
{
    if (format != VRD_TCFORMAT_UNKNOWN)
        m_format = format;
    const uint32_t fps = FramesPerSecond();
    const bool drop = IsDropFrameFormat();

    // Carries run from frames upward so that each overflow reaches the next field: 65 frames at 30
    // become 2 seconds and 5 frames.
    if (frames >= fps) {
        seconds += frames / fps;
        frames %= fps;
    }
    if (seconds >= 60) {
        minutes += seconds / 60;
        seconds %= 60;
    }
    if (minutes >= 60) {
        hours += minutes / 60;
        minutes %= 60;
    }
    if (hours > 23)
        hours %= 24;

    // Frame numbers that drop frame skips at the start of a minute are raised.
    if (seconds == 0 && minutes % 10 != 0) {
        // Checked after the carries, since they can land on such a minute; 00:01:00;00 becomes
        // 00:01:00;02.
        if (m_format == VRD_TCFORMAT_30FPS_DF && frames < 2)
            frames = 2;
        else if (m_format == VRD_TCFORMAT_60FPS_DF && frames < 4)
            frames = 4;
    }

    m_hours = hours;
    m_frames = frames;
    m_seconds = seconds;
    m_minutes = minutes;
    char text[48];
    // UpdateRegistersFromText reads digits at fixed positions, so each field must stay two digits
    // wide; the reduced ranges above ensure that.
    std::snprintf(text, sizeof(text), drop ? "%02d:%02d:%02d;%02d" : "%02d:%02d:%02d:%02d", static_cast<int>(hours),
                  static_cast<int>(minutes), static_cast<int>(seconds), static_cast<int>(frames));
    m_text = text;

    // Clears all three words, so it must run before the flags and rate digits are set.
    UpdateRegistersFromText();

    m_valid = true;
    m_userBits1 = false;
    m_userBits2 = false;
    SetDropFrame(drop ? 1 : 0);
    SetColorFrame(0);
    SetRateDigits(FormatToFrameRate());
    // High rates already got their field mark from the frame's parity in UpdateRegistersFromText;
    // resetting it here would lose that.
    if (!IsHighFrameRateFormat())
        SetFieldID(0);
    SetBinaryGroupFlags(0, 0, 0);
}

// Puts one decimal digit in each bit field: 12:34:56:18 at 30 frames gives high 0x01020304 and low
// 0x05060108 before flags. Characters missing from the text count as 0.
void CRP188::UpdateRegistersFromText()
{
    m_dbb = m_low = m_high = 0;
    auto digit = [this](size_t pos) -> uint32_t {
        return pos < m_text.size() ? static_cast<uint32_t>(static_cast<unsigned char>(m_text[pos]) - '0') : 0u;
    };
    PutBits(m_high, digit(0), 0x3, 24);
    PutBits(m_high, digit(1), 0xF, 16);
    PutBits(m_high, digit(3), 0x7, 8);
    PutBits(m_high, digit(4), 0xF, 0);
    PutBits(m_low, digit(6), 0x7, 24);
    PutBits(m_low, digit(7), 0xF, 16);
    uint32_t tens = digit(9);
    uint32_t units = digit(10);
    // The frame tens field has two bits, too few for 59, so the pair number is stored: frame 37 at
    // 60 becomes 18 with field mark 1.
    if (IsHighFrameRateFormat()) {
        // High rates carry frame pairs; the field mark tells the two frames apart.
        uint32_t frames = 10u * tens + units;
        const uint32_t fps = FramesPerSecond();
        if (frames > fps - 1)
            frames = fps - 1;
        SetFieldID(frames & 1u);
        frames /= 2;
        tens = frames / 10;
        units = frames % 10;
    }
    PutBits(m_low, tens, 0x3, 8);
    PutBits(m_low, units, 0xF, 0);
}

void CRP188::SetDropFrame(uint8_t flag)
{
    m_dropFrame = flag != 0;
    // Pass 0 or 1, as the register bit is raised for exactly 1.
    PutBit(m_low, 10, flag == 1);
}

void CRP188::SetColorFrame(uint8_t flag)
{
    m_colorFrame = flag != 0;
    PutBit(m_low, 11, flag == 1);
}

void CRP188::SetUserBitsFlag(uint32_t value, uint32_t which)
{
    if (which == 0) {
        m_userBits1 = value != 0;
        PutBit(m_low, 5, value != 0);
    } else {
        m_userBits2 = value != 0;
        PutBit(m_low, 4, value != 0);
    }
}

// Bit 27 lies in the high word for the 25 and 50 formats and in the low word otherwise, so
// m_format must be set before this call.
void CRP188::SetFieldID(uint32_t value)
{
    m_fieldID = value;
    if (Is25FrameFamilyFormat())
        PutBit(m_high, 27, value != 0);
    else
        PutBit(m_low, 27, value != 0);
}

// Uses whichever bit 27 SetFieldID leaves free, so the two calls don't overwrite each other while
// the format is unchanged. Returns true when the 25 family layout was used.
bool CRP188::SetBinaryGroupFlags(uint32_t flag0, uint32_t flag1, uint32_t flag2)
{
    PutBit(m_high, 26, flag1 != 0);
    const bool family25 = Is25FrameFamilyFormat();
    if (family25) {
        PutBit(m_low, 27, flag0 != 0);
        PutBit(m_high, 11, flag2 != 0);
    } else {
        PutBit(m_high, 11, flag0 != 0);
        PutBit(m_high, 27, flag2 != 0);
    }
    return family25;
}

// Writes the nominal rate as two decimal digits, 24 as 4 at bit 20 and 2 at bit 28. Fractional
// rates share their whole rate's digits, and unlisted rates give 00.
void CRP188::SetRateDigits(VRDFrameRate rate)
{
    uint32_t fps = 0;
    switch (rate) {
    case VRD_FRAMERATE_6000:
    case VRD_FRAMERATE_5994: fps = 60; break;
    case VRD_FRAMERATE_3000:
    case VRD_FRAMERATE_2997: fps = 30; break;
    case VRD_FRAMERATE_2500: fps = 25; break;
    case VRD_FRAMERATE_2400:
    case VRD_FRAMERATE_2398: fps = 24; break;
    case VRD_FRAMERATE_5000: fps = 50; break;
    case VRD_FRAMERATE_4800:
    case VRD_FRAMERATE_4795: fps = 48; break;
    case VRD_FRAMERATE_1500:
    case VRD_FRAMERATE_1498: fps = 15; break;
    default: fps = 0; break;
    }
    PutBits(m_low, fps % 10, 0xF, 20);
    PutBits(m_low, fps / 10, 0xF, 28);
}
