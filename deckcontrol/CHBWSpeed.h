// A speed or a sub-frame amount in units of 1/65520 of a frame; 65520 is one
// frame, and as a speed normal play.
#pragma once

#include "deckcontrol/HBWExport.h"

#include <cstdint>

class HBW_EXPORT CHBWSpeed {
public:
    static const int32_t kUnit = 65520;

    CHBWSpeed();
    CHBWSpeed(int32_t value);
    CHBWSpeed(int32_t numerator, int32_t denominator);

    void Set(int32_t value);
    // 65520 x numerator / denominator rounded to the nearest unit (-1 when it
    // overflows); 0x7FFFFFFF for a zero denominator.
    void Set(int32_t numerator, int32_t denominator);
    CHBWSpeed& operator=(double speed);
    CHBWSpeed& operator=(CHBWSpeed const& other);

    int32_t Get() const;
    int32_t Abs() const;
    int32_t Whole() const;
    int32_t Frac() const;
    // Keeps the floor remainder (0..65519) and answers the floor quotient.
    int32_t Fractionalize();

private:
    int32_t mValue;
};
