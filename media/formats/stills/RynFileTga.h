// Targa still images: writes uncompressed true-colour files with a Targa 2.0
// extension area and footer; reads uncompressed and run-length true-colour
// files as 8-bit BGRA or 24-bit BGR. The whole file is read at open.
#pragma once

#include "media/core/file/RynFileSeq.h"

#include <cstdint>

class RynFileTga : public RynFileSeq {
public:
    static constexpr uint32_t kHeaderBytes = 18;
    static constexpr uint32_t kExtensionBytes = 495;
    static constexpr uint32_t kFooterBytes = 26;

    RynFileTga();
    ~RynFileTga() override;

    int OpenRead() override;
    int OpenWrite() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    // Decoders by image type; each fills `size` destination bytes from the
    // source, which ends with the file buffer, and answers a framework code.
    virtual int DecodeNoImage(uint8_t* dest, const uint8_t* source, uint32_t size, int bytesPerPixel);
    virtual int DecodeColorMapped(uint8_t* dest, const uint8_t* source, uint32_t size, int bytesPerPixel);
    virtual int DecodeTrueColor(uint8_t* dest, const uint8_t* source, uint32_t size, int bytesPerPixel);
    virtual int DecodeBlackAndWhite(uint8_t* dest, const uint8_t* source, uint32_t size, int bytesPerPixel);
    virtual int DecodeRleColorMapped(uint8_t* dest, const uint8_t* source, uint32_t size, int bytesPerPixel);
    virtual int DecodeRleTrueColor(uint8_t* dest, const uint8_t* source, uint32_t size, int bytesPerPixel);
    virtual int DecodeRleBlackAndWhite(uint8_t* dest, const uint8_t* source, uint32_t size, int bytesPerPixel);

private:
    // Source bytes left from `source` to the end of the file buffer.
    uint64_t SourceLeft(const uint8_t* source) const;
    // Offset of the pixel data: header, image id and colour map skipped.
    uint64_t PixelDataOffset() const;
};
