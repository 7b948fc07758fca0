// A simulated tape deck (and disk recorder) that answers the Sony 9-pin
// command set as a VTR would, with an optional SR serial profile. Bytes go
// in through Receive and replies come out through Send; the deck moves its
// tape at the commanded speed on a clock (by default the deck library's
// tick source, so tests can run it in virtual time), or frame-locked to a
// reference (a board's frame count, as a studio deck locks to house
// reference), and injects faults on demand. A 9-pin deck reads every byte
// as 9-pin framing, as a real one does, and counts the blocks that are not
// well-formed commands. Every exchange is kept in a transcript.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace simdeck {

enum class Transport { Stop, Play, Record, Still, Cueing, Shuttle, FastForward, Rewind, Eject, Edit };

struct Profile {
    uint16_t deviceType = 0x2025;
    int tcType = 2;        // 1 (24 frames), 2, 4, 8: counting of the deck's time code
    bool disk = false;     // answers clip commands
    bool sr = false;       // answers SR frames
    bool srOnly = false;   // an SR deck under SR control: of the 9-pin set only DEVICE TYPE
    int cueSettleMs = 0;   // time a cue takes to settle
    bool varPlay = true;   // accepts VAR FWD/REV
    // A time sense that asks for the time of one source with the user bits
    // of the other (LTC time with VITC user bits, 61 0C 21): answered with
    // both, answered "data missing" (70 0D), or refused (NAK).
    enum class MixedTimeSense { Answer, Missing, Refuse } mixedTimeSense = MixedTimeSense::Answer;
};

class SimDeck {
public:
    explicit SimDeck(const Profile& profile = Profile());

    // Host to deck.
    void Receive(const uint8_t* data, size_t n);
    // Deck to host: up to max bytes of the pending reply.
    size_t Send(uint8_t* out, size_t max);
    void Purge();
    size_t Pending();

    // State.
    int32_t Position();
    void SetPosition(int32_t frames);
    Transport State();
    int32_t Speed(); // units of 65520 = play; signed
    int32_t InPoint();
    int32_t OutPoint();
    uint8_t EditPresetByte();

    // Faults: one-shot faults apply to the next replies in turn.
    void InjectNak(uint8_t error, int count = 1);
    void InjectBadChecksum(int count = 1);
    void InjectSilence(int count = 1);
    void InjectLate(int ms, int count = 1);
    void InjectPartial(int bytes, int count = 1);
    void SetLocal(bool on);
    void SetNoTape(bool on);
    void SetRefuseCue(bool on);
    void SetDead(bool on); // answers nothing at all
    void SetHardError(bool on);
    // The deck's front panel, as an operator works it: "stop", "eject",
    // "still", "play", "local" (the deck leaves remote control and takes no
    // more commands), "remote". False for a button the deck does not have.
    bool FrontPanel(const std::string& button);
    // Replies take this long on the line: a purge clears only what has
    // arrived, so a reply nobody waited for arrives after the next purge.
    void SetReplyDelay(int ms);
    // Answers status sense with these bytes (null: from the transport state).
    void ForceStatus(const uint8_t* d9);

    // Transcript lines "> 20 01 21" (host) and "< 10 01 11" (deck).
    std::vector<std::string> Transcript();
    void ClearTranscript();
    // The deck clock (ms) at which each host frame of the transcript came in.
    std::vector<uint64_t> FrameTimes();
    // The line as seen at the deck, on the steady clock: each host frame
    // when its last byte came in ('>') and each reply when its last byte
    // had been handed to the line ('<'), with the frame's bytes.
    struct LineTime {
        char direction;
        int64_t us;
        std::string bytes;
    };
    std::vector<LineTime> LineTimes();
    // The transcript with status and time polls and device-type checks left
    // out, and repeats of the same exchange collapsed.
    std::vector<std::string> Commands();

    // Clock (ms).
    typedef uint64_t (*Clock)();
    void SetClock(Clock clock);
    // Frame lock: the tape moves by whole reference frames (one frame per
    // frame at play speed) counted by `reference`, instead of by the clock;
    // null goes back to the clock.
    void SetFrameLock(std::function<int64_t()> reference);
    // The reference frame during which the deck first showed `position`
    // playing forward at play speed (-1 when it did not).
    int64_t ReferenceOf(int32_t position);
    // Host blocks that were not well-formed commands (bad checksum), and
    // all host blocks, since the transcript was last cleared.
    size_t MalformedFrames();
    size_t HostFrames();

