// The SR serial framing of the plug-in build: its exchange and the deck
// operations of a channel that found an SR deck. Reply lengths come from the
// wire, so every read is bounded by the reply buffer, the reply checksum is
// checked and texts taken from a reply are terminated within it.
#include "deckcontrol/CExt422.h"

#include "deckcontrol/kqClock.h"
#include "deckcontrol/kqLog.h"
#include "deckcontrol/kqSleep.h"
#include "deckcontrol/kqTimeCode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The error byte is matched as a whole value, not bit by bit, so a byte with two bits set, such as
// 0x50, gives the Unknown text.
const char* nakText(uint8_t e)
{
    switch (e) {
    case 0x01: return "HDCamSR-ComErr:UndefinedCmd";
    case 0x02: return "HDCamSR-ComErr:SoftOverrun";
    case 0x04: return "HDCamSR-ComErr:Checksum";
    case 0x10: return "HDCamSR-ComErr:Parity";
    case 0x20: return "HDCamSR-ComErr:Overrun";
    case 0x40: return "HDCamSR-ComErr:Framing";
    case 0x80: return "HDCamSR-ComErr:Timeout";
    default: return "HDCamSR-ComErr:Unknown";
    }
}

// At most max bytes are shown, twenty to a row. The text goes out through "%s" in one call, so
// nothing in it is read as a format.
void dump(const char* head, const uint8_t* bytes, size_t n, size_t max)
{
    std::string s = head;
    n = std::min(n, max);
    for (size_t i = 0; i < n; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X ", bytes[i]);
        s += b;
        if ((i + 1) % 20 == 0)
            s += "\n";
    }
    kqTrace("%s", s.c_str());
}

// A null pointer and an empty string count as blank too. The clip calls use this to fall back to
// clip number 0.
bool blank(const char* s)
{
    for (; s && *s; ++s)
        if (*s != ' ')
            return false;
    return true;
}

} // namespace

// Sends one frame and, if reply is given, collects the answer. frame[1] holds the data count N,
// and the caller's buffer must have room for N + 5 bytes because the checksum is written into it.
// The result is 1 even when the answer is missing or corrupt; that shows as reply[0] == 0, so
// callers check both. The lock is also taken by callers such as srStatus, so it must allow the
// same thread to enter again.
int32_t CExt422::vExtSr(uint8_t* frame, uint8_t* reply)
{
    kqOSLockGuard guard(&mLock);
    if (!frame)
        return -1;
    size_t n = frame[1];
    unsigned s = 0;
    // The checksum is the low byte of the sum of everything before it. The status request 30 03 1A
    // D0 00 00 01 adds up to 0x11E, so 0x1E is appended.
    for (size_t i = 0; i < n + 4; ++i)
        s += frame[i];
    frame[n + 4] = static_cast<uint8_t>(s);
    quietAfterNak();
    PortPurge(1, 1);
    mExchangeMs = kqGetTickMs();
    size_t sent = 0;
    // A port may take only part of the frame, so the rest is offered again; a failed or empty
    // write ends the loop instead of spinning.
    while (sent < n + 5) {
        uint32_t done = 0;
        if (!PortWrite(frame + sent, static_cast<uint32_t>(n + 5 - sent), &done) || done == 0)
            break;
        sent += done;
    }
    if (mDebug & 0x2000000)
        dump("\nT!: ", frame, n + 5, 1023);
    if (!reply)
        return 0;
    std::memset(reply, 0, kSrReplySize);
    size_t got = 0;
    // The first two bytes are read alone because they decide how long the reply is. The first
    // three tries follow each other directly, later ones are spaced by 1 ms, and the count of 28
    // limits the wait when the deck is silent.
    for (int i = 0; i < 28 && got < 2; ++i) {
        uint32_t done = 0;
        PortRead(reply + got, static_cast<uint32_t>(2 - got), &done);
        got += done;
        if (got < 2 && i >= 3 && i < 23)
            kqSleepMs(1);
    }
    size_t length = 2;
    if (got >= 2) {
        // 10 01 and 11 02 are short answers of three and four bytes, the latter with an error code
        // in its third byte. Any other reply carries its data count in the second byte: a count of
        // 7 means 12 bytes, namely two header bytes, two command bytes, the data and the checksum.
        if (reply[0] == 0x10 && reply[1] == 0x01)
            length = 3;
        else if (reply[0] == 0x11 && reply[1] == 0x02)
            length = 4;
        else
            length = static_cast<size_t>(reply[1]) + 5; // at most 260, inside the buffer
        for (int i = 0; i < 28 && got < length; ++i) {
            uint32_t done = 0;
            PortRead(reply + got, static_cast<uint32_t>(length - got), &done);
            got += done;
            if (got < length && i >= 4 && i < 23)
                kqSleepMs(1);
        }
        if (length == 4 && got >= 3)
            kqLogCode(0x80000000u, nullptr, 0, "WARNING(vExtSr): %s\n", nakText(reply[2]));
    }
    mExchangeEndMs = kqGetTickMs();
    if (mDebug & 0x1000000)
        dump("\nR!: ", reply, got, 260);
    // A short or corrupt data reply is not taken as an answer.
    if (got < length)
        reply[0] = 0;
    else if (length > 4) {
        // Only data replies reach this check, as the short answers have at most four bytes. A
        // mismatch clears reply[0], which makes the callers' test for 0x30 fail.
        unsigned c = 0;
        for (size_t i = 0; i + 1 < length; ++i)
            c += reply[i];
        if (static_cast<uint8_t>(c) != reply[length - 1])
            reply[0] = 0;
    }
    return 1;
}

