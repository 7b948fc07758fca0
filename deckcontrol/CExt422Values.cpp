// Values of the 9-pin channel: what the value commands read from or change
// on the deck, and the channel's own settings.
#include "deckcontrol/CExt422.h"

#include "deckcontrol/hbwBaseClass/kqConfig.h"
#include "deckcontrol/kqClock.h"
#include "deckcontrol/kqLog.h"
#include "deckcontrol/kqStandardRate.h"

#include <cstdio>
#include <cstring>

namespace {

// A null pointer and an empty string count as blank too, so callers can pass an unset name.
bool blank(const char* s)
{
    for (; s && *s; ++s)
        if (*s != ' ')
            return false;
    return true;
}

// Rounds to whole frames per second, so 29.97 becomes 30. A rate of 0 stays 0, which callers that
// divide must check.
int32_t rateOf(int32_t type)
{
    return static_cast<int32_t>(kqTcTypeToRate(static_cast<uint32_t>(type)) + 0.5);
}

} // namespace

// Asks the deck for one kind of time. A reply whose high nibble is not 7 carries no time data and
// gives -1. With raw set, the four data bytes are packed lowest first instead of being decoded as
// time code: 01 02 03 04 becomes 0x04030201. A raw value with all bits set can't be told from the
// error.
int32_t CExt422::timeValue(uint8_t kind, bool raw)
{
    if (checkOp() != 0)
        return -1;
    uint8_t f[3] = {0x61, 0x0C, kind};
    uint8_t reply[kReplySize];
    if (send(f, 3, reply) != 0 || (reply[0] >> 4) != 7)
        return -1;
    if (raw)
        return static_cast<int32_t>(static_cast<uint32_t>(reply[2]) | (static_cast<uint32_t>(reply[3]) << 8) |
                                    (static_cast<uint32_t>(reply[4]) << 16) | (static_cast<uint32_t>(reply[5]) << 24));
    return tcFrames(reply + 2);
}

int32_t CExt422::GetValue1() { return mProtocol.load() == kProtocolSr ? -1 : timeValue(0x04, false); }
int32_t CExt422::GetValue3() { return timeValue(0x01, false); }
int32_t CExt422::GetValue4() { return timeValue(0x10, true); }
int32_t CExt422::GetValue5() { return timeValue(0x02, false); }
int32_t CExt422::GetValue6() { return timeValue(0x20, true); }

int32_t CExt422::GetValue7(int32_t* out)
{
    if (out)
        *out = 7;
    return mTcSource;
}

// Sources outside 1 to 7 are ignored but still return 0. The choice is kept even when the deck
// can't be reached, and the deck's answer is not looked at.
int32_t CExt422::SetValue7(int32_t source)
{
    if (source < 1 || source > 7)
        return 0;
    mTcSource = source;
    if (mProtocol.load() != kProtocolSr && CheckLine(true) == 0) {
        // Sources with either of the two low bits set send 0x00. Within the accepted range that
        // leaves source 4 alone sending 0x01.
        uint8_t f[3] = {0x41, 0x36, static_cast<uint8_t>((source & 3) ? 0x00 : 0x01)};
        uint8_t reply[kReplySize];
        send(f, 3, reply);
    }
    mChangeMs = kqGetTickMs();
    return 0;
}

// Reading has a side effect: a stored type 6 is replaced by 4. threadPoll calls this with a null
// pointer for that effect. An unset type of -1 is reported as 2 but stays stored as -1.
int32_t CExt422::GetValue8(int32_t* out)
{
    if (out)
        *out = 143;
    if (mTcType == -1)
        return 2;
    if (mTcType == 6)
        mTcType = 4;
    return mTcType;
}

