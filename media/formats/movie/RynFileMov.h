// The framework's own movie-file module: reads and writes movie files
// (the atom format) without any platform media library. Reading walks the atom tree
// into track records, turns the sample tables into a per-frame and per-byte
// index, and answers one video frame, one planar audio block or one caption
// sample per output frame; each frame carries its own time code. Writing
// puts every sample into one 'mdat' after a reserve at the start of the file
// that holds a valid index ('moov') of the samples written so far, renewed
// every few seconds, so that a writer killed mid-take leaves a movie every
// reader opens; the close writes the whole index. The time-code track gets a
// new sample wherever the frames' codes do not run on (a lost frame, a break
// in the source's code). Capture writes this format and playout reads it, so
// neither side may lose or invent a frame.
#pragma once
#include "media/core/file/RynFile.h"
#include "media/core/file/RynIndexKeeper.h"
#include "media/formats/movie/MovMovieRecord.h"
#include "media/formats/movie/MovTrackRecord.h"

#include <cstdint>
#include <memory>
#include <vector>

class RynDataAncillary;
class RynDataBlip;
class RynDataVideoImage;

class RynFileMov : public RynFile {
public:
    static constexpr int kMaxTracks = 32;
    static constexpr int kMaxSoundTracks = 16;
    // Queue lengths at which the writer flushes audio and captions.
    static constexpr size_t kAudioQueueLength = 16;
    static constexpr size_t kAncillaryQueueLength = 32;
    // Frames this large start on a page of the file.
    static constexpr uint64_t kAlignedFrameBytes = 1 << 20;
    // Atoms nested deeper than this are skipped: bounds the walk's stack.
    static constexpr int kMaxDepth = 24;
    // Each of the two areas of the index reserve that a written file starts
    // with holds this much at first (about 35 minutes at 29.97 with eight
    // channels of sound and captions); a longer take moves to a reserve four
    // times as large.
    static constexpr uint64_t kFirstIndexArea = 1 << 20;

    RynFileMov();
    ~RynFileMov() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Open() override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    int OpenRead() override;
    int OpenWrite() override;
    virtual int CloseWrite();

    // Reading.
    virtual bool ParseAtom(int depth, MovTrackRecord* track, uint32_t parentType);
    virtual bool ReadAtomHeader(uint32_t* type, uint64_t* size);
    MovTrackRecord* FindTrack(int n, uint32_t handlerType) const;
    int CountTracks(uint32_t handlerType) const;
    virtual bool ReadVideoSample(uint64_t frame, void* buffer, uint64_t size);
    virtual int ReadSoundBytes(MovTrackRecord* track, uint64_t position, uint8_t* buffer, uint64_t size);
    virtual bool ReadCaptionSample(uint64_t sample, uint8_t* buffer, uint64_t size);

    // Writing.
    virtual MovTrackRecord* CreateVideoTrack(RynDataVideoImage* image);
    virtual int WriteTimecodeSample(RynDataVideoImage* image);
    virtual MovTrackRecord* CreateTimecodeTrack(RynDataVideoImage* image);
    virtual int FlushSound();
    virtual MovTrackRecord* CreateSoundTrack(RynDataBlip* block, int channels);
    virtual int FlushCaptions();
    virtual MovTrackRecord* CreateCaptionTrack(bool is708);
    virtual bool WriteAtom(uint32_t type, int depth, MovTrackRecord* track, uint32_t parentType);

