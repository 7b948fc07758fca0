// The 9-pin protocol module: frames of command byte (group and data count),
// second byte, data and 8-bit sum; replies read exactly as their header
// announces. A reply that comes short is a failed exchange: its bytes are
// never parsed.
#include "media/devices/RynProtocolSony.h"

#include "base/common/ZAVTimeBase.h"
#include "base/common/ZAVTimeCode.h"
#include "base/system/ZAVDebug.h"
#include "media/core/RynDataBuffer.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataEdit.h"
#include "media/core/data/RynDataProtocolSetting.h"
#include "media/core/data/RynDataProtocolStatus.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Turns framework control commands and queries into serial exchanges with a deck, and the deck's
// replies back into framework values. Write, Read and Query pick the command bytes, and their
// exchanges end up in SendCommand, which frames the data, writes it to module 1 and collects the
// reply through ReadBytes. Times travel as four BCD bytes, converted to and from frame counts with
// the time base of the request or edit and the deck's own drop-frame flag. Edit and the step
// command are sequences of exchanges whose order matters. m_setting and m_edit supply the stored
// choices, such as the time source and the edit points.
struct StatusBit {
    const char* text;
    // Index into the data bytes of the status reply; Query skips the row when the reply is too
    // short to hold it.
    int byte;
    // True when the row applies while its bit is clear. Local and Remote share bit 0x01 of byte 0
    // this way, so one of the two is listed whenever that byte arrives.
    bool inverted;
    uint8_t mask;
    int mode;  // 0: none
    int code;
};

// Row order matters: Query walks from top to bottom, and a later matching row with a nonzero mode
// overwrites mode and code. With Cassette Out and Stop both set, 1/2 is written first and 2/0
// remains.
constexpr StatusBit kStatusBits[37] = {
    {"Cassette Out", 0, false, 0x20, 1, 2}, {"Tape Trouble", 0, false, 0x08, 1, 0},
    {"Hard Error", 0, false, 0x04, 1, 0},   {"Local", 0, false, 0x01, 0, 1},
    {"Remote", 0, true, 0x01, 0, 0},        {"Standby On", 1, false, 0x80, 0, 0},
    {"Tension Release", 1, false, 0x40, 0, 0}, {"Stop", 1, false, 0x20, 2, 0},
    {"Eject", 1, false, 0x10, 2, 2},        {"Rew", 1, false, 0x08, 0, 0},
    {"FFwd", 1, false, 0x04, 0, 0},         {"Rec", 1, false, 0x02, 4, 0},
    {"Play", 1, false, 0x01, 3, 0},         {"Servo Lock", 2, false, 0x80, 0, 0},
    {"Tso", 2, false, 0x40, 0, 0},          {"Shuttle", 2, false, 0x20, 0, 0},
    {"Jog", 2, false, 0x10, 0, 0},          {"Var", 2, false, 0x08, 0, 0},
    {"Tape Direction", 2, false, 0x04, 0, 0}, {"Still", 2, false, 0x02, 0, 0},
    {"Cue Up Complete", 2, false, 0x01, 0, 0}, {"Auto Mode", 3, false, 0x80, 0, 0},
    {"Out", 3, false, 0x02, 0, 0},          {"In", 3, false, 0x01, 0, 0},
    {"Select EE On", 4, false, 0x80, 0, 0}, {"Full EE On", 4, false, 0x40, 0, 0},
    {"Edit", 4, false, 0x10, 0, 0},         {"Preroll", 4, false, 0x01, 0, 0},
    {"Insert", 5, false, 0x40, 0, 0},       {"Assemble", 5, false, 0x20, 0, 0},
    {"Video", 5, false, 0x10, 0, 0},        {"Time Code", 5, false, 0x04, 0, 0},
    {"Audio CH2", 5, false, 0x02, 0, 0},    {"Audio CH1", 5, false, 0x01, 0, 0},
    {"End Of Tape", 8, false, 0x10, 0, 0},  {"Color Frame Lock", 8, false, 0x08, 0, 0},
    {"Rec Inhibit", 8, false, 0x01, 0, 0},
};