int32_t CExt422::SetValue8(int32_t type)
{
    if (type < 0) {
        // A negative value isn't a type to switch to: its low 31 bits become the forced type.
        // 0x80000001 forces type 1, and 0x80000000 sets it back to 0, so the check below applies
        // again.
        mForceTcType = type & 0x7FFFFFFF;
        kqLog("Force TC Type set to %d ", mForceTcType);
        return 0;
    }
    // A refused change also returns 0, so callers can't tell it from success by the result.
    if (!mAllowTcTypeChange && !mForceTcType)
        return 0;
    if (type != mTcType) {
        bool sr = mProtocol.load() == kProtocolSr;
        if (type == 6) {
            if (!sr)
                kqLog("Using auto detected time code");
            mTypeAuto = true;
            mTypeByHand = false;
        } else {
            if (!sr)
                kqLog("Using manually set time code %d", type);
            mTypeByHand = true;
            mTypeAuto = false;
        }
        // The new type has to be stored before the deck is identified and the frame duration
        // updated, so that both run with it in place.
        mTcType = type;
        IdentifyDeck();
        frameDurationFromType();
        mChangeMs = kqGetTickMs();
    }
    return 0;
}

// Reads the in point that SetValue11 sets on the deck; GetValue13 does the same for the out point.
// The result is in frames, or -1 if the deck doesn't answer with time data.
int32_t CExt422::GetValue11()
{
    if (checkOp() != 0 || mProtocol.load() == kProtocolSr)
        return -1;
    uint8_t reply[kReplySize];
    if (send2(0x60, 0x10, reply) != 0 || (reply[0] >> 4) != 7)
        return -1;
    return tcFrames(reply + 2);
}

int32_t CExt422::GetValue13()
{
    if (checkOp() != 0 || mProtocol.load() == kProtocolSr)
        return -1;
    uint8_t reply[kReplySize];
    if (send2(0x60, 0x11, reply) != 0 || (reply[0] >> 4) != 7)
        return -1;
    return tcFrames(reply + 2);
}


// Two negative values are commands rather than frames: -2 resets the in point, and -1 takes the
// current tape time as the in point. Other values are sent as time code. 1 is returned just when
// the deck acknowledges with 0x10.
int32_t CExt422::SetValue11(int32_t frame)
{
    if (checkOp() != 0 || mProtocol.load() == kProtocolSr)
        return -1;
    uint8_t reply[kReplySize];
    if (frame == -2)
        return send2(0x40, 0x20, reply) == 0 && reply[0] == 0x10 ? 1 : -1;
    if (frame == -1)
        return send2(0x40, 0x10, reply) == 0 && reply[0] == 0x10 ? 1 : -1;
    return sendTc(0x44, 0x14, frame, reply) == 0 && reply[0] == 0x10 ? 1 : -1;
}

// Works like SetValue11, with -2 and -1 acting on the out point.
int32_t CExt422::SetValue13(int32_t frame)
{
    if (checkOp() != 0 || mProtocol.load() == kProtocolSr)
        return -1;
    uint8_t reply[kReplySize];
    if (frame == -2)
        return send2(0x40, 0x21, reply) == 0 && reply[0] == 0x10 ? 1 : -1;
    if (frame == -1)
        return send2(0x40, 0x11, reply) == 0 && reply[0] == 0x10 ? 1 : -1;
    return sendTc(0x44, 0x15, frame, reply) == 0 && reply[0] == 0x10 ? 1 : -1;
}

int32_t CExt422::GetValue15() { return mEditOnLead; }
int32_t CExt422::SetValue15(int32_t v)
{
    mEditOnLead = v;
    kqConfigDword(KQ_CONFIG_PROCESS, mKey, "EditOn", &mEditOnLead, 1);
    return 0;
}
int32_t CExt422::GetValue16() { return mEditOffLead; }
int32_t CExt422::SetValue16(int32_t v)
{
    mEditOffLead = v;
    kqConfigDword(KQ_CONFIG_PROCESS, mKey, "EditOff", &mEditOffLead, 1);
    return 0;
}

// The preroll is kept in frames and reported in whole seconds. An answer from the deck replaces
// the stored preroll, which also moves the cue point of later transfers. Division drops the
// remainder, so 160 frames at 30 per second give 5.
int32_t CExt422::GetValue17()
{
    int32_t rate = rateOf(mTcType);
    if (mProtocol.load() != kProtocolSr && checkOp() == 0) {
        uint8_t reply[kReplySize];
        if (send2(0x60, 0x31, reply) == 0 && reply[1] == 0x31 && (reply[0] >> 4) == 7)
            mPreroll = tcFrames(reply + 2);
    }
    // Guards against dividing by zero when the type has no rate.
    return rate ? mPreroll / rate : 0;
}

