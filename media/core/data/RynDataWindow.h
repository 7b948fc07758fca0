// The preview window an engine draws into: its identity and drawing size.
#pragma once

#include "media/core/RynData.h"

class RynDataWindow : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kWindow = 1,   // window identity
        kWidth = 2,    // pixels
        kHeight = 3,   // pixels
        kValue4 = 4,
        kValue5 = 5,
        kValue6 = 6,
        kFlag7 = 7,    // (true)
        kFlag8 = 8,    // (true)
    };

    RynDataWindow();

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    int Copy(RynData* source, RynData* target) override;

private:
    int64_t m_values[6] = {};   // keys 1 to 6
    bool m_flag7 = true;
    bool m_flag8 = true;
};
