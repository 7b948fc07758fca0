// The deck requests of the library-based protocol module: opening and
// closing channel 0 of the deck-control library, and the transport, edit,
// position, status and time-code-type requests as Mivok records.
#include "media/core/data/RynDataEdit.h"
#include "media/processing/RynProtocolMorvane.h"

#include "base/common/ZAVTimeBase.h"
#include "deckcontrol/Mivok.h"
#include "deckcontrol/hbwExt.h"
#include "deckcontrol/kqClock.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataProtocolSetting.h"
#include "media/core/data/RynDataProtocolStatus.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

double FramesPerSecond(const ZAVTimeBase& t)
{
    return t.GetFrameDuration() > 0 ? double(t.GetFrameTimeScale()) / double(t.GetFrameDuration()) : 0.0;
}

// The automatic type: the channel counts NTSC time code as drop frame or
// not as the tape's own time code says (the drop-frame bit of its frames).
constexpr int32_t kTypeAuto = 6;
constexpr uint32_t kTypeSet = 0x80000000u;   // a type value that sets the type

// The deck's time-code type for a frame rate.
int32_t WantedType(double rate, bool drop)
{
    if (rate < 25)
        return 1;
    if (rate < 29)
        return 8;
    if (rate < 30)
        return drop ? 4 : 2;
    if (rate < 59)
        return 8;
    if (rate <= 60)
        return drop ? 4 : 2;
    return 6;
}

// A time-code type value's time base and drop flag; false for other values.
bool TypeToRate(int32_t value, ZAVTimeBase* rate, bool* drop)
{
    *drop = false;
    switch (value & 0xFF) {
    case 1: *rate = ZAVTimeBase(24000, 1000); return true;
    case 2: *rate = ZAVTimeBase(30000, 1001); return true;
    case 4:
    case 32:
    case 34:
        *rate = ZAVTimeBase(30000, 1001);
        *drop = true;
        return true;
    case 8:
    case 16: *rate = ZAVTimeBase(25000, 1000); return true;
    case 64: *rate = ZAVTimeBase(30000, 1000); return true;
    default: return false;
    }
}

// A 32-bit millisecond stamp of the library's clock as microseconds of that
// clock: the stamp is recent, so it is the latest value with those low 32
// bits that is not after now (the count wraps after 49.7 days, and read as
// signed it would turn negative after 24.8 days of uptime).
int64_t StampMicroseconds(int32_t stamp)
{
    const uint64_t now = kqGetTickMs();
    uint64_t full = (now & ~uint64_t(0xFFFFFFFFu)) | uint64_t(uint32_t(stamp));
    if (full > now && full >= (uint64_t(1) << 32))
        full -= uint64_t(1) << 32;
    return int64_t(full) * 1000;
}

// Keys 8 and 13 of a position answer: when the exchange that read the
// position began and by when its reply had arrived (the deck read its
// position in between; the stamps count whole milliseconds, so the end is
// the last microsecond of its millisecond); key 13 only when the channel
// told (it stays -1 otherwise).
void SetPositionStamps(RynData* data, const Mivok& m)
{
    data->SetType64(RynDataControl::kArgument8, StampMicroseconds(m.param));
    const int32_t end = MivokPositionEndMs(&m);
    if (end != 0)
        data->SetType64(RynDataControl::kArgument13, StampMicroseconds(end) + 999);
}

// Whether a request's time base (key 5) runs above 30 frames a second: the
// deck counts its frames in pairs, so positions are halved and doubled.
bool HighRate(RynData* data)
{
    ZAVTimeBase tb;
    data->QueryTypeTimeBase(RynDataControl::kTimeBase, &tb);
    return FramesPerSecond(tb) > 30.1;
}

// The status code and text of a library state, and the speed in percent.
int StatusOfState(const Mivok& m, const char** text, int64_t* percent)
{
    *text = "Ok";
    *percent = 0;
    switch (m.command) {
    case 2: *percent = int64_t(m.speed) * 100 / 65520; return 0;
    case 0:
    case 1:
    case 3:
    case 4:
    case 20: return 0;
    case 5: *text = "Device tape out"; return 2;
    case 17: *text = "Device hard error"; return 5;
    default: *text = "Unknown error"; return 5;
    }
}