    // Time-code bytes (frames first, BCD) of a frame count at the deck's type.
    static void FramesToBcd(int32_t frames, int tcType, uint8_t* out);
    static int32_t BcdToFrames(const uint8_t* bytes, int tcType);
    static int32_t SonySpeed(uint8_t coarse, uint8_t fine);

private:
    struct Fault {
        int kind;
        int value;
    };
    void advance();
    void deliver(const std::vector<uint8_t>& bytes);
    void onLine(const std::vector<uint8_t>& bytes);
    void arrive();
    void handle9Pin(const uint8_t* f, size_t n);
    void handleSr(const uint8_t* f, size_t n);
    void reply(std::vector<uint8_t> bytes, bool sr = false);
    void ack();
    void nak(uint8_t e);
    void status(uint8_t* d);
    void clips();
    std::string hex(const uint8_t* b, size_t n);

    std::mutex mLock;
    Profile mProfile;
    Clock mClock;
    std::function<int64_t()> mReference;
    int64_t mLastReference = 0;
    std::map<int32_t, int64_t> mShown;   // frame-locked play: position -> reference frame
    size_t mMalformed = 0;
    size_t mHostFrames = 0;
    std::vector<uint8_t> mIn;
    std::deque<uint8_t> mOut;
    struct InFlight {
        uint64_t arriveMs;
        std::vector<uint8_t> bytes;
    };
    std::deque<InFlight> mInFlight;
    int mReplyDelayMs = 0;
    std::vector<uint64_t> mFrameTimes;
    std::vector<LineTime> mLineTimes;
    // Replies on the line not yet wholly handed out: the bytes left of each.
    std::deque<std::pair<size_t, std::string>> mSending;
    uint64_t mOutReadyMs = 0;
    std::deque<Fault> mFaults;
    std::vector<std::string> mTranscript;
    double mPosition = 0;
    int32_t mSpeed = 0;
    Transport mState = Transport::Stop;
    uint64_t mLastMs = 0;
    int32_t mCueTarget = -1;
    int32_t mSearchSpeed = 0; // reported by the speed sense while cueing
    uint64_t mCueDoneMs = 0;
    int32_t mInPoint = -1;
    int32_t mOutPoint = -1;
    int32_t mPreroll = 150;
    uint8_t mPreset = 0x00;
    uint8_t mPresetAudio = 0;
    bool mAutoMode = false;
    bool mLocal = false;
    bool mNoTape = false;
    bool mRefuseCue = false;
    bool mDead = false;
    bool mHardError = false;
    bool mEditOn = false;
    int32_t mEditEnd = -1;
    int32_t mEditIn = -1;
    std::vector<std::string> mClips;
    size_t mClipIndex = 0;
    std::string mCurrentClip;
    bool mSrMode = false;
    int mSrClip = 0;
    bool mForced = false;
    uint8_t mForcedStatus[10] = {};
};

// In-memory serial callbacks for a channel over a SimDeck (user data = deck).
int32_t SimAttach(void* user);
int32_t SimRelease(void* user);
int32_t SimPurge(void* user, int32_t receive, int32_t transmit);
int32_t SimRead(void* user, void* buffer, uint32_t count, uint32_t* done);
int32_t SimWrite(void* user, const void* buffer, uint32_t count, uint32_t* done);

// Runs a deck on the master side of a pseudo-terminal on its own thread.
class PtyDeck {
public:
    explicit PtyDeck(SimDeck* deck);
    ~PtyDeck();
    bool Ok() const { return mMaster >= 0; }
    const std::string& SlavePath() const { return mSlave; }
    // Why the pseudo-terminal could not be set up (empty when Ok).
    const std::string& Error() const { return mError; }
    void Stop();

private:
    void run();
    SimDeck* mDeck;
    int mMaster = -1;
    std::string mSlave;
    std::string mError;
    int mWake[2] = {-1, -1};
    void* mThread = nullptr;
};

} // namespace simdeck