// Stores frames, not seconds, so the result depends on the type at the time of the call: 5 seconds
// at rate 30 are 150 frames, which read back as 6 seconds once the rate is 25. The deck's answer
// is ignored and the local value stands either way.
int32_t CExt422::SetValue17(int32_t seconds)
{
    mPreroll = seconds * rateOf(mTcType);
    kqConfigDword(KQ_CONFIG_PROCESS, mKey, "Preroll", &mPreroll, 1);
    if (mProtocol.load() != kProtocolSr && checkOp() == 0) {
        uint8_t reply[kReplySize];
        sendTc(0x44, 0x31, mPreroll, reply);
    }
    return 0;
}

int32_t CExt422::GetValue18() { return mPostroll / 30; }
// Uses a fixed 30 frames per second whatever the time code type, so 2 seconds are stored as 60
// frames. GetValue18 divides by the same number; change both together.
int32_t CExt422::SetValue18(int32_t seconds)
{
    mPostroll = seconds * 30;
    kqConfigDword(KQ_CONFIG_PROCESS, mKey, "Postroll", &mPostroll, 1);
    return 0;
}

// Takes the mode from bit 0x80 of the last status bytes and copies it to mAutoMode, without asking
// the deck.
int32_t CExt422::GetValue19()
{
    mAutoMode = (mD[3] & 0x80) ? 1 : 0;
    return mAutoMode;
}

int32_t CExt422::SetValue19(int32_t on)
{
    // Compares truth values, so any nonzero request matches a deck that is already on, and no
    // command is sent.
    if ((on != 0) == (GetValue19() != 0))
        return 0;
    if (mProtocol.load() == kProtocolSr) {
        mAutoMode = on ? 1 : 0;
        return 0;
    }
    if (checkOp() != 0)
        return -1;
    uint8_t f[3] = {0x40, static_cast<uint8_t>(on ? 0x41 : 0x40), 0};
    if (vExtSerial(f, nullptr) != 0) {
        mAutoMode = 0;
        return -1;
    }
    // The status byte is patched under the lock once the deck has accepted, so GetValue19 reports
    // the new mode before the next status poll. The other seven bits must stay as they are.
    kqOSLockGuard guard(&mLock);
    if (on)
        mD[3] |= 0x80;
    else
        mD[3] &= 0x7F;
    mAutoMode = on ? 1 : 0;
    return 0;
}

int32_t CExt422::GetValue20() { return mPlayDelay; }
int32_t CExt422::SetValue20(int32_t v)
{
    mPlayDelay = v;
    return 0;
}

// A record with command MivokQueryValue asks just whether clip information is available. Otherwise
// name is both input and output: its first 8 characters go into the request, and the answer is
// written back, so the buffer must hold 255 bytes. On failure the name, flags and position are
// cleared so that no old value is taken for an answer.
int32_t CExt422::GetValue90(char* name, Mivok* record)
{
    if (record->command == MivokQueryValue)
        return mClipInfo ? 1 : 0;
    if (!mClipInfo)
        return -1;
    char buffer[16] = {};
    std::snprintf(buffer, sizeof buffer, "%.8s", name);
    if (ClipNameRequest(buffer, blank(name) ? 1 : 0) != 0) {
        record->flags = 0;
        record->position = 0;
        name[0] = 0;
        return -1;
    }
    std::snprintf(name, 255, "%s", buffer);
    record->flags |= MivokClipNameValid;
    record->start = 0;
    return 1;
}

// Doesn't use the incoming name: the request goes out with an empty buffer and 1 as its second
// argument, as GetValue90 does for a blank name. A failure leaves name untouched.
int32_t CExt422::GetValue91(char* name, Mivok* record)
{
    if (record->command == MivokQueryValue)
        return mClipInfo ? 1 : 0;
    char buffer[16] = {};
    if (ClipNameRequest(buffer, 1) != 0)
        return -1;
    std::snprintf(name, 255, "%s", buffer);
    return 1;
}

int32_t CExt422::GetValue92(char* name, Mivok*)
{
    char buffer[16] = {};
    std::snprintf(buffer, sizeof buffer, "%.8s", name);
    if (ClipNameRequest(buffer, 0) != 0)
        return -1;
    std::snprintf(name, 255, "%s", buffer);
    return 1;
}