// 29 becomes 0x29, and FromBcd turns it back into 2*10+9. Just two digits fit, so the hundreds are
// dropped: 123 becomes 0x23.
uint8_t ToBcd(int v) { return uint8_t(((v / 10) % 10) << 4 | (v % 10)); }
int FromBcd(uint8_t b) { return (b & 0x0F) + 10 * (b >> 4); }

// Takes the state numbers of GetStatus; its 6, meaning no usable status came, falls to the default
// text.
const char* StateText(int state)
{
    switch (state) {
    case 0: return "Ok";
    case 1: return "Device is local";
    case 2: return "Device tape out";
    case 4: return "Device tape error";
    case 5: return "Device hard error";
    default: return "Unknown error";
    }
}

bool IsFilm(const ZAVTimeBase& t)
{
    // Compares the stored pair without reducing it: 24000/1001, 24000/1000 and 24/1 match, while
    // 48000/2000 would not.
    return (t.GetFrameTimeScale() == 24000 && (t.GetFrameDuration() == 1001 || t.GetFrameDuration() == 1000)) ||
           (t.GetFrameTimeScale() == 24 && t.GetFrameDuration() == 1);
}

// How long an exchange waits for the rest of a reply. A deck answers within
// 9 ms; the margin covers a busy host between the card and this thread.
constexpr auto kReplyTimeout = std::chrono::milliseconds(100);

}  // namespace

RynProtocolSony::RynProtocolSony()
{
    SetName("RynProtocolSony");
}

RynProtocolSony::~RynProtocolSony() = default;

// Collects exactly count bytes over as many reads as it takes. A serial error is passed on at
// once; bytes already stored in out stay there, so out is complete only when 0 comes back.
int RynProtocolSony::ReadBytes(RynLib* serial, uint8_t* out, int count)
{
    int got = 0;
    // Set once for the whole call, so arriving bytes do not extend it, and looked at only after an
    // empty read.
    const auto deadline = std::chrono::steady_clock::now() + kReplyTimeout;
    while (got < count) {
        RynDataBuffer b;
        b.SetType64(RynDataBuffer::kData, int64_t(reinterpret_cast<intptr_t>(out + got)));
        b.SetType64(RynDataBuffer::kSize, count - got);
        const int r = serial->Read(&b);
        if (r != 0)
            return r;
        const int64_t n = b.GetTransferred();
        if (n <= 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                return 7;  // the reply came short
            continue;
        }
        // The clamp keeps got from passing count, even if the module reports more bytes than it
        // was asked for.
        got += int(std::min<int64_t>(n, count - got));
    }
    return 0;
}