// A status read that found no deck.
void SetOffline(RynData* data)
{
    data->SetType64(RynDataControl::kMode, 3);
    const RynPath offline("Device offline");
    data->SetTypePath(RynDataControl::kPath, &offline);
    data->SetType64(RynDataControl::kSpeed, 0);
    data->SetType64(RynDataControl::kArgument, 0);
}

bool IsFilm(const ZAVTimeBase& t)
{
    return t.GetFrameTimeScale() == 24000 && (t.GetFrameDuration() == 1001 || t.GetFrameDuration() == 1000);
}

// RAII hold of the module lock.
struct Held {
    ZAVLock& lock;
    explicit Held(ZAVLock& l) : lock(l) { lock.Lock(); }
    ~Held() { lock.Unlock(); }
};

}  // namespace

void RynProtocolMorvane::ClearRecord(Mivok* r)
{
    std::memset(r, 0, sizeof *r);
    r->tag = kMivokTag;
    r->size = kMivokSize;
    r->subChannel = -1;
    r->command = 1;
    r->flags = 0;
    r->speed = 0x7FFFFFFF;
    r->videoChannels = r->audioChannels = r->infoChannels = -1;
    r->param = 0;
    r->position = r->start = r->end = -1;
}

int32_t RynProtocolMorvane::Command(Mivok* record)
{
    return hbwExtCommand(m_channel.load(), record);
}

int32_t RynProtocolMorvane::SetValue(int32_t number, int32_t value)
{
    Mivok r;
    ClearRecord(&r);
    r.command = 15;
    r.flags = 0x10040;
    r.param = number;
    r.position = value;
    return Command(&r);
}

int32_t RynProtocolMorvane::GetValue(int32_t number, int32_t* value)
{
    Mivok r;
    ClearRecord(&r);
    r.command = 14;
    r.flags = 0x10040;
    r.param = number;
    const int32_t answer = Command(&r);
    if (answer == 0 && value)
        *value = r.position;
    return answer;
}

// ---- Open and close ----------------------------------------------------------------------

int RynProtocolMorvane::OpenChannel()
{
    Held held(m_lock);
    Message("Open: %s\n", m_typeName);
    if (hbwExtInit() != 0 || hbwExtStart() != 0)
        return 3;
    const int32_t channel = hbwExtOpen(this, &SerialAttach, &SerialDetach, &SerialPurgeCallback, &SerialReadCallback,
                                       &SerialWriteCallback);
    if (channel == -1)
        return 7;
    m_channel = channel;
    SetValue(kPort, 0);
    SetValue(kTimeCodeSource, 1);
    SetTimecodeType();
    const int64_t source = m_setting.Get64(RynDataProtocolSetting::kValue5);
    SetValue(kTimeCodeSource, source == 0 ? 1 : source == 1 ? 2 : 7);
    RynLib* serial = GetLib(1);
    SetSerialLink(serial);
    return serial ? 0 : 7;
}

void RynProtocolMorvane::CloseChannel()
{
    SetSerialLink(nullptr);
    // A channel opened without a serial module at link 1 is closed as well:
    // nothing else would ever let it go.
    Held held(m_lock);
    if (m_channel >= 0) {
        hbwExtClose(m_channel);
        hbwExtQuit();
        m_channel = -1;
    }
}

int RynProtocolMorvane::Open()
{
    return OpenChannel();
}

int RynProtocolMorvane::Close()
{
    CloseChannel();
    Message("Close: %s\n", m_typeName);
    return kRynOk;
}

int RynProtocolMorvane::Do(RynData*, RynData*)
{
    Held held(m_lock);
    return kRynNotSupported;
}

// ---- Deck state and edits ----------------------------------------------------------------

