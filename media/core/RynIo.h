// Base of the modules that move bytes rather than media (file I/O, serial
// port, video screen). Its destructor announces the close to the message
// sink, so the sink sees a close line for every I/O module destroyed.
#pragma once

#include "media/core/RynLib.h"

class RynIo : public RynLib {
public:
    RynIo();
    ~RynIo() override;

    int Write(RynData* data) override;
};
