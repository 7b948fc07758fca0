// Frame rates and frame durations of the deck library's video-standard codes
// and time-code types.
#pragma once

#include <cstdint>

// A rate record: the standard code and, when known, the rate as a fraction.
struct kqRateRecord {
    uint32_t standard;
    int32_t numerator;
    int32_t denominator;
};

int32_t kqStandardToRate(uint32_t code, int32_t* numerator, int32_t* denominator);
double kqRateOfStandard(const kqRateRecord* record);
double kqFrameMsOfStandard(const kqRateRecord* record);
double kqTcTypeToRate(uint32_t value);
double kqTcTypeFrameMs(uint32_t value);
int32_t kqFrameUsOfStandard(uint32_t code);
double kqFrameMsOfStandardCached(uint32_t code);