// n counts the two command bytes as well, so N is n - 2: five bytes give N = 3 and eight bytes on
// the wire. The limit of 250 keeps N within one byte and the finished frame, 253 bytes at most,
// within the local buffer.
int32_t CExt422::sendSr(const uint8_t* bytes, size_t n, uint8_t* reply)
{
    // bytes: command (2) and data; the frame gets 30 N in front.
    uint8_t frame[300];
    if (n < 2 || n > 250)
        return -1;
    frame[0] = 0x30;
    frame[1] = static_cast<uint8_t>(n - 2);
    std::memcpy(frame + 2, bytes, n);
    return vExtSr(frame, reply);
}

// Gives 1 or 0 from the top bit of reply[5], and -1 without a valid answer. Callers compare with
// 1, so a failed query takes them down the ordinary path.
int32_t CExt422::srMode()
{
    uint8_t f[3] = {0xF6, 0xFB, 0x01};
    uint8_t reply[kSrReplySize];
    if (sendSr(f, 3, reply) != 1 || reply[0] != 0x30 || reply[2] != 0xF7 || reply[3] != 0xFB)
        return -1;
    return (reply[5] & 0x80) ? 1 : 0;
}

// Works in three steps: the time-code type is taken from the device type, then a file name is
// sent, then clip number 1 is set.
void CExt422::reinitialiseSr()
{
    uint8_t reply[kReplySize];
    if (send2(0x00, 0x11, reply) == 0 && reply[0] == 0x12) {
        // Only the low four bits count: 0x01 gives type 8, 0x02 gives type 1 and anything else
        // type 2.
        int low = reply[3] & 0x0F;
        mTcType = low == 1 ? 8 : low == 2 ? 1 : 2;
        frameDurationFromType();
    }
    const char* name = "FILE00000001";
    uint8_t f[32] = {0x16, 0x00, 0x01, 0x00, 0x00};
    size_t len = std::strlen(name);
    std::memcpy(f + 5, name, len);
    f[5 + len] = 0;
    uint8_t sr[kSrReplySize];
    // The length is five leading bytes, the name and its terminator, 18 for this name.
    sendSr(f, 2 + len + 4, sr);
    uint8_t num[5] = {0xF3, 0x22, 0x00, 0x01, 0x00};
    sendSr(num, 5, sr);
}

// In mode 1 the deck is set up afresh and started with its own command, and speed is ignored.
// Otherwise 0x7FFFFFFF stands for no speed given and sends the plain play command.
int32_t CExt422::srPlay(int32_t speed)
{
    uint8_t reply[kSrReplySize];
    if (srMode() == 1) {
        reinitialiseSr();
        uint8_t f[4] = {0xF9, 0xFA, 0x01, 0x01};
        sendSr(f, 4, reply);
        return 0;
    }
    if (speed != 0x7FFFFFFF) {
        int64_t a = speed < 0 ? -static_cast<int64_t>(speed) : speed;
        // 65520 is normal speed and becomes 1000 on the wire, low byte first, with the direction
        // in the top bit of the last byte. So 65520 gives E8 03 00 and -32760 gives F4 01 80. The
        // 64-bit step keeps both the negation and the product from overflowing.
        uint32_t s = static_cast<uint32_t>(a * 1000 / 65520);
        uint8_t f[6] = {0x19, 0x12, 0x01, static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8),
                        static_cast<uint8_t>(((s >> 16) & 0x7F) | (speed < 0 ? 0x80 : 0))};
        if (sendSr(f, 6, reply) != 1)
            return -1;
        kqOSLockGuard guard(&mLock);
        status()->speed = speed;
        status()->flags |= MivokSpeedValid;
        return 0;
    }
    uint8_t f[3] = {0x19, 0x02, 0x01};
    sendSr(f, 3, reply);
    return 0;
}

