// Plays a clip out of a device output. A play clock advances a position by
// the speed; a read thread fills frames from the clip, a modify thread brings
// them to the device's frame-buffer format and a transfer thread hands them to
// the device module when its queue has room. The user interface talks to the
// engine only through framework records and control commands; the threads see
// those through the pending command, the clock values (under the clock lock)
// and the pipeline state.
//
// Links: 1 device module, 2 clip, 6 canvas, 7 codec collection.
#pragma once

#include "base/common/ZAVTimeBase.h"
#include "base/system/ZAVEvent.h"
#include "base/system/ZAVLock.h"
#include "captions/CVRDCaptionDecoder608.h"
#include "captions/CVRDCaptionDecoder708.h"
#include "captions/VRDSharedRef.h"
#include "ingestdesk/engines/FrameRing.h"
#include "media/core/RynLib.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/ZAVAudioBase.h"
#include "media/core/data/RynDataBlip.h"
#include "media/processing/RynAudioConv.h"
#include "media/processing/RynAudioPattern.h"
#include "media/processing/image/RynImageConv.h"
#include "media/processing/image/RynImageConv2.h"
#include "media/processing/image/RynImagePattern.h"
#include "media/processing/image/PreviewScaler.h"
#include "media/processing/image/RynImageScale.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <thread>
#include <vector>

class RynDevice;
class RynDataVideoImage;

class EnginePlayback : public RynLib {
public:
    // Status key counting frames that could not be read from the clip.
    static constexpr int kStatusUnreadable = 3;
    static constexpr int kModifyThreads = 3;
    // Frames read, decoded and converted ahead of the board (the output
    // ring): about one second of the output's frames, ZAV_PLAYOUT_BUFFER_FRAMES
    // when set, never fewer than kMinPoolFrames nor more than kMaxPoolFrames.
    static constexpr unsigned kMinPoolFrames = 10;
    static constexpr unsigned kMaxPoolFrames = 600;
    static unsigned PoolFramesFor(double framesPerSecond);
    unsigned poolFrames() const { return m_outputRing.count(); }
    // Every pool frame has its memory (the read thread gives it while idle).
    bool poolWarm() const { return m_poolWarm.load(); }

    EnginePlayback();
    // Closes (joining every stage). A subclass that overrides a stage hook
    // must Close in its own destructor, before its part of the object goes.
    ~EnginePlayback() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Open() override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    // n limited to 0..3; modify thread k works only while k < n.
    void setModifyThreadCount(int n);
    // Advances the play clock by the speed; the new frame or -1 at the end.
    int64_t nextPlayPosition();
    bool isPlaying() const { return m_playing.load(); }
    // The pipeline's stages: running, held (rings emptied, the board
    // stopped; Open leaves it here) or closed (every stage thread leaves).
    enum PipelineState : int {
        kPipelineRunning = 0,
        kPipelineHeld = 1,
        kPipelineClosed = 2,
    };
    int pipelineState() const { return m_state.load(); }
    double speed();
    int64_t currentPosition();
    bool isOpen() const { return m_open.load(); }

    // Fitted preview of a picture in a canvas of that size: 'BGRA' pixels
    // (or, with the preview off, only their description) in one of the
    // scratch frames; the number of steps taken (1: scratch 1, 2: scratch 2,
    // 0: none needed, negative: failed).
    int buildPreview(RynDataFrame* frame, uint32_t fourcc, int32_t width, int32_t height, RynDataFrame* scratch1,
                     RynDataFrame* scratch2);

protected:
    // The decode/convert step, a hook so a test can slow it down. 0 or 15
    // when usable; the finished picture is then the frame's own (decoded and
    // converted pictures are swapped in from the scratch frames, never copied).
    virtual int ModifyFrame(RynDataFrame* frame, RynDataFrame* scratch1, RynDataFrame* scratch2);
    // Preview of a frame handed to the device: scratch frame 1 or 2 (the
    // answer) holds it; 0 when the frame itself is already the preview;
    // negative on failure.
    int makePreview(RynDataFrame* frame, RynDataFrame* scratch1, RynDataFrame* scratch2);

private:
    enum PendingKind { kNoCommand = 0, kPlay = 1, kSeek = 2, kStopCmd = 3 };

