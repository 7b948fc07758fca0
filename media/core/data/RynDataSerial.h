// Which card's serial port an I/O module opens.
#pragma once

#include "media/core/RynData.h"

class RynDataSerial : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kBoardIndex = 1,
        kBaudRate = 2,
    };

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
