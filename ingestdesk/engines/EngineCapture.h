// Takes frames from a device input, shows them in the viewer's canvas and,
// while a capture runs, writes them through the clip to a media file. Five
// threads move the frames through four rings: the DMA thread only reads them
// from the device into a pool of about a second of frames (the device ring),
// the GUI thread previews them when it can afford to, a modify thread fits,
// converts and encodes them for the file and the write thread stamps and
// writes them in capture order; the later stages may lag by up to the pool
// without costing a frame. The DMA and write threads ask for real-time
// scheduling. Between captures frames still flow to the preview and the
// modify stage drops them. The engine reads no stored settings: the target
// media, the framework request and the start command say everything (and
// ZAV_CAPTURE_BUFFER_FRAMES the pool's size).
//
// Frames lost all the same are counted from the frames written: a gap in
// the device's frame times between two frames of the file is that many lost
// frames, and so are the frames the device offered after the start command
// before the file's first frame, or after its last frame before the stop
// command (the device's clock read at both commands), so every frame the
// device offered between start and stop is in the file or in the count.
//
// Links: 1 device module, 2 clip, 6 canvas, 7 codec collection.
#pragma once

#include "base/common/ZAVTimeBase.h"
#include "base/system/ZAVEvent.h"
#include "base/system/ZAVLock.h"
#include "ingestdesk/engines/CaptureRing.h"
#include "media/core/RynLib.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataMedia.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CVRDCaptionDecoder608;
class RynAudioConv;
class RynDataDevice;
class RynDataVideoImage;
class RynDevice;
class RynImageAncillary;
class RynImageConv;
class RynImageConv2;
class RynImageScale;
class PreviewScaler;

class EngineCapture : public RynLib {
public:
    static constexpr int kModifyThreads = 2;
    // Status keys this engine adds for a failed write: how many writes
    // failed, and the result of the last one. Writing stops at the first.
    static constexpr int kStatusWriteFailures = 3;
    static constexpr int kStatusWriteResult = 4;
    // Status keys of the first lost frame: its time code (frame count), and
    // 0 when none was lost, 1 with a non-drop, 2 with a drop-frame code.
    static constexpr int kStatusFirstLostTimeCode = 6;
    static constexpr int kStatusFirstLostFlags = 7;
    // With key 16 (the input changed): set when the signal was lost rather
    // than changed to another format.
    static constexpr int kStatusSignalLost = 10;
    // The result of the device's reads once they kept failing during a
    // capture (the board was removed, or its ring stopped): the capture has
    // no more frames coming. 0 while the device delivers.
    static constexpr int kStatusDeviceFailure = 11;
    // A device whose reads fail this long during a capture has failed.
    static constexpr int kDeviceFailureMs = 1000;
    static constexpr int64_t kDefaultLength = 4294967295LL;
    // Device ring size bounds (ZAV_CAPTURE_BUFFER_FRAMES).
    static constexpr unsigned kMinPoolFrames = 10;
    static constexpr unsigned kMaxPoolFrames = 600;
    // During a capture a picture is previewed only while at most this many
    // frames wait in the pool.
    static constexpr unsigned kPreviewBacklog = 2;

    // What the running capture lost, or the last one once it stopped (until
    // the next start): frames missing between the first and the last frame
    // written, and the time code of the first of them.
    struct Losses {
        int64_t dropped = 0;
        int64_t firstLostTimeCode = -1;   // frame count; -1 when none was lost
        bool dropFrame = false;
        std::string firstLostText;        // "hh:mm:ss:ff", empty when none
    };
    static constexpr int64_t kStoppedStartTime = 0x7FFFFFFF00000000LL;
    // The text of a frame count in the numbering the movie's time-code
    // track gives it: above 30 frames a second frames are counted singly
    // (the track's frames-per-second is the full rate), not in pairs.
    static std::string TimeCodeText(int64_t frames, const ZAVTimeBase& rate, bool dropFrame);

