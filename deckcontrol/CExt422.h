// A deck-control channel speaking the Sony 9-pin RS-422 command set (and, in
// the plug-in build, the SR serial framing of decks that answer it): frames
// and exchanges, the line state and probe, the deck commands, status and
// time-code reads, deck identification and the channel's deck values.
#pragma once

#include "deckcontrol/CExt.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

class CExt422 : public CExt {
public:
    explicit CExt422(const char* key);
    ~CExt422() override;

    // Selects the plug-in build's behaviour (SR decks, probing deck
    // operations) for channels constructed afterwards.
    static void SetPluginBuild(bool on);
    static bool PluginBuild();

    int32_t Open(int32_t channel) override;
    int32_t Close() override;
    int32_t ProcessCommand(Mivok* record) override;

    // One 9-pin exchange: 0 success, -1 NAK or no frame, 1 no or bad reply.
    // The frame's checksum byte is written in place; reply holds 18 bytes.
    int32_t vExtSerial(uint8_t* frame, uint8_t* reply);
    // One SR exchange: -1 no frame, 0 sent without reply buffer, 1 read.
    // reply must hold at least kSrReplySize bytes.
    int32_t vExtSr(uint8_t* frame, uint8_t* reply);
    // The line test: query form 0 usable / -1 not; probe form runs one
    // step of the line probe (0 the deck answered, 1 not).
    int32_t CheckLine(bool query);

    // Deck operations.
    int32_t ReadTimecodeOfKind(int32_t kind) override;
    int32_t StatusCopy(Mivok* record) override;
    int32_t ClipNameRequest(char* buffer, int32_t first) override;
    int32_t ClipLoad(const char* name, int32_t in, int32_t out, int32_t unused) override;
    int32_t Play(int32_t speed, int32_t from, int32_t to) override;
    int32_t DeferredSet(int32_t unused, int32_t in, int32_t out, const char* name) override;
    int32_t Cue(int32_t frame) override;
    int32_t Stop(int32_t frame) override;
    int32_t RecordSetup(const char* name, int32_t in, int32_t out) override;
    int32_t Record(int32_t in, int32_t out) override;
    int32_t Edit(int32_t in, int32_t out, int32_t preview) override;
    int32_t PrerollCue(int32_t preroll) override;
    int32_t EditPreset(int32_t video, int32_t audio, int32_t info) override;
    int32_t EditOn() override;
    int32_t EditOff() override;
    int32_t UpdateStatus() override;
    int32_t ReadTimecode(int32_t* halfInterval) override;
    virtual int32_t Seek(int32_t frame);
    virtual int32_t ReservedMinus1b() { return -1; }
    virtual int32_t ClipSelect(const char* name);
    virtual int32_t SelectPort(int32_t port) { (void)port; return 0; }
    virtual int32_t NearEnd();
    virtual int32_t LineTest();
    int32_t Transfer(Mivok* record);
    int32_t IdentifyDeck();
    int32_t DeviceTypeName(char* buffer);

    // The plug-in channel's named operations: the device-type query (with
    // the forced-type log lines), a record cue by clip name (no traffic on
    // an SR deck), and the protocol and device names by protocol kind.
    // Text buffers hold at least 256 bytes.
    int32_t QueryDeviceType();
    int32_t CueRecordByName(const char* name, int32_t start, int32_t end);
    int32_t GetProtocolName(char* text);
    int32_t GetDeviceName(char* text);

    static int32_t SpeedToSony(int32_t speed);
    static int32_t SonyToSpeed(int32_t coarse, int32_t fine);
    static int32_t SpeedTable(int32_t n);

