// A scaling request for the image scaler: which part of the source to
// scale into which part of the target, and which of the target's own field
// mode and row order to keep. Flags go through SetType64/QueryType64 (any
// set bit stores true, answered 0 or 1), rectangles through SetTypeRect/
// QueryTypeRect.
#pragma once

#include "media/core/RynData.h"

class RynDataScale : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kKeepFieldMode = 1,   // keep the target's field mode
        kKeepBottomUp = 2,    // keep the target's bottom-up flag
        kUseSourceRect = 3,
        kSourceRect = 4,      // rect
        kUseTargetRect = 5,
        kTargetRect = 6,      // rect
        kSingleField = 7,
        kCarried = 8,
    };

    RynDataScale();

    int SetTypeRect(int key, RynRect value) override;
    int SetType64(int key, int64_t value) override;
    int QueryTypeRect(int key, RynRect* value) override;
    int QueryType64(int key, int64_t* value) override;
    int Copy(RynData* source, RynData* target) override;

    // Sets the type name again and clears the six flags; the rectangles stay.
    virtual void Reset();

private:
    // Index of a flag key in m_flags, or -1.
    static int FlagIndex(int key);

    bool m_flags[6] = {};  // keys 1, 2, 3, 5, 7, 8
    RynRect m_source;
    RynRect m_target;
};
