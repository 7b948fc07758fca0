// Whole-file still-image parser base.
#include "media/core/file/RynFileSeq.h"

#include <cstdlib>
#include "media/core/data/RynDataFile.h"

RynFileSeq::RynFileSeq() : m_buffer(nullptr), m_bufferLength(0) {}

RynFileSeq::~RynFileSeq()
{
    RynFileSeq::Close();
}

int RynFileSeq::Open()
{
    if (const int status = BeginOpen())
        return status;
    const int result = OpenWriteAndRead(OpenBoth::kReadAnyway);
    if (result == 0)
        m_ready = 1;
    return result;
}

int RynFileSeq::Close()
{
    if (!m_open) {
        // A read that failed at open leaves its buffer; it goes here.
        free(m_buffer);
        m_buffer = nullptr;
        m_bufferLength = 0;
        return kRynNotOpen;
    }
    if (m_file.GetBool(RynDataFile::kWrite))
        CloseWrite();
    if (m_file.GetBool(RynDataFile::kRead))
        CloseRead();
    Message("Close: %s\n", m_typeName);
    m_open = 0;
    m_ready = 0;
    free(m_buffer);
    m_buffer = nullptr;
    m_bufferLength = 0;
    return kRynOk;
}

int RynFileSeq::OpenRead()
{
    const int64_t size = GetFileSize();
    // The buffer length is 32 bits: a larger file would be read cut short
    // and decoded from a wrong size.
    if (size < 0 || size > static_cast<int64_t>(UINT32_MAX)) {
        Message("Open: %s: file of %lld bytes too large\n", m_typeName, static_cast<long long>(size));
        return 4;
    }
    free(m_buffer);
    m_bufferLength = 0;
    m_buffer = static_cast<uint8_t*>(malloc(size > 0 ? static_cast<size_t>(size) : 1));
    if (!m_buffer)
        return 4;
    if (!ReadBytes(m_buffer, static_cast<uint64_t>(size), 0))
        return 5;
    m_bufferLength = static_cast<uint32_t>(size);
    return 0;
}

int RynFileSeq::OpenWrite() { return 0; }
int RynFileSeq::CloseRead() { return 0; }
int RynFileSeq::CloseWrite() { return 0; }
int RynFileSeq::Read(RynData*) { return kRynNotSupported; }
int RynFileSeq::Write(RynData*) { return kRynNotSupported; }