int RynProtocolMorvane::GetDeckState(int* state)
{
    int32_t value = 0;
    if (GetValue(kLocal, &value) != 0) {
        *state = 5;
        return 0;
    }
    if (value != 1) {
        *state = 1;
        return 0;
    }
    Mivok r;
    ClearRecord(&r);
    r.command = 12;
    const int32_t answer = Command(&r);
    *state = (answer == 0 && r.command == 5) ? 2 : 0;
    return 0;
}

int RynProtocolMorvane::ProbeDeck(int)
{
    int state = 0;
    GetDeckState(&state);
    return 0;
}

int RynProtocolMorvane::StartEdit(int type)
{
    int state = 0;
    const int r = GetDeckState(&state);
    if (r != 0)
        return r;
    Mivok m;
    ClearRecord(&m);
    if (type == 1) {
        SetValue(kInPoint, -2);
        SetValue(kOutPoint, -2);
        SetValue(kEditMode, 0);
        m.command = 11;
        m.flags = 0x10040 | 0x1000020;
        m.videoChannels = m.audioChannels = m.infoChannels = 0;
        Command(&m);
        return 0;
    }
    SetValue(kEditMode, type == 2 ? 1 : 2);
    SetValue(kPrerollSeconds, int32_t(m_edit.Get64(RynDataEdit::kPreroll)));
    const int64_t tracks = m_edit.Get64(RynDataEdit::kTracks);
    m.command = 6;
    m.flags = 0x10010560 | (m_edit.Get64(RynDataEdit::kFlag4) ? 0x1000000 : 0);
    m.param = -1;
    m.position = m.start = int32_t(m_edit.Get64(RynDataEdit::kRecordIn));
    m.end = int32_t(m_edit.Get64(RynDataEdit::kRecordOut));
    m.videoChannels = (tracks & 1) ? 1 : 0;
    m.audioChannels = int32_t((tracks >> 1) & 0xFFFF);
    m.infoChannels = 0;
    Command(&m);
    SleepMs(300);
    return 0;
}

int32_t RynProtocolMorvane::DetectedType(int32_t* value)
{
    // The tape's own time code tells the counting: it is read first.
    Mivok read;
    ClearRecord(&read);
    read.command = 22;
    Command(&read);
    return GetValue(kTimeCodeType, value);
}

int RynProtocolMorvane::SetTimecodeType()
{
    ZAVTimeBase rate;
    m_setting.QueryTypeTimeBase(RynDataProtocolSetting::kDeckRate, &rate);
    const bool drop = m_setting.Get64(RynDataProtocolSetting::kDeckFlag) != 0;
    const bool detect = m_setting.Get64(RynDataProtocolSetting::kAskDeck) != 0;
    const int32_t chosen = WantedType(detect ? 1000.0 : FramesPerSecond(rate), drop);
    // A 29.97 time base counts drop frame or not: the tape decides which,
    // whatever the setting says (a drop-frame tape counted as non-drop, or
    // the reverse, cues and captures the wrong frames).
    const bool ntsc = chosen == 2 || chosen == 4;
    const int32_t type = ntsc ? kTypeAuto : chosen;
    SetValue(kTimeCodeType, int32_t(uint32_t(type) | kTypeSet));
    if (type != kTypeAuto)
        return 0;
    SleepMs(200);
    int32_t value = 0;
    int32_t answer = DetectedType(&value);
    if (!detect) {
        // The setting's rate stands; the tape gives the drop-frame flag. A
        // deck that counts another rate keeps the setting's counting.
        if (answer == 0 && ((value & 0xFF) == 2 || (value & 0xFF) == 4))
            m_setting.SetType64(RynDataProtocolSetting::kDeckFlag, (value & 0xFF) == 4 ? 1 : 0);
        else
            SetValue(kTimeCodeType, int32_t(uint32_t(chosen) | kTypeSet));
        return 0;
    }
    ZAVTimeBase media;
    m_setting.QueryTypeTimeBase(RynDataProtocolSetting::kVideoRate, &media);
    if (answer == 0 && ((value & 0xFF) == 2 || (value & 0xFF) == 4) && IsFilm(media)) {
        SleepMs(100);
        SetValue(kTimeCodeType, int32_t(1u | kTypeSet));
        SleepMs(100);
        answer = GetValue(kTimeCodeType, &value);
    }
    ZAVTimeBase found(30000, 1001);
    bool foundDrop = false;
    if (answer != 0 || !TypeToRate(value, &found, &foundDrop)) {
        found = ZAVTimeBase(30000, 1001);
        foundDrop = false;
    }
    m_setting.SetTimeBase(RynDataProtocolSetting::kDeckRate, found);
    m_setting.SetType64(RynDataProtocolSetting::kDeckFlag, foundDrop ? 1 : 0);
    return 0;
}