// Returns the length of a clip in frames, also stored as the record's end. -1 means that clip mode
// is off or the deck can't be used, while 0 means it gave no length. A blank name is first filled
// in from the deck, so the caller's buffer is changed.
int32_t CExt422::GetValue95(char* name, Mivok* record)
{
    if (mProtocol.load() == kProtocolSr)
        return srClipLength(record);
    if (!mClipMode)
        return -1;
    if (checkOp() != 0)
        return -1;
    record->position = 1;
    record->start = record->end = 0;
    uint8_t reply[kReplySize];
    if (blank(name)) {
        if (send2(0xA0, 0x16, reply) == 0 && (reply[0] & 0x0F) >= 1) {
            // The low nibble of the first reply byte is the number of data bytes. Copying stops at
            // 8 characters or at the first control character, so name needs room for 9 bytes with
            // the terminator.
            int n = reply[0] & 0x0F;
            int i = 0;
            for (; i < n && i < 8 && reply[2 + i] >= 0x20; ++i)
                name[i] = static_cast<char>(reply[2 + i]);
            name[i] = 0;
        }
    }
    // The name field has a fixed 8 bytes, as the low nibble of 0xA8 says, so shorter names are
    // padded: \"ABC\" goes out followed by five spaces.
    uint8_t f[10] = {0xA8, 0x17};
    for (int i = 0; i < 8; ++i)
        f[2 + i] = name[i] && std::strlen(name) > static_cast<size_t>(i) ? static_cast<uint8_t>(name[i]) : ' ';
    if (send(f, 10, reply) == 0 && reply[0] == 0x84 && reply[1] == 0x17) {
        record->end = tcFrames(reply + 2);
        return record->end;
    }
    return 0;
}

int32_t CExt422::GetAudioMask() { return mAudioTracks; }
int32_t CExt422::GetVideoMask() { return -1; }
int32_t CExt422::GetInfoMask() { return -1; }

int32_t CExt422::GetValue103(int32_t*)
{
    if (checkOp() != 0 || mProtocol.load() == kProtocolSr)
        return -1;
    uint8_t f[3] = {0x61, 0x30, 0x02};
    uint8_t reply[kReplySize];
    if (send(f, 3, reply) != 0 || (reply[0] >> 4) != 7)
        return -1;
    return reply[3];
}

// Sends the same request as GetValue103 but looks at bit 0x10 of the first data byte, so the
// result is 0 or 1. GetValue103 returns the second data byte whole.
int32_t CExt422::GetValue104(int32_t*)
{
    if (checkOp() != 0 || mProtocol.load() == kProtocolSr)
        return -1;
    uint8_t f[3] = {0x61, 0x30, 0x02};
    uint8_t reply[kReplySize];
    if (send(f, 3, reply) != 0 || (reply[0] >> 4) != 7)
        return -1;
    return (reply[2] >> 4) & 1;
}

int32_t CExt422::GetValue106(int32_t* out) { return GetValue103(out); }
int32_t CExt422::GetValue107(int32_t* out) { return GetValue104(out); }

// editModeCommand takes both masks in one record, so the current video selection is read first and
// sent along unchanged. SetValue107 does the reverse.
int32_t CExt422::SetValue106(int32_t audio)
{
    Mivok r;
    defaultRecord(&r);
    r.flags = MivokMasksValid;
    r.audioChannels = audio;
    r.videoChannels = GetValue104(nullptr);
    r.infoChannels = 0;
    return editModeCommand(&r);
}

int32_t CExt422::SetValue107(int32_t video)
{
    Mivok r;
    defaultRecord(&r);
    r.flags = MivokMasksValid;
    r.videoChannels = video;
    r.audioChannels = GetValue103(nullptr);
    r.infoChannels = 0;
    return editModeCommand(&r);
}

int32_t CExt422::GetValue109(int32_t*) { return mEditMode; }
// Mode 0 also clears the edit preset on the deck; other modes are just stored, and mode 2 changes
// what transferToTape sends. The mode is stored before the command goes out, so it stays at 0 even
// when -1 is returned.
int32_t CExt422::SetValue109(int32_t mode)
{
    mEditMode = mode;
    if (mode == 0) {
        uint8_t f[3] = {0x41, 0x30, 0x00};
        if (sendAck(f, 3) != 0) {
            kqLogCode(0x80000000u, nullptr, 0, "WARNING(vExtValCmd): %s\n", "Set edit preset failed");
            return -1;
        }
    }
    return 1;
}

