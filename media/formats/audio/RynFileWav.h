// The WAV file module: writes interleaved little-endian integer PCM as a
// RIFF "WAVE" file, one audio block per video frame, and reads RIFF WAVE
// and RF64 files in plain or extensible PCM, one frame's audio at a time.
// A written file that outgrows the 32-bit RIFF sizes is finished as RF64:
// the header reserves a "JUNK" chunk at open that becomes "ds64" at close,
// so the samples never move.
#pragma once
#include "media/core/file/RynFile.h"
#include "media/core/file/RynIndexKeeper.h"

#include <cstdint>
#include <memory>

class RynFileWav : public RynFile {
public:
    // Largest RIFF size a plain file may carry; beyond it the file is RF64.
    static constexpr uint64_t kRiffSizeLimit = 0xFFFFFFFFull;
    // Bytes before the first sample of a written file: "RIFF" header 12,
    // reserve ("JUNK"/"ds64") 36, "fmt " 26, "data" header 8.
    static constexpr uint64_t kHeaderBytes = 82;

    RynFileWav();
    ~RynFileWav() override;

    int Open() override;
    int Close() override;
    int OpenRead() override;
    int OpenWrite() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    // Writes (at open) or rewrites (at close) the header; 0, or 5.
    virtual int WriteRiffHeader();
    // Parses one chunk at the current position, inside the byte range that
    // ends at `end`; false ends the parse.
    virtual bool ParseChunks(int level, uint64_t end);
    // Writes one chunk and patches its size; whether the size was written.
    virtual bool WriteChunk(uint32_t id, uint32_t formType);

    // Test seam: lowers the RIFF size beyond which the writer switches to
    // RF64, so the switch can be tested without writing 4 GiB.
    void SetRiffSizeLimit(uint64_t limit) { m_riffLimit = limit; }

    int64_t DataPosition() const { return m_dataPosition; }
    uint32_t DataSize() const { return m_dataSize; }
    // Seconds between two updates of the sizes kept on the disk while the
    // file is written (tests: 0 updates them after every block); set before Open.
    void SetIndexInterval(double seconds) { m_indexInterval = seconds; }
    const RynIndexKeeper* IndexKeeper() const { return m_keeper.get(); }

private:
    bool WriteRaw(const void* bytes, uint64_t size);
    bool WriteU16(uint16_t v);
    bool WriteU32(uint32_t v);
    bool WriteU64(uint64_t v);
    bool ReadU16(uint16_t* v);
    bool ReadU32(uint32_t* v);
    bool ReadU64(uint64_t* v);
    bool ParseFormat(uint64_t payloadEnd);
    bool UseRf64() const;
    // The sizes kept on the disk while the file grows: the snapshot notes
    // how many sample bytes are written, the commit (once the disk holds
    // them) rewrites the header for those bytes. A file cut off anywhere
    // reads to its last commit.
    bool SnapshotSizes();
    bool CommitSizes();

    int64_t m_dataPosition;   // reading: payload position; writing: bytes written
    uint32_t m_dataSize;      // reading: the "data" size field
    // Reading: the end of readable sample bytes (data chunk clipped to file).
    uint64_t m_dataEnd;
    uint64_t m_fileSize;
    uint64_t m_ds64DataSize;
    uint64_t m_ds64Samples;
    bool m_haveDs64;
    bool m_haveFormat;
    bool m_rf64;
    uint64_t m_riffLimit;
    std::unique_ptr<RynIndexKeeper> m_keeper;
    double m_indexInterval = RynIndexKeeper::kIntervalSeconds;
    int64_t m_committedBytes = -1;   // the snapshot's sample bytes (-1: none)
    bool m_interim = false;          // the header of a file still growing
};
