// The transport time code with clip-relative operations (same layout).
#pragma once

#include "deckcontrol/CHBWTransTC.h"
#include "deckcontrol/HBWExport.h"

// Adds clip-relative access to CHBWTransTC without fields of its own. GetIndex, SetSpeed and the
// assignments hide the base's functions of the same name, including its assignment from a frame
// number, so the static type decides which one runs.
class HBW_EXPORT CHBWTransTC2 : public CHBWTransTC {
public:
    CHBWTransTC2();

    int32_t In();
    int32_t Out();
    int32_t GetIndex();
    int32_t GetRepeat();
    int32_t GetLastPlayCount();
    int32_t GetClipTC();
    void SetClipTC(int32_t n);
    void SetClipTCLimit(int32_t n);
    void SetTCLimit(int32_t frame);
    void SetSpeed(CHBWSpeed const& speed);
    void SetSpeedZero(CHBWSpeed const& speed);

    CHBWTransTC2& operator=(CHBWTransTC2 const& other);
    CHBWPos& operator=(CHBWPos const& position);
    CHBWSpeed& operator=(CHBWSpeed const& speed);
};
