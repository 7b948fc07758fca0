// Base of every file parser module: one file format read or written
// through the I/O module at link 1. It holds the parser's media
// description, file data and capability list; parser constructors declare
// their extensions, toolkit text and four-character codes with the
// registration operations; the byte-access operations move every byte
// through link 1 with control and buffer data objects.
#pragma once

#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "media/core/RynLib.h"

#include <cstdint>
#include <functional>

class RynFile : public RynLib {
public:
    // Seconds from 1904-01-01 to 1970-01-01.
    static constexpr int64_t kSeconds1904To1970 = 2082844800;
    // WriteBytes swaps a private copy in pieces of this size.
    static constexpr uint32_t kSwapPiece = 8192;

    RynFile();
    ~RynFile() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Open() override;

    virtual int OpenRead();
    virtual int OpenWrite();
    virtual int AddExtension(const char* ext, const char* description, int flags, const char* sideExt);
    virtual int AddToolkit(const char* text);
    virtual int AddFourcc(bool video, const char* ext, uint32_t code);
    virtual int AddFourccs(bool video, const char* ext, const uint32_t* codes, int count);
    virtual int AddExtensionAndToolkit(const char* ext, const char* description, int flags, const char* toolkit);
    virtual int AddAudioFourccsFromTable(const char* ext, bool bigEndian, bool littleEndian, bool isFloat);
    virtual void AddVideoFourccs(const char* ext, const uint32_t* codes, int count);
    virtual int SetExtension(const char* ext, const char* description, int flags, int row);
    virtual int SetToolkit(const char* text);
    virtual int64_t GetFileSize();
    virtual int64_t Tell();
    // True only when every byte asked for was transferred.
    virtual bool ReadBytes(void* buffer, uint64_t size, int width);
    virtual bool WriteBytes(void* buffer, uint64_t size, int width, bool inPlace);
    virtual int64_t Seek(bool fromStart, uint64_t offset);
    virtual void SwapBytes(void* buffer, uint64_t size, int width);
    virtual int QueryIo(int command, int64_t* out);
    virtual int SetFileLength(uint64_t length);

    bool IsOpen() const { return m_open != 0; }
    int64_t CreationTime1970() const { return m_created1970; }
    int64_t CreationTime1904() const { return m_created1904; }

protected:
    // What a module's Open does when the file data asks for writing and
    // reading both (modules differ here, and callers rely on each one's way).
    enum class OpenBoth {
        kReadAfterWrite,  // the read side opens only once the write side did
        kReadAnyway,      // the read side opens whatever the write side answered; its answer stands
        kWriteOnly,       // the write side alone opens
    };

    // The start of every module's Open: the creation stamp, then 2 when the
    // module is already open; 0 lets the module go on.
    int BeginOpen();
    // The rest of the Open the modules share: OpenWrite and/or OpenRead as the
    // file data asks, `afterRead` (given the read side's answer, answering the
    // final one) when the read side ran, and the open flag on success.
    int OpenWriteAndRead(OpenBoth both, const std::function<int(int)>& afterRead = nullptr);

    // One RynDataBuffer transfer through link 1; the count must be met.
    bool TransferBytes(void* buffer, uint64_t size, bool write);

    RynDataMedia m_media;
    RynDataFile m_file;
    RynDataMediaFeatures m_features;
    uint8_t m_open;
    uint8_t m_ready;
    int64_t m_created1970;
    int64_t m_created1904;
};

// Splits interleaved samples into one buffer per channel.
void DeinterleaveSamples(uint8_t** channels, const uint8_t* interleaved, uint64_t frames, int channelCount,
                         int bytesPerSample);
