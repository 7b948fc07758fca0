// How the 9-pin channel learns what the deck does: the status poll, the
// time-code read with its frame-start estimate, deck identification, the
// Sony speed bytes and device type names.
#include "deckcontrol/CExt422.h"

#include "deckcontrol/hbwBaseClass/kqConfig.h"
#include "deckcontrol/kqClock.h"
#include "deckcontrol/kqLog.h"
#include "deckcontrol/kqSleep.h"
#include "deckcontrol/kqStandardRate.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {

// Entry n is 65520 * 10^(n/32 - 2), so 32 entries span a factor of ten: entry 32 is 6552, entry 64
// is normal speed and entry 96 ten times that. The values must keep rising, because SpeedToSony
// searches them by halving.
struct SpeedTableData {
    int32_t t[130];
    SpeedTableData()
    {
        for (int n = 0; n < 128; ++n)
            t[n] = static_cast<int32_t>(std::lround(65520.0 * std::pow(10.0, n / 32.0 - 2.0)));
        // The formula gives 655 for entry 0, but coarse 0 has to mean standstill. Entry 54 would
        // be about 31900 and is set to exactly half speed.
        t[0] = 0;
        t[54] = 32760;
        // Two entries beyond the curve, each 256 higher, give the interpolation at 127 and 128 an
        // upper neighbour and a step of 1.
        t[128] = t[127] + 256;
        t[129] = t[127] + 512;
    }
};

// Built on first use; the language makes that initialisation happen once even if two threads
// arrive together.
const SpeedTableData& table()
{
    static const SpeedTableData t;
    return t;
}

void statusLog(const char* text)
{
    kqLogCode(0, nullptr, 0, "STATUS(vExt422): %s\n", text);
}

} // namespace

int32_t CExt422::SpeedTable(int32_t n)
{
    return n >= 0 && n < 130 ? table().t[n] : 0;
}

// Returns the coarse number times 256 plus the fine part. The direction is not encoded: zero and
// negative speeds give 0, so a caller passes the magnitude for reverse.
int32_t CExt422::SpeedToSony(int32_t speed)
{
    if (speed <= 0)
        return 0;
    const int32_t* t = table().t;
    int lo = 0, hi = 129;
    while (lo < hi) {
        // Finds the last entry not above speed. Rounding mid up matters: with lo and hi adjacent,
        // a mid rounded down would equal lo and the loop would never end.
        int mid = (lo + hi + 1) / 2;
        if (t[mid] <= speed)
            lo = mid;
        else
            hi = mid - 1;
    }
    int n = lo;
    if (n >= 129)
        return 129 * 256;
    // The gap to the next entry is cut into 256 steps. For 70000 the entry is 64, the step is
    // (70408 - 65520) / 256 = 19 and the fine part 4480 / 19 = 235, giving 0x40EB.
    int32_t step = (t[n + 1] - t[n]) / 256;
    // At the slow end neighbours lie less than 256 apart, such as 704 and 757, so the step is 0
    // and only the coarse number is kept.
    if (step == 0)
        return n * 256;
    return n * 256 + (((speed - t[n]) / step) & 0xFF);
}

// The counterpart of SpeedToSony: 64 and 235 give 65520 + 235 * 19 = 69985. The result carries no
// direction. Coarse stops at 128 because entry coarse + 1 is read too.
int32_t CExt422::SonyToSpeed(int32_t coarse, int32_t fine)
{
    if (coarse > 128)
        coarse = 128;
    if (coarse < 0)
        coarse = 0;
    const int32_t* t = table().t;
    return t[coarse] + fine * ((t[coarse + 1] - t[coarse]) / 256);
}