// Builds one frame, sends it and reads the matching reply. The output pointers may be null;
// replyData needs room for 15 bytes.
int RynProtocolSony::SendCommand(uint8_t group, uint8_t second, const uint8_t* data, int count, uint8_t* replyGroup,
                                 uint8_t* replySecond, uint8_t* replyData, int* replyCount)
{
    // The count shares the first byte with the group and has only its low four bits. A larger
    // count would spill into the group and overrun the 18-byte frame, which is 2 + 15 + 1.
    if (count > 15 || count < 0)
        return 4;
    uint8_t frame[18];
    frame[0] = uint8_t(group * 16 + count);
    frame[1] = second;
    if (count)
        std::memcpy(frame + 2, data, size_t(count));
    // Worked example: group 6, second 0x0C and the data byte 0x03 give 61 0C 03, and the sum byte
    // is 0x70.
    uint8_t sum = 0;
    for (int i = 0; i < count + 2; ++i)
        sum = uint8_t(sum + frame[i]);
    frame[count + 2] = sum;
    RynLib* serial = GetLib(1);
    if (!serial)
        return 5;
    RynDataBuffer out;
    out.SetType64(RynDataBuffer::kData, int64_t(reinterpret_cast<intptr_t>(frame)));
    out.SetType64(RynDataBuffer::kSize, count + 3);
    int r = serial->Write(&out);
    if (r != 0)
        return r;
    uint8_t head[2];
    if ((r = ReadBytes(serial, head, 2)) != 0)
        return r;
    // The low four bits announce 0 to 15 data bytes. One more is read for the checksum, so rest
    // needs 16 bytes at most.
    const int n = head[0] & 0x0F;
    uint8_t rest[16];
    if ((r = ReadBytes(serial, rest, n + 1)) != 0)
        return r;
    if (replyGroup)
        *replyGroup = uint8_t(head[0] >> 4);
    if (replySecond)
        *replySecond = uint8_t(head[1] & 0x0F);
    if (replyData && n)
        std::memcpy(replyData, rest, size_t(n));
    if (replyCount)
        *replyCount = n;
    // The outputs above are already filled when the sum is checked, so callers must look at the
    // result before they use them.
    uint8_t check = uint8_t(head[0] + head[1]);
    for (int i = 0; i < n; ++i)
        check = uint8_t(check + rest[i]);
    return check == rest[n] ? 0 : 7;
}

// Bytes come as frames, seconds, minutes, hours, and the masks strip flag bits before the BCD
// digits are read. A first byte of 0x52 means drop frame and frame 12.
void RynProtocolSony::ParseTimecode(const uint8_t bytes[4], bool* drop, int* hours, int* minutes, int* seconds,
                                    int* frames)
{
    *frames = FromBcd(bytes[0] & 0x3F);
    *drop = (bytes[0] & 0x40) != 0;
    *seconds = FromBcd(bytes[1] & 0x7F);
    *minutes = FromBcd(bytes[2] & 0x7F);
    *hours = FromBcd(bytes[3] & 0x3F);
}

// Same byte order as ParseTimecode. The drop argument is not encoded; SendTime has already used it
// when it split the frame count.
void RynProtocolSony::BuildTimecode(bool, int hours, int minutes, int seconds, int frames, uint8_t out[4])
{
    out[0] = ToBcd(frames);
    out[1] = ToBcd(seconds);
    out[2] = ToBcd(minutes);
    out[3] = ToBcd(hours);
}

// Drops the content of the reply, so 0 says that a well-formed reply came back and not what the
// deck answered.
int RynProtocolSony::Simple(uint8_t group, uint8_t second, const uint8_t* data, int count)
{
    uint8_t g = 0, s = 0, reply[16];
    int n = 0;
    return SendCommand(group, second, data, count, &g, &s, reply, &n);
}

int RynProtocolSony::SendTime(uint8_t group, uint8_t second, int64_t frames, const ZAVTimeBase& timeBase, bool drop)
{
    uint32_t h = 0, m = 0, s = 0, f = 0;
    // Negative positions become frame 0; the cast to unsigned would otherwise turn them into huge
    // ones.
    ZAVTimeCode(uint32_t(frames < 0 ? 0 : frames)).QueryHmsf(h, m, s, f, timeBase, drop);
    uint8_t bytes[4];
    BuildTimecode(drop, int(h), int(m), int(s), int(f), bytes);
    return Simple(group, second, bytes, 4);
}

// Writes *drop only for a reply of group 7 with at least four data bytes. The result can be 0 with
// *drop untouched, so callers set a default first.
int RynProtocolSony::GetDropFrame(bool* drop)
{
    const uint8_t which = 0x03;
    uint8_t g = 0, s = 0, reply[16];
    int n = 0;
    const int r = SendCommand(6, 0x0C, &which, 1, &g, &s, reply, &n);
    if (r == 0 && n > 3 && g == 7)
        *drop = (reply[0] & 0x40) != 0;
    return r;
}

