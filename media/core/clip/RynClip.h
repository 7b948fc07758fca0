// The module through which the system reads or writes one clip: a main
// media file with optional side files next to it (an audio file, SCC and
// MCC caption files), or a numbered sequence of still-image files, one
// file per frame. It chooses a parser for every file from the parser
// registry, gives each parser an I/O module of its own at link 1, routes
// video images, audio blocks and ancillary objects to the right parser
// under one lock per stream, and keeps the stream flags that say what the
// clip holds and where each stream lives.
//
// Locks: the access lock guards Open, Close, Query and Set; the video,
// audio and caption locks guard the calls into the main, side-audio and
// caption parsers, so that engine threads may read or write the streams of
// one clip at once. Two are held together only as caption, then video.
#pragma once

#include "base/system/ZAVLock.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/RynLib.h"

#include <atomic>
#include <cstdint>

class RynClip : public RynLib {
public:
    // Stream flags.
    enum : uint64_t {
        kWritable = 0x01,
        kReadable = 0x02,
        kFrames = 0x04,
        kAudio = 0x08,
        kSideAudio = 0x10,
        kCaptions = 0x20,
        kStill = 0x40,
        kSequence = 0x80,
    };
    enum Slot { kMain = 0, kSideAudioSlot = 1, kScc = 2, kMcc = 3, kSlotCount = 4 };

    RynClip();
    ~RynClip() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Open() override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    virtual bool IsOpen();
    virtual uint64_t GetFlags();
    // The status of the last side file (audio or captions) that could not
    // be opened for writing at Open, or 0 when every one opened.
    virtual int GetSideFileStatus();
    // Pictures and sound blocks written since the clip was opened for writing.
    int64_t VideoFramesWritten() const { return m_videoWritten.load(); }
    int64_t AudioBlocksWritten() const { return m_audioWritten.load(); }
    // Has Close delete the files this clip has open (main and side files),
    // each by the module that made it: a clip that got nothing is not left
    // behind as an empty file.
    void DiscardFilesOnClose();

    // A new, unopened parser of the type name (built-in classes, then the
    // plug-in parser libraries), or null; owned by the caller.
    static RynLib* CreateParserByName(const RynPath& typeName);
    // Makes the parser, hands it its data objects, its I/O module at link 1
    // and this clip's message sink and performance flag, and opens it.
    RynLib* CreateParser(const RynPath& typeName, RynData* first, RynData* second, RynLib* io);
    // The first parser, preferred type first, that claims the extension and
    // opens the file; flags receives its extension entry's flags.
    RynLib* OpenParserForFile(const RynPath& path, RynData* first, RynData* second, RynLib* io,
                              int64_t* flags = nullptr);

    bool FindSideAudioFile(const RynPath& path, uint64_t flags, RynPath* out);
    bool FindSideCaptionFile(const RynPath& path, uint64_t flags, int index, RynPath* out);
    static bool FileCanBeOpened(const RynPath& path);
    static bool MakeSequenceFramePath(const RynPath& base, int64_t n, RynPath* out);

    // Told when a clip has opened its main file for writing (writing true)
    // and when it has closed it again, complete on disk (writing false), on
    // the thread that opens or closes the clip. One observer per process;
    // null removes it. Lets a reader wait for a file being captured.
    using WriteObserver = void (*)(const RynPath& path, bool writing);
    static void SetWriteObserver(WriteObserver observer);

private:
    int OpenForRead();
    int OpenForWrite();
    int QueryMedia(RynData* data);
    int ReadVideo(RynData* image);
    int ReadAudio(RynData* block);
    int ReadAncillary(RynData* anc);
    // Whether a caption read left a packet or a pair that carries captions.
    static bool HoldsCaptions(RynData* anc);
    // The two CEA-608 null pairs (odd parity): a frame without captions.
    static constexpr int64_t kNoCaptionPairs = 0x80808080;
    int WriteVideo(RynData* image);
    int WriteAudio(RynData* block);
    int WriteAncillary(RynData* anc);
    int AudioLinks(RynData* block, int result);
    // Opens a side file for writing into a slot, reporting a failure.
    void OpenSideForWrite(int slot, const RynPath& sidePath);
    int ReleaseModules();

    RynDataClip m_clip;
    RynDataMedia m_media;
    RynDataFile m_file;
    RynLib* m_io[kSlotCount];       // owned
    RynLib* m_parser[kSlotCount];   // owned
    uint8_t m_open;
    uint64_t m_flags;
    uint8_t m_pathRecorded;
    uint8_t m_captionsToMain;
    int m_sideFileStatus;
    std::atomic<int64_t> m_videoWritten{0};
    std::atomic<int64_t> m_audioWritten{0};
    ZAVLock m_accessLock;
    ZAVLock m_videoLock;
    ZAVLock m_audioLock;
    ZAVLock m_captionLock;
};