    EngineCapture();
    // Closes (joining every thread). A subclass overriding a frame hook must
    // Close in its own destructor, before its part of the object goes.
    ~EngineCapture() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Open() override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    // Frame steps (overridable so tests can slow or fail one).
    virtual int ReadDeviceFrame(RynDataFrame* frame);
    // which receives the frame that holds the result: 0 the input, 1 to 3 a scratch frame.
    virtual int ModifyFrame(RynDataMedia* target, RynDataMedia* codec, RynDataFrame* frame, RynDataFrame* scratch1,
                            RynDataFrame* scratch2, RynDataFrame* scratch3, int* which);
    virtual int WriteFrame(RynDataFrame* frame);
    virtual int PreviewFrame(RynDataFrame* frame, RynDataFrame* scratch1, RynDataFrame* scratch2);
    virtual int ConvertVideo(RynDataMedia* target, RynDataFrame* current, RynDataFrame* scratch3);
    virtual int ConvertVideoForWriter(RynDataMedia* target, RynDataMedia* codec, RynDataFrame* current,
                                      RynDataFrame* scratch2);
    virtual int FitPicture(RynDataMedia* target, RynDataFrame* frame, RynDataFrame* scratch1);
    // Steps made (0 the frame's own picture, 1 scratch 1's, 2 scratch 2's), or -1.
    virtual int BuildPreview(RynDataFrame* frame, RynDataFrame* scratch1, RynDataFrame* scratch2, uint32_t fourcc,
                             int32_t width, int32_t height);
    virtual int MakePreviewImage(RynDataVideoImage* picture, int32_t width, int32_t height,
                                 RynDataVideoImage* target);
    virtual bool ConfigureCodec(RynDataDevice* device, RynDataMedia* target, RynDataMedia* codec);
    virtual int SendDeviceCommand();

    // Diagnostics and tests.
    bool isOpen() const { return m_open.load(); }
    int64_t previewInterval();
    int64_t previewCount() const { return m_previews.load(); }
    int64_t picturesPerFrame() const { return m_picturesPerFrame.load(); }
    int64_t lastSequence();
    Losses losses();
    // Frames the device ring holds (the pool between the DMA thread and the rest).
    unsigned poolFrames() const { return m_deviceRing.count(); }
    // Every frame buffer of the pool and the rings behind it has its memory
    // (allocated and touched once the first frame told the size), so the DMA
    // thread never waits for fresh pages.
    bool poolReady() const { return m_poolReady.load(); }
    // The pool size for an input of `framesPerSecond`: ZAV_CAPTURE_BUFFER_FRAMES
    // when set, else about one second of frames; within the bounds above.
    static unsigned PoolFramesFor(double framesPerSecond);

private:
    struct Params {
        int64_t length = 0;
        int64_t startTime = kStoppedStartTime;
        int64_t framesWritten = 0;
        int64_t ancillaryCounter = 0;
        int64_t timeCodeBase = -1;
        // The capture's frames by the DMA thread's sequence numbers: those
        // read from the start command on, and before the stop command.
        int64_t firstSequence = 0;
        int64_t endSequence = INT64_MAX;
        // Drop-frame flag of the time-code base (key 10 of the start): the
        // base counts frames in its own time code, which need not be the
        // input's; -1 keeps each picture's flag.
        int64_t timeCodeDropFrame = -1;
        int64_t lastSequence = 0;
        // The device's frame time (us) and time code of the last frame
        // written, and the frames lost between written frames so far.
        int64_t lastFrameTime = -1;
        int64_t lastTimeCode = 0;
        int64_t dropped = 0;
        // The device's clock (us, the unit of frame times; -1 unknown) at
        // the start command, and at the stop command once one came: every
        // frame the device offered between the two is written or counted.
        int64_t startClock = -1;
        int64_t stopClock = -1;
        // The device time of the first frame from another input (a change
        // of format or a lost signal): the capture's frames end before it.
        int64_t changeClock = -1;
        // Of the frames written: the frame rate, a frame's span in device
        // time (us), and the last drop-frame flag.
        ZAVTimeBase rate;
        double frameUs = 0;
        bool lastDrop = false;
        int64_t previewRate = 0;
        RynLib* target = nullptr;
    };