// State starts at 6 and stays there when the exchange fails, the group is not 7 or no data came;
// the last two still return 0.
int RynProtocolSony::GetStatus(int* state)
{
    *state = 6;
    const uint8_t which = 0x0F;
    uint8_t g = 0, s = 0, reply[16];
    int n = 0;
    const int r = SendCommand(6, 0x20, &which, 1, &g, &s, reply, &n);
    if (r != 0)
        return r;
    if (g != 7 || n == 0)
        return 0;
    // The first match wins: local, tape out, tape error, hard error. 0x21 gives state 1, although
    // tape out is set too. The mask 0x2D is the union of these four bits, so any of them returns
    // 20.
    const uint8_t b0 = reply[0];
    *state = (b0 & 0x01) ? 1 : (b0 & 0x20) ? 2 : (b0 & 0x08) ? 4 : (b0 & 0x04) ? 5 : 0;
    return (b0 & 0x2D) ? 20 : 0;
}

// Ignores its argument and sends no transport command; it just reports whether the deck answers
// without one of the four error bits.
int RynProtocolSony::Probe(int)
{
    int state = 0;
    return GetStatus(&state);
}

// Checks the status, sends preroll, in points, out points and track preset, and starts the edit
// last, so a failed step leaves it unstarted. Type 1 stops after the status check.
int RynProtocolSony::Edit(int type)
{
    int state = 0;
    int r = GetStatus(&state);
    if (r != 0)
        return r;
    if (type == 1)
        return 0;
    ZAVTimeBase tb;
    m_edit.QueryTypeTimeBase(RynDataEdit::kRate, &tb);
    bool drop = false;
    GetDropFrame(&drop);
    uint8_t preroll[4];
    // The preroll value goes into the seconds field: 5 is sent as 00 05 00 00. Two BCD digits
    // limit it to 99.
    BuildTimecode(drop, 0, 0, int(m_edit.Get64(RynDataEdit::kPreroll)), 0, preroll);
    if ((r = Simple(4, 0x31, preroll, 4)) != 0)
        return r;
    const int64_t in = m_edit.Get64(RynDataEdit::kRecordIn), out = m_edit.Get64(RynDataEdit::kRecordOut);
    if ((r = SendTime(4, 0x14, in, tb, drop)) != 0 || (r = SendTime(4, 0x16, in, tb, drop)) != 0)
        return r;
    if ((r = SendTime(4, 0x15, out, tb, drop)) != 0 || (r = SendTime(4, 0x17, out, tb, drop)) != 0)
        return r;
    const int64_t tracks = m_edit.Get64(RynDataEdit::kTracks);
    uint8_t preset[2];
    // Bit 0 of tracks goes into the first byte, and bits 1 to 8 move down by one into the second.
    // Type 2 with tracks 0x07 gives 0x54 and 0x03.
    preset[0] = uint8_t((type == 2 ? 0x44 : 0x24) | ((tracks & 1) ? 0x10 : 0));
    preset[1] = 0;
    for (int bit = 1; bit <= 8; ++bit)
        if (tracks & (int64_t(1) << bit))
            preset[1] = uint8_t(preset[1] | (1 << (bit - 1)));
    if ((r = Simple(4, 0x30, preset, 2)) != 0)
        return r;
    return m_edit.Get64(RynDataEdit::kFlag4) ? Simple(2, 0x40) : Simple(2, 0x42);
}

