// The AVI file module: writes RIFF AVI files with one video stream (any
// codec's bytes, named only by the media's four-character code) and at most
// one stream of interleaved little-endian integer PCM, switching to the
// OpenDML form (further "AVIX" segments, super indexes, "ix00"/"ix01") once
// a segment grows past 1 GiB; and reads such files and AVIs of other
// origins through their OpenDML indexes or, failing those, "idx1".
// The header keeps a fixed size (8,200-byte reserves per stream, 268 bytes
// for "odml"), so splitting and closing rewrite headers in place and never
// move frame data.
#pragma once
#include "media/core/file/RynFile.h"
#include "media/core/file/RynIndexKeeper.h"
#include "media/formats/avi/AviFileState.h"
#include "media/formats/avi/AviStream.h"

#include <cstdint>
#include <memory>
#include <vector>

class RynFileAvi : public RynFile {
public:
    static constexpr int kMaxStreams = 16;
    // A segment longer than this is closed and a new "AVIX" one begun.
    static constexpr uint64_t kSegmentLimit = 1073741824;
    // Room in each stream list for "indx" and the "JUNK" after it.
    static constexpr uint32_t kStreamReserve = 8192;
    // Super-index entries that fit in the reserve: one per segment.
    static constexpr uint32_t kMaxSuperEntries = 510;
    // Audio blocks gathered into one "01wb" chunk.
    static constexpr size_t kBlocksPerAudioChunk = 16;
    // Entries of the standard indexes ("ix00", "ix01") each segment reserves
    // at the start of its "movi" list for the index kept on the disk while
    // the file grows (at most, and at least); a segment whose reserve is full
    // is closed as one past the length limit is.
    static constexpr uint32_t kReserveVideoEntries = 16384;
    static constexpr uint32_t kReserveAudioEntries = 2048;
    static constexpr uint32_t kMinReserveEntries = 64;

    RynFileAvi();
    ~RynFileAvi() override;

    int Open() override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    int OpenRead() override;
    int OpenWrite() override;
    virtual int CloseWrite();

    // Reads a chunk's id, its size (odd sizes counted with their pad byte)
    // and, for "RIFF" and "LIST", the form or list type.
    virtual bool ReadChunkHeader(uint32_t* id, uint64_t* size, uint32_t* formType);
    // Parses one chunk at the current position, descending into the lists
    // it knows; false ends the parse.
    virtual bool ParseChunks(int level, AviStream* stream);
    // Writes one chunk and everything under it, then patches its size.
    virtual bool WriteChunk(uint32_t id, uint32_t argument, AviStream* stream);
    virtual AviStream* FindStreamEntry(int n, uint32_t fccType);
    virtual int CountStreamEntries(uint32_t fccType);
    virtual int WriteAudioChunk();
    virtual int SplitRiffSegment(bool first, bool final);
    virtual int InfoFromMetadata();
    virtual int MetadataFromInfo();

    // Test seam: lowers the segment length beyond which the writer splits,
    // so the OpenDML form can be checked without writing 1 GiB.
    void SetSegmentLimit(uint64_t limit) { m_segmentLimit = limit; }
    bool IsOpenDml() const { return m_openDml != 0; }
    const AviFileState* State() const { return m_state.get(); }
    // Seconds between two updates of the index kept on the disk while the
    // file is written (tests: 0 updates it after every chunk); set before Open.
    void SetIndexInterval(double seconds) { m_indexInterval = seconds; }
    const RynIndexKeeper* IndexKeeper() const { return m_keeper.get(); }

private:
    void DeleteRecords();
    // Reading helpers (RynFileAviRead.cpp).
    bool ReadPayload(uint64_t size, std::vector<uint8_t>* bytes);
    bool ParseStreamFormat(AviStream* stream, const std::vector<uint8_t>& payload);
    bool ParseIndexChunk(AviStream* stream, const std::vector<uint8_t>& payload);
    bool ParseOldIndex(uint64_t size);
    void BuildOpenDmlIndex(AviStream* stream, std::vector<AviIndexEntry>* index, bool audio);
    void BuildOldIndex();
    // Where idx1 offsets count from: the "movi" list-type code or the file's start (0).
    uint64_t OldIndexBase();
    // Whether a chunk whose id is `rawId` (as idx1 holds it) begins at `at`.
    bool ChunkIdAt(uint64_t at, uint32_t rawId);
    void ScanMovi();
    void DescribeVideo();
    void DescribeAudio();
    int ReadVideo(RynData* image);
    int ReadAudio(RynData* block);
    AviFileState& StateForReading();
    // Writing helpers (RynFileAviWrite.cpp).
    bool WriteRecord(const std::vector<uint8_t>& bytes);
    bool WriteZeros(uint64_t count);
    bool WriteBody(uint32_t id, uint32_t argument, AviStream* stream, uint64_t payloadStart);
    bool WriteStandardIndex(uint32_t id, uint64_t payloadStart);
    int WriteVideo(RynData* image);
    void DescribeWrittenVideo(RynData* picture);
    int WriteAudio(RynData* block);

    // The index kept on the disk while the file grows: each segment's
    // "movi" list starts with a standard index per stream, reserved at the
    // segment's start. A snapshot writes the entries of the chunks written
    // since the last one into them (past the count they declare); its
    // commit raises their counts, sets the segment's sizes and rewrites the
    // first header's stream lists with super indexes naming the finished
    // segments' indexes and the reserve, so that a file cut off anywhere
    // reads as an OpenDML file to its last commit. At the close the final
    // indexes take over and the reserves become "JUNK".
    struct Reserve {
        uint64_t position;      // its "ix00"; "ix01" follows when there is sound
        size_t videoFirst;      // the segment's first entries in the data indexes
        size_t audioFirst;
        uint32_t videoWritten;  // entries already in the file
        uint32_t audioWritten;
    };
    struct Snapshot {
        size_t reserve = 0;            // which reserve
        uint32_t video = 0, audio = 0; // entries it declares
        uint64_t end = 0;              // the samples it covers end here
        uint64_t segmentStart = 0, moviPosition = 0;
        size_t superEntries[2] = {0, 0};
        AviFileState::MainHeader main;
        AviStream::Header headers[2];
        AviStream::VideoFormat videoFormat;
        uint32_t dmlhTotalFrames = 0;
    };
    bool WriteReserve();
    bool ReserveFull() const;
    uint64_t ReserveBytes() const;
    bool SnapshotIndex();
    bool CommitIndex();
    bool WriteAt(uint64_t position, const std::vector<uint8_t>& bytes);
    bool SyncFile();

    std::unique_ptr<RynIndexKeeper> m_keeper;
    double m_indexInterval = RynIndexKeeper::kIntervalSeconds;
    std::vector<Reserve> m_reserves;
    Snapshot m_snapshot;
    bool m_snapshotTaken = false;
    uint32_t m_reserveVideo = kReserveVideoEntries;   // this file's reserves
    uint32_t m_reserveAudio = kReserveAudioEntries;

    std::unique_ptr<AviStream> m_streams[kMaxStreams];
    std::unique_ptr<AviFileState> m_state;
    uint32_t m_streamCount;
    uint8_t m_openDml;
    // Reading: the streams whose data the reads use (null when absent or
    // not usable), and the file's size bounding every count read from it.
    AviStream* m_videoStream;
    AviStream* m_audioStream;
    int m_videoSlot;
    int m_audioSlot;
    uint64_t m_fileSize;
    // Writing: the final rewrite of the first segment repeats its standard
    // indexes, which must not be collected twice.
    bool m_finalRewrite;
    uint64_t m_segmentLimit;
};
