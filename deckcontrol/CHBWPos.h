// A frame position: whole frames and a fraction in 1/65520 frame units, kept
// normalised so that the fraction lies in 0..65519.
#pragma once

#include "deckcontrol/CHBWSpeed.h"
#include "deckcontrol/HBWExport.h"

#include <cstdint>

class HBW_EXPORT CHBWPos {
public:
    CHBWPos();
    CHBWPos(int32_t whole, int32_t frac);
    CHBWPos(CHBWSpeed const& amount);

    CHBWPos& Set(int32_t whole, int32_t frac);
    // The amount taken as a count of fractions.
    CHBWPos& Set(CHBWSpeed const& amount);
    // numerator / denominator frames.
    CHBWPos& SetAsFrac(int32_t numerator, int32_t denominator);
    CHBWPos& operator=(CHBWPos const& other);
    CHBWPos& operator=(CHBWSpeed const& amount);

    int32_t floor() const;
    int32_t frac() const;
    int32_t fracbar() const;
    int32_t ceil() const;
    bool IsNeg() const;
    bool IsPlus() const;
    bool IsZero() const;

protected:
    void Normalize();

private:
    friend class CHBWTransTC;
    friend class CHBWTransTC2;

    // Moves by an amount in fraction units (used by the transport).
    void Advance(int64_t amount);
    void Retreat(int64_t amount);

    int32_t mWhole;
    CHBWSpeed mFrac;
};
