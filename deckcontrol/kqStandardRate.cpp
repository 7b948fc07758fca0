// Rate tables of video-standard codes and time-code types.
#include "deckcontrol/kqStandardRate.h"

#include <atomic>

namespace {

// Turns standard codes and time-code types into frame rates and frame durations. A standard is
// first sought by its full code in kFullCodes; if that misses, its low 9 bits are taken as a rate
// number and looked up in a small table. Rates and durations are found separately, and only the
// duration lookup keeps state: the last duration found, which answers for code 0 and for unknown
// codes.
struct FullCode {
    uint32_t code;
    int32_t numerator;
    int32_t denominator;
    int32_t frameUs;
};

// Codes known by their full value.
const FullCode kFullCodes[] = {
    {0x1100401D, 30000, 1001, 33367}, {0x1120421D, 30000, 1001, 33367}, {0x1310B21D, 30000, 1001, 33367},
    {0x1380B21D, 30000, 1001, 33367}, {0x2380B21D, 30000, 1001, 33367}, {0x11A04019, 25, 1, 40000},
    {0x11A04219, 25, 1, 40000},       {0x1380B219, 25, 1, 40000},       {0x2380B219, 25, 1, 40000},
    {0x1310B21E, 30, 1, 33333},       {0x1380B21E, 30, 1, 33333},       {0x2380B21E, 30, 1, 33333},
    {0x1380B217, 24000, 1001, 41708}, {0x2380B217, 24000, 1001, 41708}, {0x1380B218, 24, 1, 41667},
    {0x2380B218, 24, 1, 41667},       {0x2210903B, 60000, 1001, 16683}, {0x2210903C, 60, 1, 16667},
    {0x22109032, 50, 1, 40000}, // duration by its rate number 50, as listed
};

const uint32_t kNoStandard = 0xF0000000u;

struct LowRate {
    uint32_t number;
    int32_t numerator;
    int32_t denominator;
};

// Rate numbers of the low 9 bits that stand for a 1000/1001 rate.
const LowRate kLowRates[] = {
    {14, 15000, 1001}, {23, 24000, 1001}, {29, 30000, 1001}, {47, 48000, 1001},
    {59, 60000, 1001}, {71, 72000, 1001}, {119, 120000, 1001},
};

struct LowDuration {
    uint32_t number;
    int32_t frameUs;
};

// Rate numbers of one family share a duration: 25, 50 and 100 all give 40000.
const LowDuration kLowDurations[] = {
    {14, 33367}, {15, 33367}, {29, 33367}, {30, 33367}, {59, 33367}, {60, 33367}, {119, 33367},
    {23, 41708}, {47, 41708}, {71, 41708}, {24, 41667}, {48, 41667}, {72, 41667}, {25, 40000},
    {50, 40000}, {100, 40000},
};

// Shared by all callers; 0 until a first duration has been found.
std::atomic<int32_t> gLastFrameUs{0};

} // namespace

// On failure (-1) the outputs stay untouched; either pointer may be null.
int32_t kqStandardToRate(uint32_t code, int32_t* numerator, int32_t* denominator)
{
    int32_t n = 0, d = 0;
    bool found = false;
    if (code == kNoStandard)
        return -1;
    for (const FullCode& f : kFullCodes)
        if (f.code == code) {
            n = f.numerator;
            d = f.denominator;
            found = true;
            break;
        }
    if (!found) {
        // A number missing from kLowRates is itself the rate: 25 gives 25/1, while 29 gives
        // 30000/1001.
        uint32_t low = code & 0x1FF;
        if (low == 256)
            return -1;
        n = static_cast<int32_t>(low);
        d = 1;
        for (const LowRate& l : kLowRates)
            if (l.number == low) {
                n = l.numerator;
                d = l.denominator;
            }
    }
    if (numerator)
        *numerator = n;
    if (denominator)
        *denominator = d;
    return 0;
}

double kqRateOfStandard(const kqRateRecord* record)
{
    if (!record)
        return 30000.0 / 1001.0;
    // A complete fraction in the record wins; if either part is zero, the standard code decides.
    if (record->numerator != 0 && record->denominator != 0)
        return static_cast<double>(record->numerator) / record->denominator;
    int32_t n = 0, d = 0;
    // Code 0 succeeds with 0/1, so n is tested too; otherwise kqFrameMsOfStandard would divide by
    // zero.
    if (kqStandardToRate(record->standard, &n, &d) != 0 || d == 0 || n == 0)
        return 29.97002997002997;
    return static_cast<double>(n) / d;
}

double kqFrameMsOfStandard(const kqRateRecord* record)
{
    return 1000.0 / kqRateOfStandard(record);
}

double kqTcTypeToRate(uint32_t value)
{
    switch (value & 0xFF) {
    case 1: return 24.0;
    case 2: return 30.0;
    case 8: return 25.0;
    case 16: return 50.0;
    case 32: return 59.94005994005994;
    case 64: return 60.0;
    case 128:
    case 132: return 23.976023976023978;
    default: return 29.97002997002997;
    }
}

double kqTcTypeFrameMs(uint32_t value)
{
    switch (value & 0xFF) {
    case 1: return 41.666666666666664;
    case 8: return 40.0;
    case 16: return 20.0;
    case 32: return 16.68333333333333;
    case 64: return 16.66666666666667;
    case 128:
    case 132: return 41.708333333333336;
    default: return 33.36666666666666714;
    }
}

int32_t kqFrameUsOfStandard(uint32_t code)
{
    if (code == 0)
        return gLastFrameUs.load();
    int32_t us = -1;
    // kqStandardToRate fails for this code, but the duration lookup answers 33367 and remembers
    // it.
    if (code == kNoStandard)
        us = 33367;
    for (const FullCode& f : kFullCodes)
        if (f.code == code)
            us = f.frameUs;
    // Must stay behind the full-code search: 0x2210903B is listed with 16683, but its low number
    // 59 would give 33367.
    if (us < 0) {
        uint32_t low = code & 0x1FF;
        for (const LowDuration& l : kLowDurations)
            if (l.number == low)
                us = l.frameUs;
    }
    // An unknown code leaves the remembered duration as it was.
    if (us < 0)
        return gLastFrameUs.load();
    gLastFrameUs.store(us);
    return us;
}

double kqFrameMsOfStandardCached(uint32_t code)
{
    return kqFrameUsOfStandard(code) / 1000.0;
}