// ---- Write, Read, Query ------------------------------------------------------------------

int RynProtocolMorvane::Write(RynData* data)
{
    Held held(m_lock);
    if (!GetSerialLink() || !data || !data->IsName("RynDataControl"))
        return kRynNotSupported;
    const bool high = HighRate(data);
    Mivok m;
    ClearRecord(&m);
    switch (data->Get64(RynDataControl::kCommand)) {
    case RynDataControl::kSeekFromStart:
        m.command = 1;
        m.flags = 0x40;
        m.position =
            int32_t(high ? data->Get64(RynDataControl::kArgument) / 2 : data->Get64(RynDataControl::kArgument));
        break;
    case RynDataControl::kPlay:
    case RynDataControl::kLoopPlay: m.command = 2; break;
    case RynDataControl::kStill:
        m.command = 2;
        m.flags = 0x10;
        m.speed = 0;
        break;
    case RynDataControl::kStop: m.command = 0; break;
    case RynDataControl::kStart: m.command = 3; break;
    case RynDataControl::kEditStart: {
        const int64_t type = m_edit.Get64(RynDataEdit::kEditType);
        if (type >= 1 && type <= 3)
            return StartEdit(int(type));
        if (type == RynDataEdit::kCaptureFromTape || type == RynDataEdit::kCaptureFromDeck)
            return ProbeDeck(int(type));
        return kRynOk;
    }
    case RynDataControl::kEditEnd: {
        const int64_t type = m_edit.Get64(RynDataEdit::kEditType);
        if (type >= 1 && type <= 3)
            return SetValue(kAutoMode, 0) == 0 ? kRynOk : kRynDeckFailure;
        return kRynOk;
    }
    case RynDataControl::kEject: m.command = 5; break;
    case RynDataControl::kRewind:
        m.command = 2;
        m.flags = 0x10;
        m.speed = -655200;
        break;
    case RynDataControl::kFastForward:
        m.command = 2;
        m.flags = 0x10;
        m.speed = 655200;
        break;
    case RynDataControl::kStep: {
        Mivok status;
        ClearRecord(&status);
        status.command = 12;
        if (Command(&status) != 0)
            return kRynDeckFailure;
        m.command = 1;
        m.flags = 0x40;
        m.position = int32_t(status.position + data->Get64(RynDataControl::kArgument));
        break;
    }
    case RynDataControl::kShuttle:
        m.command = 2;
        m.flags = 0x10;
        m.speed = int32_t(data->Get64(RynDataControl::kSpeed) * 65520 / 100);
        break;
    case RynDataControl::kCueOutput:
        SetTimecodeType();
        return kRynOk;
    case RynDataControl::kCancelEdit: {
        m.command = 11;
        m.flags = 0x426;
        m.videoChannels = m.audioChannels = m.infoChannels = 0;
        const int32_t answer = Command(&m);
        SleepMs(1000);
        return answer == 0 ? kRynOk : kRynDeckFailure;
    }
    default: return kRynNotSupported;
    }
    return Command(&m) == 0 ? kRynOk : kRynDeckFailure;
}

bool RynProtocolMorvane::DeckRate(int32_t type, ZAVTimeBase* rate, bool* drop)
{
    return TypeToRate(type, rate, drop);
}

