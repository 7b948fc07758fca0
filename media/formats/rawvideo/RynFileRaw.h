// The base of the framework's raw files, the raw video file and its raw
// audio side file: both are a fixed 1,024-byte header of their own (magic,
// header size, frame rate, start time code, then the format's fields), a
// 12-byte data chunk header, then the frames. Opening, closing and the
// framing of that header are written once here.
#pragma once
#include "media/core/file/RynFile.h"

#include "base/common/ZAVTimeBase.h"

#include <cstdint>
#include <cstring>

class RynFileRaw : public RynFile {
public:
    static constexpr uint32_t kHeaderSize = 1024;
    // Header bytes plus the 12-byte data chunk header of a written file.
    static constexpr uint64_t kDataStart = 1036;

    // A file opened both ways is written (its header) first, then read.
    int Open() override;
    int Close() override;

    int64_t DataStart() const { return m_dataStart; }

protected:
    // The four-character magics of the header and of the data chunk.
    RynFileRaw(const char* headerMagic, const char* dataMagic);

    template <typename T>
    static void Put(uint8_t* header, size_t at, T value)
    {
        std::memcpy(header + at, &value, sizeof value);
    }
    template <typename T>
    static T Get(const uint8_t* header, size_t at)
    {
        T value;
        std::memcpy(&value, header + at, sizeof value);
        return value;
    }

    // Fills the fields every raw header starts with: magic, header size,
    // time base and the start time code (kept as a 32-bit value).
    void PutHeaderStart(uint8_t* header, const ZAVTimeBase& timeBase, int64_t startCode) const;
    // Writes the kHeaderSize bytes of `header` and an empty data chunk header
    // at the current position; false when a write fails.
    bool WriteHeader(uint8_t* header);
    // Reads the kHeaderSize bytes of the header into `header` and checks the
    // magics and the data chunk that follows it; `headerSize` is the size the
    // file announces. 0, 5 when the bytes cannot be read, 18 when the file
    // is not of this kind.
    int ReadHeader(uint8_t* header, uint64_t* headerSize);

    int64_t m_dataStart = 0;

private:
    const char* m_headerMagic;
    const char* m_dataMagic;
};