    RynDevice* device();
    int deviceCommand(int64_t command);
    void startPlay(int64_t speedPercent, int64_t startTime, bool range);
    void stopPlay();
    void holdPipeline();
    void restartPipeline();
    void setPending(int kind, int64_t position);
    void checkPlayEnd(int64_t position);
    void updateDroppedFrames();
    int readFrameAt(RynDataFrame* frame, int64_t clipIndex, bool single);
    int readBlackPicture(RynDataVideoImage* image, int64_t clipIndex);
    void readSound(RynDataFrame* frame, int64_t clipIndex, bool single);
    // Whether the picture can be played: a plain pixel format, or one the
    // codec collection decodes.
    bool canShow(uint32_t fourcc);
    void feedCaptions(RynDataFrame* frame);
    bool burnCaptions(RynDataVideoImage* image);
    void applyRequestLocked();
    // Device video format for the clip's raster at its own or the requested rate.
    int clipVideoFormat();
    // The sound format the device takes (rate, sample size, channels).
    ZAVAudioBase deviceAudioFormat();
    void startThreads();
    void joinThreads();
    // Names the calling stage's thread ("zav-pb-read" ...): top -H shows it,
    // and the benchmark weighs each stage's CPU by it.
    static void nameThread(const char* name);
    void signalModify();
    // Notes the frame period of the device's video format `index`.
    void noteOutputFormat(int index);

    // Gives the next pool frame's picture buffer its memory (one a call);
    // false when every one has it.
    bool warmPoolFrame();
    void readLoop();
    void modifyLoop(int number);
    void transferLoop();
    // The transfer thread is done with the device (m_transferring cleared;
    // the screen thread woken when it waits for that).
    void endTransfer();
    // The board's ring holds its pre-roll: the output runs now, or once the
    // pool holds its margin too (waitForPool).
    void endBoardPreRoll();
    // One turn of the output's wait for the pool: a tick of the board's
    // clock, or the resume once the pool is ready or the wait is over.
    void waitForPool();
    void guiLoop();
    void screenLoop();
    void startTimerLoop();

    RynDataFramework m_request;
    RynDataFrameworkStatus m_status;
    std::atomic<int> m_state{kPipelineHeld};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_startTimePending{false};
    bool m_loop = false;
    bool m_range = false;
    std::atomic<bool> m_videoOn{true};
    std::atomic<bool> m_audioOn{true};
    std::atomic<bool> m_previewOn{true};
    std::atomic<bool> m_captionsOut{false};
    std::atomic<bool> m_captionsPreview{false};
    std::atomic<bool> m_firstRead{false};

    // Guarded by the clock lock.
    double m_playPosition = 0;
    double m_speed = 1.0;
    int64_t m_currentPosition = -1;
    // The sequence of the first frame of the command the read thread took
    // last: frames shown from before it are not the position.
    int64_t m_commandSequence = 0;
    int64_t m_inPoint = 0;
    int64_t m_outPoint = 0;
    int64_t m_mediaIn = 0;
    int64_t m_mediaOut = 0;
    int64_t m_startTime = 0;

    std::atomic<int64_t> m_preRollCount{0};
    int64_t m_preRollLength = 0;
    // After the board's pre-roll the output waits until the pool holds this
    // many frames ready (half the pool, or what is left to play), so that
    // play starts with a margin on a busy machine; for at most
    // m_poolWaitTickCap ticks of the board's clock (about a second), counted
    // by the transfer thread, which the same clock paces.
    std::atomic<int64_t> m_poolPreRoll{0};
    std::atomic<bool> m_poolWaiting{false};
    int64_t m_poolWaitTicks = 0;
    int64_t m_poolWaitTickCap = 30;
    int64_t m_droppedBase = -1;
    int64_t m_droppedCount = 0;

    // Guarded by the pending-command lock.
    int m_pendingKind = kNoCommand;
    int64_t m_pendingPosition = 0;
    int m_currentKind = kNoCommand;
    int64_t m_currentCommandPosition = 0;
    int32_t m_lastCommand = 0;

