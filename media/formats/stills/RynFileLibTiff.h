// TIFF still images through libtiff: reads whatever the library can turn
// into an RGBA raster and writes uncompressed 8-bit RGB files with an
// unassociated alpha sample. The library reaches the file only through this
// module's client procedures, so it reads and writes through the module's
// I/O module like every other file module.
#pragma once

#include "media/core/file/RynFileSeq.h"

#include <cstdint>

class RynFileLibTiff : public RynFileSeq {
public:
    // Largest single allocation the library may make for one file.
    static constexpr int64_t kMaxLibraryAllocation = 512ll << 20;

    RynFileLibTiff();
    ~RynFileLibTiff() override;

    int OpenRead() override;
    int OpenWrite() override;
    int CloseRead() override;
    int CloseWrite() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    // The library's client procedures; `client` is the module.
    static int64_t ClientRead(void* client, void* buffer, int64_t size);
    static int64_t ClientWrite(void* client, void* buffer, int64_t size);
    static uint64_t ClientSeek(void* client, uint64_t offset, int origin);
    static int ClientClose(void* client);
    static uint64_t ClientSize(void* client);

    struct State;

private:
    int OpenHandle(const char* mode);
    // Where the file ends now, writes included.
    uint64_t FileEnd();
    void CloseHandle();
    // Read the stored samples of a file in strips or tiles into the 8-bit
    // RGBA raster; false when a strip or tile cannot be read.
    bool ReadStoredStrips(uint8_t* out);
    bool ReadStoredTiles(uint8_t* out);
    // Puts `pixels` pixels of stored samples (all four, or one plane's) into
    // a raster row.
    void PutStoredSamples(const uint8_t* in, uint8_t* out, uint32_t pixels, uint32_t plane) const;

    State* m_state;
};