int32_t CExt422::srSeek(int32_t frame)
{
    uint8_t reply[kSrReplySize];
    if (srMode() == 1) {
        uint8_t f[4] = {0xF9, 0xFA, 0x01, 0x02};
        sendSr(f, 4, reply);
        return 0;
    }
    // A frame of -1 means no target: the speed command is sent with speed 0 instead of a seek.
    if (frame == -1) {
        uint8_t f[6] = {0x19, 0x12, 0x01, 0, 0, 0};
        sendSr(f, 6, reply);
        return 0;
    }
    uint8_t f[7] = {0x19, 0x16, 0x01};
    tcBytes(frame, f + 3);
    sendSr(f, 7, reply);
    return 0;
}

// On failure the state becomes 17 and the line error count rises; a good poll sets the count back
// to 0.
int32_t CExt422::srStatus()
{
    kqOSLockGuard guard(&mLock);
    uint8_t f[5] = {0x1A, 0xD0, 0x00, 0x00, 0x01};
    uint8_t reply[kSrReplySize];
    if (sendSr(f, 5, reply) != 1 || reply[0] != 0x30) {
        status()->command = 17;
        ++mLineErrors;
        return 1;
    }
    Mivok* s = status();
    switch (reply[6]) {
    case 0: s->command = 0, s->speed = 0; break;
    case 1: s->command = 5, s->speed = 0; break;
    case 2: s->command = 2, s->speed = 65520; break;
    case 3: s->command = 3, s->speed = 65520; break;
    // These codes set the state but leave the last known speed, and unlisted codes change neither.
    case 16:
    case 17:
    case 18: s->command = 2; break;
    case 21: s->command = 1, s->speed = 0; break;
    default: break;
    }
    mLastPollMs = static_cast<int64_t>(kqGetTickMs());
    if (s->command == 3)
        mRecorded = true;
    else if (mRecorded)
        mLastRecordMs = kqGetTickMs();
    mLineErrors = 0;
    return 0;
}

int32_t CExt422::srTimecode()
{
    kqOSLockGuard guard(&mLock);
    uint8_t f[4] = {0x1A, 0xC0, 0x01, static_cast<uint8_t>(mTcSource == 2 ? 2 : 1)};
    uint8_t reply[kSrReplySize];
    // The time code sits in reply[7] to reply[10], the last of seven data bytes, hence the minimum
    // count.
    if (sendSr(f, 4, reply) != 1 || reply[0] != 0x30 || reply[1] < 7) {
        ++mLineErrors;
        return 1;
    }
    int32_t frames = tcFrames(reply + 7);
    Mivok* s = status();
    s->position = frames;
    s->flags |= MivokPositionValid;
    if (mStatus) {
        if (mTcSource == 2)
            mStatus->SetWord4(frames);
        else
            mStatus->SetWord2(frames);
    }
    // Still under the lock, so these times belong to the exchange that brought this position.
    mPositionMs = mExchangeMs;
    mPositionEndMs = mExchangeEndMs;
    mLineErrors = 0;
    return 0;
}

// Returns the four raw time-code bytes, first byte lowest, not a frame count. Kinds 4 and 5, the
// user bits, give 0 here, as does a failed exchange.
int32_t CExt422::srTimeOfKind(int32_t kind)
{
    if (kind == 4 || kind == 5)
        return 0;
    uint8_t f[4] = {0x1A, 0xC0, 0x01, static_cast<uint8_t>(kind == 3 ? 2 : 1)};
    uint8_t reply[kSrReplySize];
    if (sendSr(f, 4, reply) != 1 || reply[0] != 0x30 || reply[1] < 7)
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(reply[7]) | (static_cast<uint32_t>(reply[8]) << 8) |
                                (static_cast<uint32_t>(reply[9]) << 16) | (static_cast<uint32_t>(reply[10]) << 24));
}

// The number is set first and then asked for, low byte first: 300 goes out as 2C 01. The second
// reply overwrites the first, and a result of 0 does not vouch for its content, so callers look at
// reply[0].
int32_t CExt422::srClipInfo(int32_t number, uint8_t* reply)
{
    uint8_t set[5] = {0xF3, 0x22, 0x00, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)};
    sendSr(set, 5, reply);
    uint8_t ask[5] = {0xF4, 0x22, 0x00, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)};
    if (sendSr(ask, 5, reply) != 1)
        return -1;
    return 0;
}

