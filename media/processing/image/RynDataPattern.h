// A test-pattern request for the pattern generator: which pattern, two
// colours and two parameters (percent of the width).
#pragma once

#include "media/core/RynData.h"

class RynDataPattern : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kPattern = 1,   // pattern id (16)
        kColor1 = 2,    // SetTypeColor; read back with GetColor
        kColor2 = 3,    // SetTypeColor; read back with GetColor
        kParam1 = 4,
        kParam2 = 5,
    };

    RynDataPattern();

    int SetTypeColor(int key, RynColor value) override;
    int QueryTypeColor(int key, RynColor* value) override;
    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    int Copy(RynData* source, RynData* target) override;

    // Colour 2 or 3 by value; any other key gives the default colour.
    virtual RynColor GetColor(int key) const;

private:
    int32_t m_pattern = 16;
    RynColor m_first;
    RynColor m_second;
    int64_t m_param1 = 0;
    int64_t m_param2 = 0;
};
