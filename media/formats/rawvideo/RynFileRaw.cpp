// Opening, closing and the header framing both raw file modules share.
#include "media/formats/rawvideo/RynFileRaw.h"

RynFileRaw::RynFileRaw(const char* headerMagic, const char* dataMagic)
    : m_headerMagic(headerMagic), m_dataMagic(dataMagic)
{
}

int RynFileRaw::Open()
{
    if (const int status = BeginOpen())
        return status;
    return OpenWriteAndRead(OpenBoth::kReadAfterWrite);
}

int RynFileRaw::Close()
{
    RynLib::Close();
    m_open = 0;
    return 0;
}

// Three 64-bit fields follow the size at offset 4, so the shared part ends at byte 36, where a
// format's own fields begin. The start code is cut to 32 bits and sign-extended: 4294967295 is
// stored as -1.
void RynFileRaw::PutHeaderStart(uint8_t* header, const ZAVTimeBase& timeBase, int64_t startCode) const
{
    std::memcpy(header, m_headerMagic, 4);
    Put<uint64_t>(header, 4, kHeaderSize);
    Put<int64_t>(header, 12, timeBase.GetFrameTimeScale());
    Put<int64_t>(header, 20, timeBase.GetFrameDuration());
    Put<int64_t>(header, 28, static_cast<int64_t>(static_cast<int32_t>(startCode)));
}

bool RynFileRaw::WriteHeader(uint8_t* header)
{
    // The eight bytes after the magic stay zero, the only data size ReadHeader accepts. Header and
    // chunk add up to 1024 + 12 = 1036, which is kDataStart.
    uint8_t chunk[12] = {};
    std::memcpy(chunk, m_dataMagic, 4);
    return WriteBytes(header, kHeaderSize, 0, false) && WriteBytes(chunk, sizeof chunk, 0, false);
}

int RynFileRaw::ReadHeader(uint8_t* header, uint64_t* headerSize)
{
    char magic[4];
    *headerSize = 0;
    if (Seek(true, 0) != 0 || !ReadBytes(magic, 4, 0) || !ReadBytes(headerSize, 8, 0))
        return 5;
    if (std::memcmp(magic, m_headerMagic, 4) != 0 || *headerSize < kHeaderSize)
        return 18;
    uint64_t dataSize = 0;
    // The data chunk is looked up at the announced size, so a header longer than 1024 bytes is
    // accepted, though only its first 1024 bytes reach the caller.
    if (Seek(true, 0) != 0 || !ReadBytes(header, kHeaderSize, 0) || Seek(true, *headerSize) != 0 ||
        !ReadBytes(magic, 4, 0) || !ReadBytes(&dataSize, 8, 0))
        return 5;
    if (std::memcmp(magic, m_dataMagic, 4) != 0 || dataSize != 0)
        return 18;
    // A header size past any real file would wrap the frame positions.
    if (*headerSize > static_cast<uint64_t>(INT64_MAX) - 12)
        return 18;
    return 0;
}