int32_t CExt422::GetValue200(int32_t, int32_t* out)
{
    if (out)
        *out = 32;
    return -1;
}
int32_t CExt422::GetValue201(int32_t, int32_t* out)
{
    if (out)
        *out = 32;
    return -1;
}

// 0 is returned both for a time code type outside the list, where nothing is sent, and for a
// refused command.
int32_t CExt422::SetValue400(int32_t, int32_t)
{
    if (checkOp() != 0 || mProtocol.load() == kProtocolSr)
        return -1;
    int32_t t = mTcType;
    if (t != 0 && t != 1 && t != 2 && t != 4 && t != 8 && t != 16)
        return 0;
    uint8_t f[3] = {0x41, 0x50, 0x00};
    return sendAck(f, 3) == 0 ? 1 : 0;
}

int32_t CExt422::GetValue605(int32_t, int32_t*, int32_t*)
{
    if (checkOp() != 0 || mProtocol.load() == kProtocolSr)
        return -1;
    uint8_t f[4] = {0x62, 0x23, 0x00, 0x02};
    uint8_t reply[kReplySize];
    if (send(f, 4, reply) != 0 || (reply[0] >> 4) != 7)
        return -1;
    return static_cast<int32_t>(static_cast<uint32_t>(reply[2]) | (static_cast<uint32_t>(reply[3]) << 8) |
                                (static_cast<uint32_t>(reply[4]) << 16) | (static_cast<uint32_t>(reply[5]) << 24));
}

// Accepts no value but 0, which goes out as a command without data.
int32_t CExt422::SetValue605(int32_t, int32_t value)
{
    if (value != 0 || mProtocol.load() == kProtocolSr)
        return -1;
    if (checkOp() != 0)
        return -1;
    return sendAck2(0x40, 0x99) == 0 ? 1 : -1;
}

// Derives the video format from the time code type. Transfer compares a channel's answer with the
// two large constants to get 40000 or 33366 microseconds per frame; the 1 returned for types 1,
// 128 and 132 matches neither.
int32_t CExt422::GetValue900(int32_t* out, char*)
{
    if (mTcType == 1 || mTcType == 128 || mTcType == 132) {
        if (out)
            *out = 64;
        return 1;
    }
    if (mTcType == 8 || mTcType == 16) {
        if (out)
            *out = 2;
        return 0x11A04219;
    }
    if (out)
        *out = 1;
    return 0x1120421D;
}

int32_t CExt422::SetValue902(int32_t value)
{
    if (checkOp() != 0 || mProtocol.load() == kProtocolSr)
        return -1;
    uint8_t f[6] = {mPreset902First, 0x23, 0, static_cast<uint8_t>(value), 0, 0};
    // The low nibble of the first byte is the number of data bytes, so 0xA4 gives 4 and a message
    // of 6 bytes. The array holds 6, so mPreset902First must not have a low nibble above 4.
    uint8_t n = static_cast<uint8_t>((mPreset902First & 0x0F));
    return send(f, 2 + n, nullptr) == 0 ? 1 : -1;
}