    // Values of this channel.
    int32_t GetValue1() override;
    int32_t GetValue2() override { return -1; }
    int32_t SetValue2(int32_t) override { return -1; }
    int32_t GetValue3() override;
    int32_t SetValue3(int32_t) override { return -1; }
    int32_t GetValue4() override;
    int32_t GetValue5() override;
    int32_t GetValue6() override;
    int32_t GetValue7(int32_t* out) override;
    int32_t SetValue7(int32_t source) override;
    int32_t GetValue8(int32_t* out) override;
    int32_t SetValue8(int32_t type) override;
    int32_t GetValue11() override;
    int32_t SetValue11(int32_t frame) override;
    int32_t GetValue13() override;
    int32_t SetValue13(int32_t frame) override;
    int32_t GetValue15() override;
    int32_t SetValue15(int32_t v) override;
    int32_t GetValue16() override;
    int32_t SetValue16(int32_t v) override;
    int32_t GetValue17() override;
    int32_t SetValue17(int32_t seconds) override;
    int32_t GetValue18() override;
    int32_t SetValue18(int32_t seconds) override;
    int32_t GetValue19() override;
    int32_t SetValue19(int32_t on) override;
    int32_t GetValue20() override;
    int32_t SetValue20(int32_t v) override;
    int32_t GetValue90(char* name, Mivok* record) override;
    int32_t GetValue91(char* name, Mivok* record) override;
    int32_t GetValue92(char* name, Mivok* record) override;
    int32_t GetValue95(char* name, Mivok* record) override;
    int32_t GetAudioMask() override;
    int32_t GetVideoMask() override;
    int32_t GetInfoMask() override;
    int32_t GetValue103(int32_t* out) override;
    int32_t GetValue104(int32_t* out) override;
    int32_t GetValue106(int32_t* out) override;
    int32_t SetValue106(int32_t audio) override;
    int32_t GetValue107(int32_t* out) override;
    int32_t SetValue107(int32_t video) override;
    int32_t GetValue109(int32_t* out) override;
    int32_t SetValue109(int32_t mode) override;
    int32_t GetValue200(int32_t audio, int32_t* out) override;
    int32_t GetValue201(int32_t audio, int32_t* out) override;
    int32_t SetValue400(int32_t sub, int32_t value) override;
    int32_t GetValue605(int32_t video, int32_t* start, int32_t* end) override;
    int32_t SetValue605(int32_t video, int32_t value) override;
    int32_t GetValue900(int32_t* out, char* name) override;
    int32_t SetValue902(int32_t value) override;
    int32_t SetValue903(int32_t value) override;
    int32_t GetValue914(char* text) override;
    int32_t GetValue915() override;
    int32_t SetValue915(int32_t value) override;
    int32_t GetValue916(int32_t* out) override;
    int32_t SetValue916(int32_t type) override;
    int32_t GetValue1000() override;
    int32_t GetValue1003() override;
    int32_t SetValue1003(int32_t v) override;
    int32_t GetValue1009() override { return -1; }
    int32_t SetValue1009(int32_t) override { return -1; }
    int32_t GetValue1014(int32_t* start, int32_t* end) override;
    int32_t SetValue1017(int32_t v) override;
    int32_t SetValue1018(int32_t v) override;
    int32_t SetValue1019(int32_t v) override;
    int32_t SetValue1020(int32_t v) override;
    int32_t SetValue1021(int32_t v) override;
    int32_t GetValue60000(char* text) override;
    int32_t GetValue60001(char* text) override;
    int32_t GetValue60002(char* text) override;
    int32_t GetValue60003(char* text) override;
    int32_t GetValue60004(char* text, int32_t position) override;
    int32_t GetValue65536(int32_t* video, int32_t* audio, int32_t* info) override;
    int32_t GetValue65537(char* text) override;
    int32_t GetValue65537Other(int32_t position) override;
    int32_t SetValue65537(int32_t value) override;
    int32_t GetValue65540(Mivok* record) override;

    enum : int32_t { kReplySize = 18, kSrReplySize = 512 };
    // The data byte of CURRENT TIME SENSE: which time codes and user bits.
    enum : uint8_t { kTcLtc = 0x01, kTcVitc = 0x02, kTcTimer = 0x04, kTcLtcUserBits = 0x10, kTcVitcUserBits = 0x20 };
    // The protocol asks for a quiet line of at least 10 ms after a NAK
    // before the next block (a repeat of the refused command or another).
    enum : uint32_t { kNakQuietMs = 10 };
    enum : int32_t { kProtocolNone = 0, kProtocol9Pin = 1, kProtocolOdetics = 4, kProtocolSr = 16 };

    // Cached deck state, for tests.
    int32_t DeviceType() const { return mDeviceType; }
    int32_t TcType() const { return mTcType; }
    int32_t LineErrors() const { return mLineErrors; }
    bool VariablePlay() const { return mVarPlay; }
    int32_t Protocol() const { return mProtocol; }

protected:
    uint32_t jobStep(ExtJob* job) override;
    uint32_t threadPoll() override;
    bool quietWhenUnconnected() override { return mPlugin; }