// Returns 0 after a usable exchange, 1 when the status request failed and -1 when the line check
// did; both failures set state 17.
int32_t CExt422::UpdateStatus()
{
    KnownPublisher publish{this};
    if (mProtocol.load() == kProtocolSr)
        return checkOp() != 0 ? (setState(17), -1) : srStatus();
    if (checkOp() != 0) {
        setState(17);
        return -1;
    }
    kqOSLockGuard guard(&mLock);
    // Every 51st poll also asks for the device type, so a different deck on the same port is
    // noticed and the channel set up again.
    if (++mPollCount % 51 == 0) {
        uint8_t reply[kReplySize];
        if (send2(0x00, 0x11, reply) == 0 && reply[0] == 0x12 && reply[1] == 0x11) {
            int32_t type = (reply[2] << 8) | reply[3];
            if (type != mDeviceType)
                reinitialise(), mDeviceAnswered = true;
        }
    }
    uint8_t f[3] = {0x61, 0x20, 0x09};
    uint8_t reply[kReplySize];
    if (send(f, 3, reply) != 0 || reply[0] < 0x70 || reply[1] != 0x20) {
        status()->command = 17;
        ++mLineErrors;
        return 1;
    }
    Mivok* s = status();
    // The request fetches nine bytes; the tenth stays 0 and is there for the ten-byte comparison
    // and log below.
    uint8_t d[10] = {};
    std::memcpy(d, reply + 2, 9);
    // Decode when the bytes changed, and also when the state no longer is
    // the one they decoded to (a failed poll or a transfer set it since).
    if ((s->command == 17 || s->command == 19) || std::memcmp(d, mD, 9) != 0 || s->command != mDecodedState) {
        std::memcpy(mD, d, 9);
        int32_t state = s->command, speed = s->speed;
        bool known = true;
        // The order of the tests decides when several bits are set: 0x03 in d[1] has both the
        // record and the play bit and ends as state 3, because record is tested first.
        if (d[0] & 0x04) {
            state = 17, speed = 0;
        } else if (d[0] & 0x20) {
            state = 5, speed = 0;
        } else if (d[1] & 0x20) {
            state = 0, speed = 0;
        } else if (d[2] & 0x02) {
            state = 1, speed = 0;
        } else if (d[1] & 0x02) {
            // The record bit means recording, also during an auto edit
            // (which shows record with play and the auto-edit bit).
            state = 3;
            speed = 65520;
        } else if (d[1] & 0x04) {
            // 5896800 is 90 times normal speed, an assumed figure for winding since these bits
            // carry no speed.
            state = 2, speed = 5896800;
        } else if (d[1] & 0x08) {
            state = 2, speed = -5896800;
        } else if (d[1] & 0x01) {
            state = 2, speed = 65520;
        } else if (d[2] & 0x38) {
            state = 2;
            // The status bits do not tell how fast the tape moves here, so the deck is asked. One
            // unusable answer clears mSpeedSense, and later polls rely on time-code movement
            // instead of repeating the question.
            if (mSpeedSense) {
                uint8_t sr[kReplySize];
                if (send2(0x60, 0x2E, sr) != 0 || (sr[0] >> 4) != 7 || sr[1] != 0x2E) {
                    mSpeedSense = false;
                } else {
                    int n = sr[0] & 0x0F;
                    // The fine byte is used only if the reply's count says it was sent.
                    speed = SonyToSpeed(sr[2], n >= 2 ? sr[3] : 0);
                    if (speed == 0)
                        state = 1;
                }
            } else if (static_cast<int64_t>(static_cast<uint32_t>(mStatus ? mStatus->GetWord0() : 0)) >
                       static_cast<int64_t>(mUnmovedMs) + 1000) {
                state = 1, speed = 0;
            }
            if (d[4] & 0x01) {
                state = 2;
                // A speed of 0 could not carry the direction applied next, so about a hundredth of
                // normal speed stands in.
                if (speed == 0)
                    speed = 655;
            }
            if (d[2] & 0x04)
                speed = -std::abs(speed);
            else
                speed = std::abs(speed);
        } else if (d[1] & 0x10) {
            // The jump skips the assignments below, so the last speed and its valid flag stay as
            // they were.
            state = 5;
            known = true;
            s->command = 5;
            mDecodedState = 5;
            goto afterDecide;
        } else {
            known = false;
        }
        // State and speed are left alone for an unknown pattern. The bytes are already stored in
        // mD, so the same pattern is normally not decoded and logged again on the next poll.
        if (!known) {
            kqLog("\nExt Unknown Status: %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X -  %02X %02X %02X %02X "
                  "%02X %02X %02X %02X %02X %02X",
                  d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], mPrevD[0], mPrevD[1], mPrevD[2],
                  mPrevD[3], mPrevD[4], mPrevD[5], mPrevD[6], mPrevD[7], mPrevD[8], mPrevD[9]);
            return 0;
        }
        s->command = state;
        mDecodedState = state;
        s->speed = speed;
        s->flags |= MivokSpeedValid;
    afterDecide:
        s->flags &= ~MivokDeferred;
        // The channel masks are taken only when bit 0 of d[0] is clear, and not when bit 0x20 of
        // d[5] stands without any channel bit. A d[5] of 0x33 gives video 1 and audio 3.
        if (!(d[0] & 0x01) && (!(d[5] & 0x20) || (d[5] & 0x1F))) {
            s->videoChannels = (d[5] & 0x10) ? 1 : 0;
            s->audioChannels = d[5] & 0x0F;
            s->flags |= MivokMasksValid;
        }
    }
    mLastPollMs = static_cast<int64_t>(kqGetTickMs());
    completeDeferred();
    if (s->command == 3)
        mRecorded = true;
    else if (mRecorded)
        mLastRecordMs = mChangeMs = kqGetTickMs();
    mLineErrors = 0;
    if (mDebug && std::memcmp(mD, mPrevD, 10) != 0) {
        kqLog("\nExt Status Change %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X -  %02X %02X %02X %02X %02X "
              "%02X %02X %02X %02X %02X",
              mD[0], mD[1], mD[2], mD[3], mD[4], mD[5], mD[6], mD[7], mD[8], mD[9], mPrevD[0], mPrevD[1], mPrevD[2],
              mPrevD[3], mPrevD[4], mPrevD[5], mPrevD[6], mPrevD[7], mPrevD[8], mPrevD[9]);
    }
    std::memcpy(mPrevD, mD, 10);
    return 0;
}