int RynProtocolSony::ReadPosition(RynData* control)
{
    // Cleared first, so a failed or unusable reply leaves 0 and no old value. Frame 0 looks the
    // same, and only an exchange failure shows in the result.
    control->SetType64(RynDataControl::kArgument, 0);
    const int64_t source = m_setting.Get64(RynDataProtocolSetting::kValue6);
    const uint8_t which = source == 0 ? 1 : source == 1 ? 2 : 3;
    uint8_t g = 0, s = 0, reply[16];
    int n = 0;
    const int r = SendCommand(6, 0x0C, &which, 1, &g, &s, reply, &n);
    if (r == 0 && n > 3 && g == 7) {
        bool drop = false;
        int h, m, sec, f;
        ParseTimecode(reply, &drop, &h, &m, &sec, &f);
        ZAVTimeBase tb;
        control->QueryTypeTimeBase(RynDataControl::kTimeBase, &tb);
        ZAVTimeCode tc;
        tc.SetHmsf(uint32_t(h), uint32_t(m), uint32_t(sec), uint32_t(f), tb, drop);
        control->SetType64(RynDataControl::kArgument, tc.GetFrame());
    }
    return r;
}

int RynProtocolSony::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataControl"))
        return kRynNotSupported;
    const int64_t command = data->Get64(RynDataControl::kCommand);
    switch (command) {
    case RynDataControl::kSeekFromStart: {
        ZAVTimeBase tb;
        data->QueryTypeTimeBase(RynDataControl::kTimeBase, &tb);
        // The target must be counted the way the tape is, so the deck is asked first; without a
        // usable answer non-drop is assumed.
        bool drop = false;
        GetDropFrame(&drop);
        return SendTime(2, 0x31, data->Get64(RynDataControl::kArgument), tb, drop);
    }
    case RynDataControl::kPlay: return Simple(2, 0x01);
    case RynDataControl::kStop: return Simple(2, 0x00);
    case RynDataControl::kStart: return Simple(2, 0x02);
    case RynDataControl::kEditStart: {
        const int64_t type = m_edit.Get64(RynDataEdit::kEditType);
        if (type >= 1 && type <= 3)
            return Edit(int(type));
        if (type == RynDataEdit::kCaptureFromTape || type == RynDataEdit::kCaptureFromDeck)
            return Probe(int(type));
        return kRynOk;
    }
    case RynDataControl::kEject: return Simple(2, 0x0F);
    case RynDataControl::kRewind: return Simple(2, 0x20);
    case RynDataControl::kFastForward: return Simple(2, 0x10);
    case RynDataControl::kStep: {
        // The position is read into a control of its own, because ReadPosition overwrites
        // kArgument, which holds the step in the caller's record.
        RynDataControl position(RynDataControl::kCommand, RynDataControl::kTell);
        ZAVTimeBase tb;
        data->QueryTypeTimeBase(RynDataControl::kTimeBase, &tb);
        position.SetTimeBase(RynDataControl::kTimeBase, &tb);
        ReadPosition(&position);
        const int64_t step = data->Get64(RynDataControl::kArgument);
        const uint8_t zero = 0;
        Simple(2, step < 1 ? 0x21 : 0x11, &zero, 1);
        RynDataControl cue(RynDataControl::kCommand, RynDataControl::kSeekFromStart);
        cue.SetTimeBase(RynDataControl::kTimeBase, &tb);
        // From position 100 a step of -1 sends 0x21 with speed 0 and then cues to 99 through the
        // seek case above.
        cue.SetType64(RynDataControl::kArgument, position.Get64(RynDataControl::kArgument) + step);
        return Write(&cue);
    }
    case RynDataControl::kShuttle: {
        const int64_t percent = data->Get64(RynDataControl::kSpeed);
        // 100 percent becomes 64 and 50 becomes 32. From 400 percent on the result would no longer
        // fit one byte, so it is held at 255. The sign selects the command, and zero goes with the
        // negative side.
        const uint8_t speed = uint8_t(std::min<int64_t>(std::llabs(percent) * 64 / 100, 255));
        return Simple(2, percent >= 1 ? 0x13 : 0x23, &speed, 1);
    }
    default: return kRynNotSupported;
    }
}