    // For tests and tools: the records as read or written.
    int TrackCount() const { return m_trackCount; }
    MovTrackRecord* Track(int slot) const { return slot >= 0 && slot < m_trackCount ? m_tracks[slot] : nullptr; }
    MovMovieRecord* Movie() const { return m_movie; }
    // Whether a sound track's samples are decodable and part of the audio.
    bool IsSoundTrackUsed(const MovTrackRecord* track) const;
    // Seconds between two updates of the index kept on the disk while the
    // file is written (tests: 0 updates it after every sample); set before Open.
    void SetIndexInterval(double seconds) { m_indexInterval = seconds; }
    // Test seam: the bytes of each area of the first index reserve (whole
    // 4,096-byte units), so that a test outgrows it in a few frames.
    void SetFirstIndexArea(uint64_t bytes) { m_firstArea = bytes; }
    // The keeper of the index while the file is open for writing, else null.
    const RynIndexKeeper* IndexKeeper() const { return m_keeper.get(); }

private:
    // Reading helpers.
    bool ReadBody(MovTrackRecord* track, uint32_t type, uint32_t parentType, uint64_t end, int depth,
                  bool* early);
    bool ReadContainer(MovTrackRecord* track, uint32_t type, uint64_t end, int depth);
    bool ReadU8(uint8_t* v);
    bool ReadU16(uint16_t* v);
    bool ReadU32(uint32_t* v);
    bool ReadU64(uint64_t* v);
    bool ReadRaw(void* buffer, uint64_t size);
    bool ReadPascal(std::string* text, uint64_t end);
    // Bytes left in an atom that ends at `end`, bounded by the file.
    uint64_t Remaining(uint64_t end);
    bool ReadTable(uint64_t end, uint64_t count, uint64_t entryBytes, std::vector<uint8_t>* bytes);
    bool ReadMovieHeader();
    bool ReadTrackHeader(MovTrackRecord* t);
    bool ReadMediaHeader(MovTrackRecord* t);
    bool ReadHandler(MovTrackRecord* t, uint32_t parentType, bool* early);
    bool ReadSampleDescription(MovTrackRecord* t, uint64_t end, int depth);
    bool ReadVideoEntry(MovTrackRecord* t, uint64_t entryStart, uint64_t entryEnd, uint32_t entrySize,
                        uint32_t format, uint16_t dataRef);
    bool ReadSoundEntry(MovTrackRecord* t, uint64_t entryEnd, int depth);
    bool ReadTimecodeEntry(MovTrackRecord* t, uint64_t entryEnd, int depth);
    bool ReadSampleTable(MovTrackRecord* t, uint32_t type, uint64_t end);
    bool ReadKeys(MovTrackRecord* t, uint64_t end);
    bool ReadItemList(MovTrackRecord* t, uint64_t end);
    void BuildVideoIndex(MovTrackRecord* t);
    void DescribeVideo(MovTrackRecord* t);
    void DescribeSound();
    void DescribeTimecode();
    void DescribeMetadata();
    int ReadFrame(RynDataVideoImage* image);
    int ReadBlock(RynDataBlip* block);
    int ReadCaption(RynDataAncillary* anc);
    void DnxFieldMode(const MovTrackRecord* t, int* mode);
    // The caption sample shown at the clip's frame and the place of the
    // frame's pair in it; false when the frame has no caption sample.
    bool LocateCaption(const MovTrackRecord* t, int64_t frame, uint64_t* sample, uint64_t* pair);
    bool LocateSample(const MovTrackRecord* t, uint64_t sample, uint64_t* offset) const;
    // A large uncompressed frame read straight from the disk into the
    // image's memory, where the I/O module has direct reads: the whole
    // sectors around the sample, the image's buffer offset (key 22) at the
    // sample, key 10 = that offset plus `size`. False when the frame is to
    // be read through the system cache instead.
    bool ReadVideoSampleDirect(const MovTrackRecord* t, uint64_t frame, RynDataVideoImage* image, uint64_t readSize,
                               uint64_t size);

    // Writing helpers.
    int WriteFrame(RynDataVideoImage* image);
    void SetMovieHeaderForTrack(uint32_t timeScale);
    // The video ("vide") or time-code ("tmcd") track, made on its first frame.
    MovTrackRecord* FrameTrack(RynDataVideoImage* image, uint32_t handler, const ZAVTimeBase& rate);
    MovTrackRecord* NewTrack();
    bool WriteBody(uint32_t type, MovTrackRecord* t, uint32_t parentType, int depth);
    bool WriteSampleDescription(MovTrackRecord* t);
    bool PutBytes(const std::vector<uint8_t>& bytes);
    // Pads 'mdat' so that the next frame starts on a sector (written
    // unbuffered) or a page (a frame of kAlignedFrameBytes or more).
    bool AlignForFrame(uint64_t frameBytes);