    // Fit, conversion and encoding of the frame's first picture; which as
    // for ModifyFrame.
    int ModifyPicture(RynDataMedia* target, RynDataMedia* codec, RynDataFrame* frame, RynDataFrame* scratch1,
                      RynDataFrame* scratch2, RynDataFrame* scratch3, int* which);
    // The same steps for the second picture of a two-picture frame, into
    // the second picture of the frame the first one's steps ended in.
    int ModifySecondPicture(RynDataMedia* target, RynDataMedia* codec, RynDataFrame* frame,
                            RynDataFrame* const scratch[3], int which);
    RynDevice* device();
    int deviceCommand(int64_t command);
    void setStatus(int key, int64_t value);
    void addStatus(int key, int64_t delta);
    void resetStatus();
    bool capturing();
    // Under the parameters lock: frame `sequence` belongs to the running capture.
    bool inCapture(int64_t sequence) const;
    // Frames of the capture (read before `end`) still in the rings.
    unsigned framesBefore(int64_t end);
    // Until every frame of the capture read before the stop command has been
    // written (or the capture ended, or its writes stopped moving).
    void drainForStop();
    // Under the parameters lock: the counters of one capture back to none.
    void resetCaptureCounters();
    // Under the parameters lock, for a frame about to be written with
    // device frame time t: the frames lost since the last written frame.
    int64_t lostBefore(RynData* picture, unsigned pictures, int64_t t) const;
    // Under the parameters lock, once `lost` frames were found missing
    // whose first has time code `first` (-1: not known), before the frame
    // just written or, at a stop, after the last one: counts, status and log.
    void noteLoss(int64_t first, int64_t lost, const ZAVTimeBase& rate, bool drop, bool atStop);
    // Under the parameters lock, at a stop: the frames the device offered
    // after the last frame written (or since the start, with none written)
    // up to the stop command, which no frame of the file holds.
    int64_t lostBeforeStop() const;
    // Under the device lock, after frame `frame` was read: the first frame
    // of the device's after the stop command ends the capture's frames.
    void noteReadAfterStop(RynDataFrame* frame);
    // The device lock held: a read that failed with `result` during a capture.
    void noteFailedRead(RynDevice* dev, int result);
    int start(RynData* control);
    void stop();

    void dmaLoop();
    void guiLoop();
    void modifyLoop(int number);
    void writeLoop();
    void warmLoop();
    void signalAll();
    void wakeModifyThreads();

    RynDataFramework m_request;
    RynDataFrameworkStatus m_status;
    RynDataMedia m_targetMedia;
    RynDataMedia m_codecMedia;

    // Guarded by the parameters lock.
    Params m_params;
    bool m_writeFailed = false;
    Losses m_losses;

    std::atomic<int64_t> m_sequence{0};
    std::atomic<int64_t> m_previewCounter{0};
    std::atomic<int64_t> m_framesPerSecond{30};
    std::atomic<int64_t> m_picturesPerFrame{1};
    std::atomic<int64_t> m_previews{0};
    // Whether the stage threads run (from Open) or leave (after Close).
    enum RunState : int {
        kThreadsRunning = 0,
        kThreadsStopped = 1,
    };
    std::atomic<int> m_runState{kThreadsStopped};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_paused[kModifyThreads];
    std::atomic<int64_t> m_key24{1};
    std::atomic<bool> m_captionsPreview{false};
    std::atomic<bool> m_captionsOutput{false};
    // Picture capacity of the first frame the device gave (0: none yet).
    std::atomic<int64_t> m_pictureCapacity{0};
    std::atomic<bool> m_poolReady{false};
    // Since when the device's reads fail without a break (steady clock, ms;
    // -1 while they succeed). Under the device lock.
    int64_t m_failingSince = -1;
    // The device time (picture key 18) of the newest frame read: a tick of
    // the device's frame clock.
    std::atomic<int64_t> m_lastReadTime{-1};

    std::unique_ptr<RynImageConv2> m_conv2;
    std::unique_ptr<RynImageConv> m_conv;
    std::unique_ptr<RynImageScale> m_previewScale;
    // The preview at the canvas's size in one pass (the GUI thread's only).
    std::unique_ptr<PreviewScaler> m_previewScaler;
    // The last preview BuildPreview made is PreviewScaler's own, opaque,
    // picture (GUI thread only).
    bool m_previewOpaque = false;
    std::unique_ptr<RynImageScale> m_fitScale;
    std::unique_ptr<RynAudioConv> m_audioConv;
    std::unique_ptr<RynImageAncillary> m_ancillary;
    std::unique_ptr<CVRDCaptionDecoder608> m_decoder;
    ZAVLock m_decoderLock;

    CaptureRing m_deviceRing{10};
    CaptureRing m_previewRing{8};
    CaptureRing m_writeRing{8};
    CaptureRing m_scratchRing{9};

    ZAVLock m_paramLock;
    // Held while a frame goes to the target clip: a stop waits on it, so
    // the caller may close that clip as soon as the stop returns.
    ZAVLock m_targetLock;
    ZAVLock m_mediaLock;
    ZAVLock m_statusLock;
    // The device module's own record is not guarded against two threads
    // (the DMA thread reads frames while the write thread asks for the drop
    // count): every call into it from this engine goes under this lock.
    ZAVLock m_deviceLock;
    ZAVEvent m_dmaEvent;
    ZAVEvent m_guiEvent;
    ZAVEvent m_writeEvent;
    ZAVEvent m_modifyEvents[kModifyThreads];
    std::vector<std::thread> m_threads;
};