// With halfInterval given, only the time is requested, without user bits, and the uncertainty of
// the frame start in milliseconds is handed back. Returns -1 for a failed line check, 1 for a
// failed exchange and 0 otherwise.
int32_t CExt422::ReadTimecode(int32_t* halfInterval)
{
    KnownPublisher publish{this};
    if (mProtocol.load() == kProtocolSr)
        return CheckLine(true) != 0 ? (setState(17), -1) : srTimecode();
    if (CheckLine(true) != 0) {
        setState(17);
        return -1;
    }
    kqOSLockGuard guard(&mLock);
    uint8_t kind = (mTcSource == 1 || mTcSource == 2) ? static_cast<uint8_t>(mTcSource) : mTcSource == 4 ? 4 : 3;
    // With the user bits of the same source: LTC time with LTC user bits
    // (0x11), VITC time with VITC user bits (0x22).
    const uint8_t userBits = kind == 1 ? kTcLtcUserBits : kind == 2 ? kTcVitcUserBits : 0;
    if (userBits && !halfInterval)
        kind |= userBits;
    uint8_t f[3] = {0x61, 0x0C, kind};
    uint8_t reply[kReplySize];
    if (send(f, 3, reply) != 0) {
        ++mLineErrors;
        return 1;
    }
    // Copied at once because the retry below runs another exchange, which overwrites the members.
    uint64_t exchangeMs = mExchangeMs, exchangeEndMs = mExchangeEndMs;
    // 70 0D says the deck lacks the requested time code. That may concern only the combination
    // with user bits, so the time alone is asked for before giving up.
    if (reply[0] == 0x70 && reply[1] == 0x0D && userBits && (kind & userBits)) {
        f[2] = static_cast<uint8_t>(kind & ~userBits);
        if (send(f, 3, reply) != 0 || (reply[0] == 0x70 && reply[1] == 0x0D)) {
            ++mLineErrors;
            return 1;
        }
        exchangeMs = mExchangeMs;
        exchangeEndMs = mExchangeEndMs;
    }
    Mivok* s = status();
    uint8_t cmd2 = reply[1];
    int n = reply[0] & 0x0F;
    // Replies 5 and 7 hold user bits only and must not be turned into a position.
    if (cmd2 != 5 && cmd2 != 7) {
        // The drop-frame bit tells drop from non-drop NTSC only: a type the
        // identification found (24 frames, PAL) is kept.
        if (!mTypeByHand && (mForceTcType == 0 || mForceTcType == 6) && (mTcType == 2 || mTcType == 4)) {
            // Bit 0x40 of the first time-code byte marks drop frame: type 4 with it, type 2
            // without.
            int32_t type = (reply[2] & 0x40) ? 4 : 2;
            if (type != mTcType) {
                mTcType = type;
                frameDurationFromType();
            }
        }
        int32_t frames = tcFrames(reply + 2);
        // The frame-start estimate.
        int32_t half = 16;
        bool moving = (s->command == 2 || s->command == 3) && (s->speed == 65520 || s->speed == 0);
        if (frames == s->position || !moving) {
            mUnmovedMs = exchangeMs;
        } else {
            // d is the time since the previous read, which still showed the old frame, so the
            // frame changed somewhere within those d milliseconds.
            int64_t d = static_cast<int64_t>(exchangeMs) - static_cast<int64_t>(mUnmovedMs);
            int64_t nowUs = static_cast<int64_t>(exchangeMs) * 1000;
            int64_t advance = static_cast<int64_t>(frames - s->position) * mFrameUs;
            int64_t estimate;
            // Up to 15 ms the middle of the gap is taken: d = 10 puts the start 5 ms back. From 20
            // ms on the gap is too wide, so the last start is carried forward by the frames
            // passed, or replaced by now if that lands in the future or over a frame back. In
            // between, both are averaged.
            if (d <= 15)
                estimate = nowUs - d * 500;
            else if (d >= 20) {
                estimate = mFrameStartUs + advance;
                if (estimate > nowUs || nowUs - estimate > mFrameUs)
                    estimate = nowUs;
            } else {
                estimate = (mFrameStartUs + advance + nowUs - d * 500) / 2;
            }
            int64_t previous = mFrameStartUs + advance;
            // The new estimate wins if the gap was short, no wider than the last one, or if it is
            // three frames or more off the prediction. Otherwise the prediction stays, which keeps
            // jitter out: with d = 12 and a stored half of 4, 6 is the poorer measurement.
            if (d < 8 || d / 2 <= mHalfInterval || std::llabs(estimate - previous) >= 3LL * mFrameUs)
                mFrameStartUs = estimate;
            else
                mFrameStartUs = previous;
            half = static_cast<int32_t>(d / 2);
            mHalfInterval = half;
            mUnmovedMs = exchangeMs;
            if (mStatus)
                mStatus->SetWord0(static_cast<int32_t>(mFrameStartUs / 1000 - 8));
        }
        if (halfInterval)
            *halfInterval = half;
        s->position = frames;
        s->flags |= MivokPositionValid;
    }
    uint32_t tcWord = static_cast<uint32_t>(reply[2]) | (static_cast<uint32_t>(reply[3]) << 8) |
                      (static_cast<uint32_t>(reply[4]) << 16) | (static_cast<uint32_t>(reply[5]) << 24);
    // User bits follow the time only in replies with eight data bytes; otherwise 0 is published.
    uint32_t ub = n >= 8 ? (static_cast<uint32_t>(reply[6]) | (static_cast<uint32_t>(reply[7]) << 8) |
                            (static_cast<uint32_t>(reply[8]) << 16) | (static_cast<uint32_t>(reply[9]) << 24))
                         : 0;
    CDSyncChannel* c = mStatus;
    // Words 2 and 3 take LTC time and user bits, words 4 and 5 those of VITC. For 0x14 and 0x16
    // one source is written to its own pair and then copied to the other, so both pairs agree.
    switch (cmd2) {
    case 0:
    case 1:
        break;
    case 2:
    case 4:
        if (c)
            c->SetWord2(s->position), c->SetWord3(static_cast<int32_t>(ub));
        break;
    case 5:
        if (c)
            c->SetWord3(static_cast<int32_t>(tcWord));
        break;
    case 6:
        if (c)
            c->SetWord4(s->position), c->SetWord5(static_cast<int32_t>(ub));
        break;
    case 7:
        if (c)
            c->SetWord5(static_cast<int32_t>(tcWord));
        break;
    case 0x14:
        if (c) {
            c->SetWord2(s->position), c->SetWord3(static_cast<int32_t>(ub));
            c->SetWord4(c->GetWord2()), c->SetWord5(c->GetWord3());
        }
        break;
    case 0x16:
        if (c) {
            c->SetWord4(s->position), c->SetWord5(static_cast<int32_t>(ub));
            c->SetWord2(c->GetWord4()), c->SetWord3(c->GetWord5());
        }
        break;
    case 13:
        kqLog("TC type 0x%0X missing in vtr ", static_cast<unsigned>(kind));
        break;
    default:
        kqLog(n == 4 || n == 8 ? "Invalid assume TC." : "Invalid TC.");
        break;
    }
    mPositionMs = exchangeMs;
    mPositionEndMs = exchangeEndMs;
    mLineErrors = 0;
    return 0;
}