int32_t CExt422::srClipNameRequest(char* buffer, int32_t first)
{
    uint8_t id[5] = {0x14, 0xD0, 0x00, 0x00, 0x04};
    uint8_t reply[kSrReplySize];
    if (sendSr(id, 5, reply) != 1 || reply[2] != 0x15 || reply[3] != 0xD0 || reply[8] != 3)
        return -1;
    // Walks the clips one by one: the buffer holds the previous number, so "      12" asks for 13,
    // while a first call or a blank buffer starts at 0.
    int32_t number = 0;
    if (first != 1 && buffer && !blank(buffer))
        number = std::atoi(buffer) + 1;
    if (srClipInfo(number, reply) != 0 || reply[0] != 0x30 || reply[1] == 4 || reply[2] != 0xF5 || reply[3] != 0x22)
        return -1;
    int32_t clip = (reply[4] << 8) | reply[5];
    // Eight right-aligned digits and a terminator, so the buffer needs nine bytes; the next call
    // reads the number back from here.
    if (buffer)
        std::snprintf(buffer, 9, "%8d", clip);
    return 0;
}

// name is a clip number in text form. The deck's own file name for it is looked up and sent in the
// load command, while the status keeps the caller's text.
int32_t CExt422::srClipLoad(const char* name, int32_t in, int32_t out)
{
    int32_t number = name ? std::atoi(name) : 0;
    uint8_t reply[kSrReplySize];
    if (srClipInfo(number, reply) != 0)
        return -1;
    if (reply[0] == 0x30 && reply[1] > 5) {
        // The file name within the reply's data, terminated inside it.
        size_t end = std::min<size_t>(static_cast<size_t>(reply[1]) + 4, kSrReplySize - 1);
        char file[256] = {};
        size_t i = 9, k = 0;
        for (; i < end && reply[i] && k < sizeof file - 1; ++i)
            file[k++] = static_cast<char>(reply[i]);
        uint8_t f[300] = {0x16, 0x00, 0x01, 0x00, 0x00};
        std::memcpy(f + 5, file, k);
        f[5 + k] = 0;
        uint8_t r2[kSrReplySize];
        sendSr(f, 2 + k + 4, r2);
    }
    kqSleepMs(100);
    Stop(-1);
    {
        kqOSLockGuard guard(&mLock);
        Mivok* s = status();
        std::snprintf(s->clipName, sizeof s->clipName, "%s", name ? name : "");
        s->start = in;
        s->end = out;
        s->flags |= MivokClipNameValid | MivokStartValid | MivokEndValid;
    }
    char text[300];
    std::snprintf(text, sizeof text, "Clip load %s %d to %d", name ? name : "", in, out);
    kqLogCode(0, nullptr, 0, "STATUS(vExt422): %s\n", text);
    return 0;
}

// record->clipName is input and output: it brings the clip number and leaves with two strings, the
// eight-character number and, from offset 9, the file name. Returns 1 when filled, 0 when the
// exchange failed and -1 when the reply is unusable.
int32_t CExt422::srClipLength(Mivok* record)
{
    int32_t number = blank(record->clipName) ? 0 : std::atoi(record->clipName);
    uint8_t reply[kSrReplySize];
    if (srClipInfo(number, reply) != 0)
        return 0;
    if (reply[0] != 0x30 || reply[1] == 4)
        return -1;
    size_t length = static_cast<size_t>(reply[1]) + 5;
    // Fields beyond the reply's own length are not read.
    if (length < 155)
        return -1;
    size_t k = 0;
    // With the 200-character cap, the number field and the terminator, clipName needs at least 210
    // bytes.
    for (size_t i = 9; i < length - 1 && reply[i] && k < 200; ++i)
        record->clipName[9 + k++] = static_cast<char>(reply[i]);
    record->clipName[9 + k] = 0;
    char num[16];
    std::snprintf(num, sizeof num, "%8d", number);
    std::memcpy(record->clipName, num, 8);
    record->clipName[8] = 0;
    record->start = tcFrames(reply + 151);
    uint32_t len = static_cast<uint32_t>(reply[139]) | (static_cast<uint32_t>(reply[140]) << 8) |
                   (static_cast<uint32_t>(reply[141]) << 16) | (static_cast<uint32_t>(reply[142]) << 24);
    // The reply gives a length, so end is the frame after the last one.
    record->end = record->start + static_cast<int32_t>(len);
    record->position = 194;
    record->flags |= 0x540;
    return 1;
}

int32_t CExt422::srPoll()
{
    return srStatus();
}