int RynProtocolSony::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataControl"))
        return kRynNotSupported;
    // Taken before the exchange, so it marks when the question was asked and not when the deck
    // replied.
    data->SetType64(RynDataControl::kArgument8, int64_t(ZAVDebug::GetMicrosecondTimestamp()));
    const int64_t command = data->Get64(RynDataControl::kCommand);
    if (command == RynDataControl::kTell)
        return ReadPosition(data);
    if (command == RynDataControl::kStatus) {
        int state = 6;
        GetStatus(&state);
        data->SetType64(RynDataControl::kMode, state);
        const RynPath text(StateText(state));
        data->SetTypePath(RynDataControl::kPath, &text);
        // kRynOk is returned even when the deck did not answer; the caller sees that as mode 6
        // with the unknown-error text.
        return kRynOk;
    }
    return kRynNotSupported;
}

int RynProtocolSony::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    ZAVTimeBase media;
    m_setting.QueryTypeTimeBase(RynDataProtocolSetting::kVideoRate, &media);
    // Returns the exchange result and whether *rate was set; a sound reply without exactly two
    // data bytes gives 0 and false.
    auto deviceType = [&](ZAVTimeBase* rate) {
        uint8_t g = 0, s = 0, reply[16];
        int n = 0;
        const int r = SendCommand(0, 0x11, nullptr, 0, &g, &s, reply, &n);
        if (r == 0 && n == 2) {
            if ((reply[0] & 0x0F) == 1)
                *rate = ZAVTimeBase(25000, 1000);
            else if ((reply[0] & 0x0F) == 2 || IsFilm(media))
                *rate = ZAVTimeBase(24000, 1000);
            else
                *rate = ZAVTimeBase(30000, 1001);
            return std::make_pair(r, true);
        }
        return std::make_pair(r, false);
    };
    if (data->IsName("RynDataProtocolStatus")) {
        auto* status = static_cast<RynDataProtocolStatus*>(data);
        ZAVTimeBase rate;
        if (deviceType(&rate).second)
            status->SetTimeBase(RynDataProtocolStatus::kDeckRate, rate);
        status->SetType64(RynDataProtocolStatus::kTextCount, 8);
        const uint8_t which = 0x0F;
        uint8_t g = 0, s = 0, reply[16];
        int n = 0;
        const int r = SendCommand(6, 0x20, &which, 1, &g, &s, reply, &n);
        if (r == 0) {
            unsigned entry = 0;
            for (const StatusBit& row : kStatusBits) {
                if (row.byte >= n)
                    continue;
                const bool set = (reply[row.byte] & row.mask) != 0;
                // Skips rows that do not apply. With bit 0x01 of byte 0 clear, Local is skipped
                // and Remote is listed.
                if (set == row.inverted)
                    continue;
                const RynPath text(row.text);
                status->SetTypePathN(RynDataProtocolStatus::kText, &text, entry++);
                if (row.mode) {
                    status->SetType64(RynDataProtocolStatus::kState4, row.mode);
                    status->SetType64(RynDataProtocolStatus::kState5, row.code);
                }
            }
        }
        return r;
    }
    if (data->IsName("RynDataProtocolSetting")) {
        // Without leave to ask the deck, the stored setting is still copied out, but the result is
        // kRynNotSupported.
        if (!m_setting.Get64(RynDataProtocolSetting::kAskDeck)) {
            data->Set(&m_setting);
            return kRynNotSupported;
        }
        ZAVTimeBase rate;
        const auto answer = deviceType(&rate);
        if (answer.second)
            m_setting.SetTimeBase(RynDataProtocolSetting::kDeckRate, rate);
        bool drop = false;
        if (GetDropFrame(&drop) == 0)
            m_setting.SetType64(RynDataProtocolSetting::kDeckFlag, drop ? 1 : 0);
        data->Set(&m_setting);
        // The result is that of the device-type exchange; a failed drop-frame query leaves the
        // stored flag as it was and is not reported.
        return answer.first;
    }
    return RynProtocol::Query(data);
}

int RynProtocolSony::Do(RynData*, RynData*) { return kRynNotSupported; }