// Returns the raw four bytes, first byte lowest, and leaves position and published words
// untouched. A failed line check gives -1, a failed exchange 0, which looks the same as a time
// code of zero.
int32_t CExt422::ReadTimecodeOfKind(int32_t kind)
{
    if (checkOp() != 0)
        return -1;
    if (mProtocol.load() == kProtocolSr)
        return srTimeOfKind(kind);
    uint8_t data = kind == 2 ? kTcLtc : kind == 3 ? kTcVitc : kind == 4 ? kTcLtcUserBits : kind == 5 ? kTcVitcUserBits
                 : kind > 5 ? 0x33 : kTcTimer;
    uint8_t f[3] = {0x61, 0x0C, data};
    uint8_t reply[kReplySize];
    if (send(f, 3, reply) != 0 || (reply[0] >> 4) != 7)
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(reply[2]) | (static_cast<uint32_t>(reply[3]) << 8) |
                                (static_cast<uint32_t>(reply[4]) << 16) | (static_cast<uint32_t>(reply[5]) << 24));
}

// Settles the time-code type from a forced setting, the device type or a fallback, in that order
// when the deck answers. The result is 0 in every case, so callers learn the outcome from the
// members.
int32_t CExt422::IdentifyDeck()
{
    if (CheckLine(true) != 0)
        return 0;
    kqOSLockGuard guard(&mLock);
    uint8_t reply[kReplySize];
    int32_t r = send2(0x00, 0x11, reply);
    if (r != 0 || reply[0] != 0x12 || reply[1] != 0x11) {
        // The pause and the emptied line give a late or garbled answer time to pass before the
        // single second try.
        kqSleepMs(30);
        drain();
        PortPurge(1, 1);
        r = send2(0x00, 0x11, reply);
    }
    if (r != 0 || reply[0] != 0x12 || reply[1] != 0x11) {
        // Forced values 0 and 6 both mean automatic, which without a device type starts from type
        // 2; the time-code read below can still turn that into 4.
        if (mForceTcType != 0 && mForceTcType != 6) {
            mTcType = mForceTcType;
            statusLog("VTR type response illegal.  Using Forced Type");
        } else {
            mTcType = 2;
            statusLog(mForceTcType == 6 ? "VTR type response illegal.  Using Auto NTSC"
                                        : "VTR type response illegal.  Assuming NTSC NDF timecode");
        }
        frameDurationFromType();
        ReadTimecode(nullptr);
        UpdateStatus();
        return 0;
    }
    mDeviceType = (reply[2] << 8) | reply[3];
    mIdentified = true;
    int32_t id = mDeviceType;
    kqConfigDword(KQ_CONFIG_PROCESS, mKey, "LastID", &id, 1);
    // Same order as the texts below, which are picked by index, so the two lists must change
    // together.
    static const int32_t known[] = {1, 2, 4, 8, 16, 32, 64, 128, 132};
    bool forced = false;
    if (mForceTcType != 0 && mForceTcType != 6) {
        bool listed = false;
        for (int32_t k : known)
            listed |= k == mForceTcType;
        if (mPlugin) {
            static const char* const texts[] = {"ForceTCType 24FILM ", "ForceTCType NDF ",  "ForceTCType DF ",
                                                "ForceTCType PAL ",    "ForceTCType 50 ",   "ForceTCType 59.94 ",
                                                "ForceTCType 60 ",     "ForceTCType FILM(23.98) ", "ForceTCType 23.98DF "};
            for (int i = 0; i < 9; ++i)
                if (known[i] == mForceTcType)
                    statusLog(texts[i]);
            if (!listed)
                kqLogCode(0x80000000u, nullptr, 0, "WARNING(vExt422): %s\n",
                          "VTR response not recognized, please use a ForcedTCType");
        }
        // An unlisted value such as 3 is ignored in the plug-in, where detection takes over, but
        // used as it stands otherwise.
        if (listed) {
            mTcType = mForceTcType;
            forced = true;
        } else if (!mPlugin) {
            mTcType = mForceTcType;
            forced = true;
        }
    }
    if (!forced) {
        // Bit 0x100 marks PAL. The range 0xA010 to 0xA013 lacks that bit and is therefore named
        // separately.
        if ((mDeviceType & 0x100) || (mDeviceType >= 0xA010 && mDeviceType <= 0xA013)) {
            if (mTcType != 8)
                statusLog("TCType found PAL");
            mTcType = 8;
        } else if (mDeviceType & 0x200) {
            if (mTcType != 1)
                statusLog("TCType found 23/24");
            // Types 2 and 4 are kept, as the drop-frame bit read by ReadTimecode chooses between
            // them.
            mTcType = 1;
        } else if (mTcType != 2 && mTcType != 4) {
            mTcType = 2;
            statusLog("TCType found auto NDF/DF");
        }
    }
    // This read may still switch between types 2 and 4, so the frame duration is set after it.
    ReadTimecode(nullptr);
    frameDurationFromType();
    return 0;
}