int RynProtocolMorvane::ReadKnownStatus(RynData* data)
{
    const bool high = HighRate(data);
    Mivok m;
    ClearRecord(&m);
    m.command = 12;
    m.flags = 0x2550 | MivokKnownStatus;
    if (hbwExtCommand(m_channel.load(), &m) != 0) {
        SetOffline(data);
        return 20;
    }
    const char* text = "Ok";
    int64_t percent = 0;
    int code = StatusOfState(m, &text, &percent);
    const uint8_t* bytes = m.data + kMivokStatusBytesAt;
    if (bytes[0] & 0x01) {
        code = 1;
        text = "Device is local";
    }
    data->SetType64(RynDataControl::kMode, code);
    const RynPath path(text);
    data->SetTypePath(RynDataControl::kPath, &path);
    data->SetType64(RynDataControl::kSpeed, percent);
    data->SetType64(RynDataControl::kArgument, high ? int64_t(m.position) * 2 : m.position);
    SetPositionStamps(data, m);
    data->SetType64(RynDataControl::kArgumentU32,
                    int64_t(uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16)));
    data->SetType64(RynDataControl::kArgument12, m.command);
    data->SetType64(RynDataControl::kArgument10, m.data[kMivokTcTypeAt]);
    return 0;
}

int RynProtocolMorvane::Read(RynData* data)
{
    // What the library already knows is answered without the module lock,
    // which a transport or edit command may hold for a second.
    if (data && data->IsName("RynDataControl") && data->Get64(RynDataControl::kCommand) == RynDataControl::kStatus &&
        (data->Get64(RynDataControl::kArgument2) == kStatusKnown ||
         data->Get64(RynDataControl::kArgument2) == kStatusPolled)) {
        if (!GetSerialLink())
            return kRynNotSupported;
        if (data->Get64(RynDataControl::kArgument2) == kStatusPolled) {
            // One status poll first: what the deck does now, not as the
            // library's refresh (which an edit pauses) last found it.
            Mivok poll;
            ClearRecord(&poll);
            poll.command = 23;
            Command(&poll);
        }
        return ReadKnownStatus(data);
    }
    Held held(m_lock);
    if (!GetSerialLink() || !data || !data->IsName("RynDataControl"))
        return kRynNotSupported;
    const int64_t command = data->Get64(RynDataControl::kCommand);
    if (command != RynDataControl::kTell && command != RynDataControl::kStatus)
        return kRynNotSupported;
    const bool high = HighRate(data);
    Mivok m;
    ClearRecord(&m);
    m.command = 12;
    if (command == RynDataControl::kTell) {
        data->SetType64(RynDataControl::kArgument, 0);
        m.subChannel = 0;
        m.position = PositionRequestValue();
        m.flags = data->Get64(RynDataControl::kSpeed) == 100 ? 0x40012550 : 0x12550;
        if (Command(&m) != 0)
            return kRynDeckFailure;
        data->SetType64(RynDataControl::kArgument, high ? int64_t(m.position) * 2 : m.position);
        SetPositionStamps(data, m);
        return kRynOk;
    }
    m.flags = 0x2550;
    if (Command(&m) != 0) {
        SetOffline(data);
        return kRynDeckFailure;
    }
    const char* text = "Ok";
    int64_t percent = 0;
    int code = StatusOfState(m, &text, &percent);
    SetPositionStamps(data, m);
    const int32_t position = m.position;
    int32_t local = 0;
    // The library answers -1 for a value the deck cannot give (an SR deck
    // has no local flag): only a set flag means local.
    if (GetValue(kLocal, &local) == 0 && local > 0) {
        code = 1;
        text = "Device is local";
    }
    // Keep the deck's time-code type in step with the setting: its rate,
    // and in the 29.97 family the drop-frame flag the tape's time code
    // gives. With the setting's "match the deck" key the deck's own type
    // stands, as the deck found it.
    ZAVTimeBase rate;
    m_setting.QueryTypeTimeBase(RynDataProtocolSetting::kDeckRate, &rate);
    const bool drop = m_setting.Get64(RynDataProtocolSetting::kDeckFlag) != 0;
    int32_t deckType = 0;
    GetValue(kTimeCodeType, &deckType);
    if (!m_setting.Get64(RynDataProtocolSetting::kAskDeck)) {
        const int32_t wanted = WantedType(FramesPerSecond(rate), drop);
        const int32_t found = deckType & 0xFF;
        const bool ntsc = wanted == 2 || wanted == 4;
        int32_t value = deckType;
        if (ntsc ? (found != 2 && found != 4) : found != wanted)
            value = int32_t(uint32_t(wanted) | kTypeSet);
        if (uint32_t(value) & kTypeSet)
            SetValue(kTimeCodeType, value);
    }
    data->SetType64(RynDataControl::kMode, code);
    const RynPath path(text);
    data->SetTypePath(RynDataControl::kPath, &path);
    data->SetType64(RynDataControl::kSpeed, percent);
    data->SetType64(RynDataControl::kArgument, high ? int64_t(position) * 2 : position);
    return kRynOk;
}

