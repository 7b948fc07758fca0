// The preview window an engine draws into: its identity and drawing size.
//
// Keys: 0 time stamp; 1 window identity; 2 width and 3 height in pixels;
// 4, 5, 6 values; 7, 8 flags (true by default).
#pragma once

#include "media/core/RynData.h"

class RynDataWindow : public RynData {
public:
    RynDataWindow();

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    int Copy(RynData* source, RynData* target) override;

private:
    int64_t m_values[6] = {};   // keys 1 to 6
    bool m_flag7 = true;
    bool m_flag8 = true;
};
