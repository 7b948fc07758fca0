// Base of the still-image parsers whose file is read whole into memory
// before it is decoded (and encoded in memory before it is written). Files
// of 4 GiB or more are refused: the whole-file buffer is sized in 32 bits.
#pragma once

#include "media/core/file/RynFile.h"

class RynFileSeq : public RynFile {
public:
    RynFileSeq();
    ~RynFileSeq() override;

    int Open() override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    int OpenRead() override;
    int OpenWrite() override;
    virtual int CloseRead();
    virtual int CloseWrite();

protected:
    uint8_t* m_buffer;        // owned, null when there is none
    uint32_t m_bufferLength;  // bytes
};
