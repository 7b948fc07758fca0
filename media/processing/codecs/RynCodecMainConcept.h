// DV codec module: compresses 2vuy frames into DV25, DVCPRO50 and DVCPRO HD
// and decompresses them to 2vuy through the DV encoder and decoder
// libraries, offering the rows of its DV format table.
#pragma once

#include "media/processing/codecs/RynCodec.h"

class DynlibMainConcept;

class RynCodecMainConcept : public RynCodec {
public:
    struct Format {
        uint32_t input;
        uint32_t output;
        bool decode;
        bool encode;
        const char* name;
        int width, height;
        int displayWidth, displayHeight;
        int fieldOrder;
        uint32_t pixelFormat;
        int encoderFormat;
    };
    static constexpr int kFormatCount = 23;
    static constexpr uint32_t kPixelUyvy = 0x59565955;
    static constexpr int kScratchBytes = 1048576;
    static const Format kFormats[kFormatCount];

    RynCodecMainConcept();
    ~RynCodecMainConcept() override;

    int Open() override;
    int Close() override;
    int Compress(RynData* source, RynData* target) override;
    int Decompress(RynData* source, RynData* target) override;

    DynlibMainConcept* Encoder() const { return m_encoder; }
    DynlibMainConcept* Decoder() const { return m_decoder; }

private:
    DynlibMainConcept* m_encoder;
    DynlibMainConcept* m_decoder;
};