    // The index kept on the disk while the file grows. The file starts with
    // a reserve of two areas; the index readers find lies in one of them
    // (area 0: at the reserve's start; area 1: behind a 'free' over area 0),
    // and each update is written to the other one first (the snapshot), then
    // switched to with one unit written at the reserve's start (the commit),
    // so that neither a kill nor a torn write leaves a file without a whole
    // index. Samples follow the reserve in an 'mdat' running to the end of
    // the file until the close, which writes the full index the same way (or
    // after the samples when the reserve is too small) and sizes 'mdat'.
    struct Segment {
        uint64_t reserveBase, reserveSize;   // an earlier reserve,
        uint64_t header, end;                // its samples' 'wide'+'mdat' and their end
    };
    bool SnapshotIndex();
    bool CommitIndex();
    bool WriteArea(int area, const std::vector<uint8_t>& image);
    // The index ('moov', then the time-code samples in an 'mdat' of their
    // own, then a 'free' up to `freeEnd` when that is not 0) for file offset
    // `base`; false when it would pass `limit`.
    bool BuildIndexImage(uint64_t base, uint64_t freeEnd, uint64_t limit, std::vector<uint8_t>* image);
    void PrepareIndexRecords();
    bool GrowReserve(uint64_t end, uint64_t needed);
    // The snapshot while a larger reserve is not linked to yet.
    bool SnapshotLinked();
    bool FinishIndex(uint64_t end);
    bool PatchMdatSize(uint64_t header, uint64_t end);
    // Writes bytes [from, size) of an image that starts at `position` to
    // their place (`position` + from), in whole units of aligned memory.
    bool WriteImageAt(uint64_t position, const std::vector<uint8_t>& bytes, size_t from = 0);
    bool SyncFile();
    // Gives a reserve [at, at + size) (whole units) blocks on the disk now,
    // so that the index written into it later never meets a full disk; over
    // a file system that cannot allocate, by writing it with zeros. Leaves
    // the file position anywhere.
    bool AllocateReserve(uint64_t at, uint64_t size);
    static std::vector<uint8_t> FreeHeader(uint64_t size);
    static std::vector<uint8_t> MdatHeader();
    void IndexTimecodeChunk(MovTrackRecord* tc, uint64_t at);

    std::unique_ptr<RynIndexKeeper> m_keeper;
    double m_indexInterval = RynIndexKeeper::kIntervalSeconds;
    uint64_t m_firstArea = kFirstIndexArea;
    uint64_t m_unit = 4096;          // writes to the reserve: whole units, aligned
    uint64_t m_reserveBase = 0, m_reserveSize = 0;
    uint64_t m_mdatHeader = 0;       // the samples' 'wide'+'mdat'
    int m_activeArea = -1;           // the area readers find (-1: none yet)
    int m_pendingArea = -1;          // written, waiting for its commit
    std::vector<uint8_t> m_pendingFlip;   // the commit's one unit,
    uint64_t m_pendingFlipAt = 0;         // written here
    bool m_pendingLink = false;           // the commit links to a larger reserve
    bool m_linkOwed = false;              // readers still look at an earlier reserve,
    uint64_t m_linkBase = 0;              // this one
    std::vector<Segment> m_hidden;   // earlier reserves, after a growth
    std::vector<uint8_t>* m_sink = nullptr;   // atoms are built here when set

    void ReleaseRecords();
    // Writing: the time-code track's samples, one per run of consecutive
    // codes, written with each index. Reading: the video frame each
    // time-code sample starts at and its code.
    struct TimecodeRun {
        uint64_t firstFrame;
        uint32_t value;
        uint32_t frames;
    };
    // Takes every sample at or after file offset `cut` out of the index (video
    // frames with their time codes, sound and caption chunks): the index may
    // then be written over them.
    void DropSamplesFrom(uint64_t cut);
    void IndexTimecodeRuns(MovTrackRecord* tc);
    std::vector<TimecodeRun> m_timecodeRuns;
    uint32_t m_previousTimecode = 0;   // the last written frame's own code

    MovTrackRecord* m_tracks[kMaxTracks];
    int m_trackCount;
    MovMovieRecord* m_movie;
    bool m_read;
    bool m_fragmented = false;   // 'moof' fragments or an 'mvex' seen while parsing
    bool m_directOff = false;    // a direct read failed: this file reads through the cache
    uint64_t m_fileSize;
    bool m_soundUsed[kMaxTracks];
};