int RynProtocolMorvane::Query(RynData* data)
{
    Held held(m_lock);
    if (!GetSerialLink() || !data)
        return kRynNotSupported;
    if (data->IsName("RynDataProtocolStatus")) {
        auto* status = static_cast<RynDataProtocolStatus*>(data);
        Mivok m;
        ClearRecord(&m);
        m.command = 14;
        m.flags = 0x10040;
        m.param = 900;
        Command(&m);
        ClearRecord(&m);
        m.command = 12;
        m.flags = 0x12550;
        if (Command(&m) != 0)
            return kRynDeckFailure;
        status->SetType64(RynDataProtocolStatus::kTextCount, 1);
        int mode = 0, code = 0;
        const char* text = "Ok";
        switch (m.command) {
        case 0:
        case 4: mode = 2; break;
        case 2: mode = 3; break;
        case 3: mode = 4; break;
        case 1:
        case 20: mode = 0; break;
        case 5:
            code = 2;
            text = "Device tape out";
            break;
        case 17:
            code = 5;
            text = "Device hard error";
            break;
        default:
            code = 5;
            text = "Unknown error";
            break;
        }
        int32_t local = 0;
        if (GetValue(kLocal, &local) == 0 && local == 1) {
            code = 1;
            text = "Device is local";
        }
        const RynPath path(text);
        status->SetTypePathN(RynDataProtocolStatus::kText, &path, 0);
        status->SetType64(RynDataProtocolStatus::kState4, mode);
        status->SetType64(RynDataProtocolStatus::kState5, code);
        return kRynOk;
    }
    if (data->IsName("RynDataProtocolSetting")) {
        if (m_setting.Get64(RynDataProtocolSetting::kAskDeck)) {
            int32_t value = 0;
            ZAVTimeBase rate(30000, 1001);
            bool drop = false;
            if (GetValue(kTimeCodeType, &value) == 0) {
                if (!TypeToRate(value, &rate, &drop)) {
                    data->Set(&m_setting);
                    return kRynNotSupported;
                }
            }
            m_setting.SetTimeBase(RynDataProtocolSetting::kDeckRate, rate);
            m_setting.SetType64(RynDataProtocolSetting::kDeckFlag, drop ? 1 : 0);
        } else {
            // At 29.97 the channel counts as the tape does: the drop-frame
            // flag given back is the tape's, so positions read are shown
            // and logged as the labels they are.
            ZAVTimeBase rate;
            m_setting.QueryTypeTimeBase(RynDataProtocolSetting::kDeckRate, &rate);
            const int32_t wanted =
                WantedType(FramesPerSecond(rate), m_setting.Get64(RynDataProtocolSetting::kDeckFlag) != 0);
            int32_t value = 0;
            if ((wanted == 2 || wanted == 4) && GetValue(kTimeCodeType, &value) == 0 &&
                ((value & 0xFF) == 2 || (value & 0xFF) == 4))
                m_setting.SetType64(RynDataProtocolSetting::kDeckFlag, (value & 0xFF) == 4 ? 1 : 0);
        }
        data->Set(&m_setting);
        return kRynOk;
    }
    return RynProtocol::Query(data);
}