    ZAVTimeBase m_timeBase;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_displayWidth = 0;
    uint32_t m_fourcc = 0;
    // The clip's frames (its video track's length); 0 for a clip without
    // pictures.
    int64_t m_clipFrames = 0;
    int64_t m_interlace = 0;
    int m_deviceVideoFormat = 0;
    int m_clipVideoFormat = 0;
    int m_devicePixelFormat = 0;
    int32_t m_deviceWidth = 0;
    int32_t m_deviceHeight = 0;
    uint32_t m_deviceFourcc = 0;
    bool m_segmented = false;
    ZAVAudioBase m_deviceAudio;
    // Codecs the collection on link 7 decodes, listed at Open.
    std::set<uint32_t> m_decodable;

    // Owned processing modules, opened with the engine. The patterns, the
    // audio converter and the clip's sound block belong to the read thread;
    // the scalers to the GUI thread; the frame-buffer converter is
    // stateless and shared by the modify and GUI threads.
    RynImageConv2 m_conv2;
    RynImageConv m_convert;
    RynImageScale m_scale1;
    RynImageScale m_scale2;
    PreviewScaler m_previewScaler;   // the GUI thread's only
    RynAudioConv m_audioConv;
    RynImagePattern m_pattern;
    RynAudioPattern m_audioPattern;
    RynDataBlip m_clipSound;

    VRDSharedRef<CVRDCaptionDecoder608> m_decoder608;
    bool m_decoder608Blank = false;   // reset and given nothing since (under m_captionLock)
    VRDSharedRef<CVRDCaptionDecoder708> m_decoder708;
    ZAVLock m_captionLock;
    // Frames the screen lags behind the device, for the GUI thread.
    std::atomic<int32_t> m_skipCount{0};
    std::atomic<int64_t> m_previewsShown{0};
    // The device output's frame period (0 when not known), for the screen
    // thread's wait for the device's next frame.
    std::atomic<int64_t> m_outputFrameNs{0};
    // The longest wait of the screen thread with no preview to show (the GUI
    // thread and Close signal the screen event sooner).
    static constexpr int64_t kScreenIdleWaitMs = 50;
    // The longest wait of the GUI thread with no frame to preview (what
    // gives it one signals the GUI event sooner).
    static constexpr uint32_t kGuiIdleWaitMs = 50;
    // What the screen thread last learnt from the device, for the GUI
    // thread's choice whether to wake it: the stamp, and until when
    // (steady clock, ns) it stands; whether it waits for no preview at all.
    std::atomic<int64_t> m_screenStamp{INT64_MIN};
    std::atomic<int64_t> m_screenStampUntil{0};
    std::atomic<bool> m_screenIdle{false};
    // The GUI thread found no free screen slot: the screen thread signals
    // the GUI event when it frees one.
    std::atomic<bool> m_guiWantsScreenSlot{false};
    // The screen thread waits for the transfer thread to be done with the
    // device before it asks for its stamp (at most this long).
    std::atomic<bool> m_screenAwaitsTransfer{false};
    static constexpr uint32_t kScreenTransferWaitMs = 5;

    FrameRing m_readRing{10};
    FrameRing m_outputRing{10};
    FrameRing m_screenRing{8};
    FrameRing m_scratchRing{8};
    int64_t m_sequence = 0;
    std::atomic<int> m_modifyCount{1};
    std::atomic<bool> m_transferring{false};
    std::atomic<int64_t> m_unreadable{0};
    // The clip frame last read when it could not be read, else -1 (read
    // thread only).
    int64_t m_lastUnreadable = -1;
    // Bytes every pool picture is given ahead of use (the device frame, or
    // the clip's picture when larger), and the read thread's place in that.
    int64_t m_deviceFrameBytes = 0;
    std::atomic<int64_t> m_warmBytes{0};
    std::atomic<bool> m_poolWarm{false};
    unsigned m_warmCursor = 0;

    ZAVLock m_clockLock;
    ZAVLock m_pendingLock;
    ZAVLock m_modifyLock;
    ZAVLock m_statusLock;
    ZAVEvent m_readEvent;
    ZAVEvent m_modifyEvents[kModifyThreads];
    ZAVEvent m_transferEvent;
    ZAVEvent m_guiEvent;
    ZAVEvent m_screenEvent;
    std::vector<std::thread> m_threads;
    std::thread m_startTimer;
};
