// The transport's time-code state: a position that advances at a speed,
// optionally looping within a range, with the count of output frames for
// which the current frame repeats at slow speeds.
#pragma once

#include "deckcontrol/CHBWPos.h"
#include "deckcontrol/CHBWSpeed.h"
#include "deckcontrol/HBWExport.h"

#include <cstdint>

class HBW_EXPORT CHBWTransTC {
public:
    CHBWTransTC();

    void SetRange(int32_t a, int32_t b);
    void SetSpeed(CHBWSpeed const& speed);
    void SetTC(CHBWPos const& position);
    void SetTC(int32_t frame);

    int32_t operator=(int32_t frame);
    CHBWPos& operator=(CHBWPos const& position);
    CHBWSpeed& operator=(CHBWSpeed const& speed);
    CHBWTransTC& operator=(CHBWTransTC const& other);

    int32_t& operator++();
    int32_t& operator--();
    int32_t operator+=(int32_t n);
    int32_t operator-=(int32_t n);

    int32_t GetTC() const;
    int32_t GetTC(short& playCount);
    int32_t GetTC(unsigned short& playCount);
    int32_t GetTC(int32_t& playCount);
    int32_t GetTC(uint32_t& playCount);
    void GetCPos(CHBWPos& position);
    void GetCSpeed(CHBWSpeed& speed);
    int32_t GetLSpeed();
    int32_t GetIn();
    int32_t GetOut();
    int32_t GetDur();
    int32_t GetIndex();

protected:
    int32_t PlayCount();
    void Modulo();
    void MarkStale();

    int32_t mStart;
    int32_t mEnd;
    uint32_t mLength;
    CHBWPos mPosition;
    CHBWSpeed mSpeed;
    uint8_t mStale;
    int32_t mIndex;
    int32_t mPlayCount;
};