    // Sends a 9-pin command (cmd1 cmd2 data...; the data count is put into
    // cmd1); 0 success, -1 NAK, 1 no reply.
    int32_t send(const uint8_t* bytes, size_t n, uint8_t* reply);
    int32_t send2(uint8_t c1, uint8_t c2, uint8_t* reply = nullptr);
    // Sends and requires ACK 10 01; 0 acknowledged.
    int32_t sendAck(const uint8_t* bytes, size_t n);
    int32_t sendAck2(uint8_t c1, uint8_t c2);
    int32_t sendTc(uint8_t c1, uint8_t c2, int32_t frames, uint8_t* reply = nullptr);
    int32_t sendSr(const uint8_t* bytes, size_t n, uint8_t* reply);
    void tcBytes(int32_t frames, uint8_t* out);
    int32_t tcFrames(const uint8_t* bytes);
    void drain();
    int32_t probeStep();
    void reinitialise();
    void reinitialiseSr();
    bool lineUp() const;
    int32_t probeAnswered();
    int32_t checkOp();
    void setState(int32_t state);
    void completeDeferred();
    void cacheFlagsReset();
    int32_t timerModeSelect(int32_t source);
    int32_t editModeCommand(Mivok* record);
    int32_t transferFromTape(Mivok* r);
    int32_t transferToTape(Mivok* r);
    int32_t waitForState(int32_t target);
    void frameDurationFromType();
    bool extendedKind() const;
    int32_t selectorSet(uint8_t cmd2, int32_t v);
    int32_t timeValue(uint8_t kind, bool raw);
    int32_t srMode();
    int32_t srClipInfo(int32_t number, uint8_t* reply);
    int32_t srPlay(int32_t speed);
    int32_t srSeek(int32_t frame);
    int32_t srStatus();
    int32_t srTimecode();
    int32_t srTimeOfKind(int32_t kind);
    int32_t srClipNameRequest(char* buffer, int32_t first);
    int32_t srClipLoad(const char* name, int32_t in, int32_t out);
    int32_t srClipLength(Mivok* record);
    int32_t srPoll();
    // Holds the next block back until the line has been quiet long enough
    // after a NAK.
    void quietAfterNak();
    // The status as last known, kept apart from the channel lock so that a
    // status request can be answered while an exchange, a command or the
    // status thread's frame measurement holds that lock. Published after
    // every status poll, time-code read, state change and command.
    void publishKnown();
    int32_t knownStatus(Mivok* record);
    struct KnownPublisher {
        CExt422* channel;
        ~KnownPublisher() { channel->publishKnown(); }
    };

public:
    int32_t mDeviceType;
    int32_t mDecodedState; // the state the latest status decode gave
    uint8_t mD[10];
    uint8_t mPrevD[10];
    bool mVarPlay;
    bool mSpeedSense;
    bool mClipInfo;
    bool mClipMode;
    bool mRecordSetupDone;
    bool mDeckReady;
    char mDeferredName[9];
    int32_t mDeferredIn;
    int32_t mDeferredOut;
    std::atomic<int32_t> mLineErrors;
    std::atomic<bool> mDeviceAnswered;
    bool mIdentified;
    int32_t mProbeState;
    int32_t mProbeCountdown;
    uint64_t mLastProbeMs;
    int32_t mPollCount;
    int64_t mLastPollMs;
    bool mRecorded;
    uint64_t mLastRecordMs;
    uint64_t mChangeMs;
    bool mTypeByHand;
    bool mTypeAuto;
    int32_t mAutoMode;
    int32_t mAudioPresetByte;
    uint8_t mPreset902First;
    // Frame timing estimate.
    int64_t mFrameStartUs;
    uint64_t mUnmovedMs;
    int32_t mHalfInterval;
    uint64_t mPositionMs; // exchange that last read the time code: its start
    uint64_t mPositionEndMs; // and the moment its reply had arrived
    uint64_t mExchangeMs; // start of the latest exchange
    uint64_t mExchangeEndMs; // when the latest exchange's reply had arrived
    bool mNakPending = false; // a NAK came: the next block waits for a quiet line
    uint64_t mNakMs = 0; // when it came
    uint64_t mMeasureMs;
    int32_t mPassCounter;
    uint64_t mThreadPollMs;
    // Plug-in build.
    bool mPlugin;
    std::atomic<int32_t> mProtocol;
    int32_t mDisableSr;
    int32_t mDisableCheckDevice;
    uint8_t mSrY;
    char mOdeticsId[32] = "Unk Odetics Dev";

private:
    std::mutex mKnownLock;
    Mivok mKnown{};
    bool mKnownLineUp = false;
};