int32_t CExt422::SetValue903(int32_t value)
{
    if (checkOp() != 0 || mProtocol.load() == kProtocolSr)
        return -1;
    // Later SetValue902 calls use this first byte, even if the deck refuses the command here. The
    // value follows with its lowest byte first.
    mPreset902First = 0xA4;
    uint8_t f[6] = {0xA4, 0x23, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return sendAck(f, 6) == 0 ? 1 : -1;
}

// The device type is offset by 0x100000 for SR and by 0x10000 for 9-pin, so equal type numbers of
// the two protocols stay apart. Outside the plug-in build the protocol isn't consulted and the
// 9-pin answer is given. text must hold 255 bytes.
int32_t CExt422::GetValue914(char* text)
{
    int32_t p = mProtocol.load();
    if (mPlugin && p == kProtocolSr) {
        std::snprintf(text, 255, "HDCamSR");
        return mDeviceType + 0x100000;
    }
    if (mPlugin && p != kProtocol9Pin) {
        std::snprintf(text, 255, "Unknown");
        return 0;
    }
    std::snprintf(text, 255, "Sony422");
    return mDeviceType + 0x10000;
}

int32_t CExt422::GetValue915()
{
    if (!mPlugin || mProtocol.load() != kProtocolSr)
        return -1;
    int32_t m = srMode();
    return m < 0 ? -1 : m ? 0x20100000 : 0;
}

int32_t CExt422::SetValue915(int32_t value)
{
    if (!mPlugin || mProtocol.load() != kProtocolSr)
        return -1;
    uint8_t reply[kSrReplySize];
    uint8_t stop[3] = {0x19, 0x00, 0x01};
    sendSr(stop, 3, reply);
    uint8_t f[4] = {0xF6, 0xFA, 0x01, static_cast<uint8_t>(value == 0x20100000 ? 1 : 0)};
    sendSr(f, 4, reply);
    return -1;
}

namespace {
struct Format {
    int32_t type;
    uint8_t x;
    uint8_t y;
};
// Used in both directions by GetValue916 and SetValue916, so types and x, y pairs must both stay
// unique. y has to be 0 or 1, because the reader compares it with a single bit.
const Format kFormats[] = {{1, 0, 0}, {2, 0, 1}, {4, 3, 0}, {8, 3, 1}, {16, 4, 0}, {32, 4, 1}, {64, 5, 0}, {128, 5, 1}};
} // namespace

int32_t CExt422::GetValue916(int32_t*)
{
    if (!mPlugin || mProtocol.load() != kProtocolSr)
        return -1;
    uint8_t f[3] = {0xF4, 0x21, 0x00};
    uint8_t reply[kSrReplySize];
    if (sendSr(f, 3, reply) != 1 || reply[0] != 0x30)
        return -1;
    // A reply with 3 in byte 5 and the low bit of byte 6 set gives type 8. A pair that isn't in
    // the table gives -1.
    for (const Format& fm : kFormats)
        if (fm.x == reply[5] && fm.y == (reply[6] & 1))
            return fm.type;
    return -1;
}

// A type missing from the table returns -1 with nothing sent. mSrY takes the new value before the
// command goes out, whatever its result.
int32_t CExt422::SetValue916(int32_t type)
{
    if (!mPlugin || mProtocol.load() != kProtocolSr)
        return -1;
    for (const Format& fm : kFormats) {
        if (fm.type != type)
            continue;
        uint8_t f[6] = {0xF3, 0x21, 0x00, fm.x, fm.y, 0x00};
        uint8_t reply[kSrReplySize];
        mSrY = fm.y;
        return sendSr(f, 6, reply) >= 0 ? type : -1;
    }
    return -1;
}

int32_t CExt422::GetValue1000()
{
    if (mProtocol.load() == kProtocolSr)
        return -1;
    return mD[0] & 0x01;
}

int32_t CExt422::GetValue1003()
{
    if (checkOp() != 0 || mProtocol.load() == kProtocolSr)
        return -1;
    // Refreshes the status bytes first, since the bit tested next would otherwise be as old as the
    // last poll. With that bit set, the deck isn't asked further.
    UpdateStatus();
    if (mD[8] & 0x01)
        return 1;
    uint8_t reply[kReplySize];
    if (send2(0x60, 0x3E, reply) != 0)
        return -1;
    return reply[3];
}

int32_t CExt422::SetValue1003(int32_t v)
{
    if (checkOp() != 0 || mProtocol.load() == kProtocolSr)
        return -1;
    uint8_t f[3] = {0x41, 0x3E, static_cast<uint8_t>(v == 0 ? 0x00 : v == 1 ? 0x01 : 0xFF)};
    return sendAck(f, 3) == 0 ? 1 : -1;
}

// Estimates when the current frame began by stepping in 33 ms from the status record's time. With
// now 1000 and a recorded time of 950, 50 % 33 is 17, so the start is 983.
int32_t CExt422::GetValue1014(int32_t* start, int32_t*)
{
    int32_t now = static_cast<int32_t>(kqGetTickMs());
    int32_t word0 = mStatus ? mStatus->GetWord0() : 0;
    int32_t m = (now - word0) % 33;
    // The remainder is negative when the recorded time lies after now; adding 33 keeps the start
    // at or before now.
    if (m < 0)
        m += 33;
    if (start)
        *start = now - m;
    return 0;
}

// Shared by SetValue1017 to SetValue1020, which differ just in the second command byte. The low
// byte of v is sent, and the result of send is returned as it is, not turned into 1 or -1.
int32_t CExt422::selectorSet(uint8_t cmd2, int32_t v)
{
    if (checkOp() != 0 || mProtocol.load() == kProtocolSr)
        return -1;
    uint8_t f[3] = {0x41, cmd2, static_cast<uint8_t>(v)};
    uint8_t reply[kReplySize];
    return send(f, 3, reply);
}

int32_t CExt422::SetValue1017(int32_t v) { return selectorSet(0x32, v); }
int32_t CExt422::SetValue1018(int32_t v) { return selectorSet(0x33, v); }
int32_t CExt422::SetValue1019(int32_t v) { return selectorSet(0x34, v); }
int32_t CExt422::SetValue1020(int32_t v) { return selectorSet(0x35, v); }
int32_t CExt422::SetValue1021(int32_t v)
{
    if (checkOp() != 0 || mProtocol.load() == kProtocolSr)
        return -1;
    return send2(0x40, static_cast<uint8_t>(v ? 0x48 : 0x49), nullptr);
}

int32_t CExt422::GetValue60000(char* text)
{
    std::snprintf(text, 255, "%d.%d.%d", 4, 0, 142);
    return 1;
}
int32_t CExt422::GetValue60001(char* text)
{
    std::snprintf(text, 255, "1.0.0LE");
    return 1;
}
int32_t CExt422::GetValue60002(char* text)
{
    bool nine = !mPlugin || mProtocol.load() == kProtocol9Pin;
    std::snprintf(text, 255, nine ? "Ext Sony VTR 422" : "Ext Unknown Protocol");
    return 0;
}
int32_t CExt422::GetValue60003(char* text)
{
    if (mPlugin && mProtocol.load() != kProtocol9Pin) {
        std::snprintf(text, 255, "Unknown Protocol");
        return 0;
    }
    char name[64];
    DeviceTypeName(name);
    std::snprintf(text, 255, "%s", name);
    return 0;
}
int32_t CExt422::GetValue60004(char* text, int32_t)
{
    std::snprintf(text, 255, "Ext. %d on Com %d ", mChannel.load(), mPort);
    return 0;
}

int32_t CExt422::GetValue65536(int32_t* video, int32_t* audio, int32_t* info)
{
    if (video)
        *video = mAudioTracks;
    if (audio)
        *audio = mVideoTracks;
    if (info)
        *info = -1;
    return 1;
}

// Outside SR, 0 stands for clip mode with a deck that answers, 1 for a deck that answers without
// clip mode, and -1 for one that doesn't. In clip mode the name request serves as the test and its
// text is dropped.
int32_t CExt422::GetValue65537(char*)
{
    if (mProtocol.load() == kProtocolSr)
        return 0;
    if (mClipMode) {
        char buffer[16];
        if (ClipNameRequest(buffer, 1) != 0 || CheckLine(true) != 0)
            return -1;
        return 0;
    }
    return CheckLine(true) == 0 ? 1 : -1;
}

int32_t CExt422::GetValue65537Other(int32_t position)
{
    return CHBWSettings::GetValue65537Other(position);
}

// 0 asks for clip mode, which is switched on just if the deck answers a clip name request. A
// nonzero value switches it off without asking the deck, because the condition stops at its first
// half.
int32_t CExt422::SetValue65537(int32_t value)
{
    if (mProtocol.load() == kProtocolSr)
        return value ? -1 : 1;
    char buffer[16];
    if (value != 0 || ClipNameRequest(buffer, 1) != 0) {
        mClipMode = false;
        return 0;
    }
    mClipMode = true;
    return 1;
}

// Gives the low 32 bits of the tick count last stamped by SetValue7 or SetValue8, so a caller can
// notice a changed time code setting by comparing two results.
int32_t CExt422::GetValue65540(Mivok*)
{
    return static_cast<int32_t>(mChangeMs);
}
