// DNxHD and DNxHR codec module: compresses 2vuy, v210, ARGB and 48-bit RGB
// frames into DNx frames and decodes them to 2vuy, v210, ARGB or R10k
// through the DNxHD library, offering exactly the rows of its format table.
// It also writes and reads the image description a movie file stores for a
// DNx track, with the Avid colour, progressive and raster atoms.
#pragma once

#include "media/processing/codecs/RynCodec.h"

class DynlibDnxHd;

class RynCodecAvidDnx : public RynCodec {
public:
    // One row of the DNx format table.
    struct Format {
        int compressionId;
        const char* name;
        uint32_t input;
        uint32_t output;
        bool decode;
        bool encode;
        int width;
        int height;
        int displayWidth;
        int displayHeight;
        int fieldOrder;
        int hSpacing;
        int vSpacing;
    };
    static constexpr int kFormatCount = 80;
    static constexpr int kDescriptionBytes = 278;
    // The format table, built once from its groups.
    static const Format* Formats();

    RynCodecAvidDnx();
    ~RynCodecAvidDnx() override;

    int Open() override;
    int Close() override;
    int Compress(RynData* source, RynData* target) override;
    int Decompress(RynData* source, RynData* target) override;

    // Writes the 278-byte description for a table row (when output is given)
    // and returns its size.
    virtual int WriteDescription(uint8_t* output, uint32_t sizeValue, int row);
    // Reads raster, field order, compression id and colour flag from a
    // stored description; what it does not find is left unchanged.
    virtual void ReadDescription(const uint8_t* description, int64_t size, int* width, int* height, int* fieldOrder,
                                 int* compressionId, int* colorFlag);

    // The compressed image's own tag for an output code: FKH* and AVdh are
    // DNxHR ("AVdh"), everything else DNxHD ("AVdn").
    static uint32_t CompressedTag(uint32_t output);
    DynlibDnxHd* Loader() const { return m_loader; }

protected:
    // Thread count for the library: processors less two, at least two.
    static int ThreadCount();

    DynlibDnxHd* m_loader;
};
