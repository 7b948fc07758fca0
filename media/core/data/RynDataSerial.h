// Which card's serial port an I/O module opens.
//
// Keys: 0 time stamp; 1 board index; 2 value.
#pragma once

#include "media/core/RynData.h"

class RynDataSerial : public RynData {
public:
    RynDataSerial();

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    // The whole object, type name included.
    int Copy(RynData* source, RynData* target) override;

    // Both values 0 and the type name.
    virtual void Init();

private:
    int64_t m_board = 0;
    int64_t m_value2 = 0;
};