// The buffer must hold 64 bytes; null leaves it untouched. The ranges are tested from the top down
// and the first match wins, so 0xAA00 to 0xAAFF has to come before 0xA000. A type of 0x2125 reads
// "Sony PAL BVW (2125)".
int32_t CExt422::DeviceTypeName(char* buffer)
{
    if (!buffer)
        return 0;
    int32_t t = mDeviceType & 0xFFFF;
    const char* std = (t & 0x100) ? "PAL" : "NTSC";
    const char* fam = nullptr;
    bool withStd = false;
    if (t >= 0xF000)
        fam = "JVC";
    else if (t >= 0xC000)
        fam = "Sony";
    else if (t >= 0xB000)
        fam = "DBeta", withStd = true;
    else if (t >= 0xAA00 && t <= 0xAAFF)
        fam = "ASC DDR";
    else if (t >= 0xA000)
        fam = "Panasonic";
    else if (t >= 0x9000)
        fam = "Sony";
    else if (t >= 0x8000)
        fam = "EVO", withStd = true;
    else if (t >= 0x7000) {
        std::snprintf(buffer, 64, "Pan %s BVU (%04X)", std, t);
        return 0;
    } else if (t >= 0x5000)
        fam = "Sony";
    else if (t >= 0x4000)
        fam = "D2", withStd = true;
    else if (t >= 0x3000)
        fam = "DVR", withStd = true;
    else if (t >= 0x2000)
        fam = "BVW", withStd = true;
    else if (t >= 0x1000)
        fam = "BVU", withStd = true;
    if (fam) {
        if (withStd)
            std::snprintf(buffer, 64, "Sony %s %s (%04X)", std, fam, t);
        else
            std::snprintf(buffer, 64, "%s (%04X)", fam, t);
        return 0;
    }
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "Sony %s ", std);
    // Only types below 0x1000 get here. The mask drops the digit holding the PAL bit, so 0x0010
    // and 0x0110 name the same model and differ only in the standard.
    if ((t & 0xF0FF) == 0x10)
        std::snprintf(buffer, 64, "%sBVH-2000", prefix);
    else if ((t & 0xF0FF) == 0x60)
        std::snprintf(buffer, 64, "%sBVH-3100", prefix);
    else
        std::snprintf(buffer, 64, "%s (%04X)", prefix, t);
    return 0;
}
