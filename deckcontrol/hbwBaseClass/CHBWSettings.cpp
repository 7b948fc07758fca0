// The settings object's value commands and the base's own values.
#include "deckcontrol/hbwBaseClass/CHBWSettings.h"

#include "deckcontrol/kqClock.h"
#include "deckcontrol/kqLog.h"
#include "deckcontrol/kqOSFile.h"
#include "deckcontrol/kqOSFolder.h"
#include "deckcontrol/hbwBaseClass/kqConfig.h"

#include <cstdio>
#include <cstring>

namespace {

// Answers get, set and query commands on values chosen by the id in the record's param. ValueCmd
// saves the request and runs a switch generated from CHBWSettingsValues.def; the HBW_CS_ and
// HBW_CG_ macros say, form by form, which record fields become arguments of the SetValue or
// GetValue function for that id and where its result goes, usually into position. A result of -1
// means refused, and the end of ValueCmd shapes the reply accordingly. The bodies here give the
// base's answers, some fixed, others held in members, the log or the settings file.
const int32_t kRelativeBits = 0x80 | 0x200 | 0x800;

// Sets the valid bits of a reply. The record is reused, so the request's relative bits are dropped
// first; left in, they would make an answered value read as an offset. Flags 0x2C0 with marks
// 0x140 become 0x140. Marks of 0 leave the flags untouched.
void mark(Mivok* m, int32_t marks)
{
    if (marks == 0)
        return;
    m->flags &= ~kRelativeBits;
    m->flags |= marks;
}

// Copies text into a field of `room` bytes, always terminated.
void copyText(char* to, const char* from, size_t room)
{
    if (!to || room == 0)
        return;
    size_t n = from ? std::strlen(from) : 0;
    // With room for 255 bytes, a text of 300 characters keeps its first 254 and the zero lands at
    // index 254.
    if (n >= room)
        n = room - 1;
    // memmove allows source and target to overlap, which matters when both lie in the same record.
    if (from && n)
        std::memmove(to, from, n);
    to[n] = 0;
}

const size_t kClipRoom = 255;     // 254 characters and a zero
// The 246 bytes of clipName left after its first nine. Getters that write to the text at after9
// use this limit; with 255 a long text would run nine bytes into data.
const size_t kAfter9Room = 255 - 9;

// The zero-terminated texts that follow clipName's terminating zero, looked
// for within the 1,036 bytes that start at clipName; null when not there.
void extraStrings(Mivok* m, const char** s2, const char** s3)
{
    const char* base = m->clipName;
    const char* end = base + 1036;
    *s2 = *s3 = nullptr;
    // The search goes on past clipName into the first 781 bytes of data. For the bytes a, 0, b, c,
    // 0, d, 0 the second text starts at offset 2 and the third at offset 5. A text whose zero is
    // not inside the range is not reported, and the third is never set without the second.
    const char* z = static_cast<const char*>(std::memchr(base, 0, 1036));
    if (!z || z + 1 >= end)
        return;
    const char* a = z + 1;
    const char* za = static_cast<const char*>(std::memchr(a, 0, static_cast<size_t>(end - a)));
    if (!za)
        return;
    *s2 = a;
    const char* b = za + 1;
    if (b >= end)
        return;
    if (std::memchr(b, 0, static_cast<size_t>(end - b)))
        *s3 = b;
}

int32_t bit(int32_t flags, int n)
{
    // The unsigned cast makes the shift bring in zeros for negative flags too; n has to be 0 to
    // 31.
    return (static_cast<uint32_t>(flags) >> n) & 1;
}

} // namespace

// How a set of each form takes its arguments from the record `m`.
#define HBW_CS_SP(id) m->position = SetValue##id(m->position);
#define HBW_CS_SR(id) m->position = SetValue##id(m);
#define HBW_CS_SSP(id) m->position = SetValue##id(m->start, m->position);
// The setter's result is dropped, so this form does not put it in position.
#define HBW_CS_SPD(id) SetValue##id(m->position);
#define HBW_CS_SPSED(id) SetValue##id(m->position, m->start, m->end);
#define HBW_CS_SRD(id) SetValue##id(m);
#define HBW_CS_SCR(id) m->position = SetValue##id(m->clipName, m);
// PrepareValue95 may rewrite start, so it has to run before the setter sees the record. Its own
// result is ignored.
#define HBW_CS_SPREPCR(id) PrepareValue95(&m->start); m->position = SetValue##id(m->clipName, m);
#define HBW_CS_SPSC(id) m->position = SetValue##id(m->position, m->start, m->clipName);
#define HBW_CS_SA(id) m->position = SetValue##id(m->audioChannels);
#define HBW_CS_SAP(id) m->position = SetValue##id(m->audioChannels, m->position);
#define HBW_CS_S0(id) m->position = SetValue##id();
#define HBW_CS_SVP(id) m->position = SetValue##id(m->videoChannels, m->position);
#define HBW_CS_SVPS(id) m->position = SetValue##id(m->videoChannels, m->position, m->start);
#define HBW_CS_SSUBP(id) m->position = SetValue##id(m->subChannel, m->position);
#define HBW_CS_SPSE(id) m->position = SetValue##id(m->position, m->start, m->end);
#define HBW_CS_SPSEC(id) m->position = SetValue##id(m->position, m->start, m->end, m->clipName);
#define HBW_CS_SC(id) m->position = SetValue##id(m->clipName);
#define HBW_CS_SSC(id) m->position = SetValue##id(m->start, m->clipName);
#define HBW_CS_SCSE(id) m->position = SetValue##id(m->clipName, m->start, m->end);
#define HBW_CS_SPESPARAM(id) m->position = SetValue##id(m->position, m->end, m->start, m->param);
#define HBW_CS_SPES(id) m->position = SetValue##id(m->position, m->end, m->start);
#define HBW_CS_SPC(id) m->position = SetValue##id(m->position, m->clipName);
#define HBW_CS_SVAI(id) m->position = SetValue##id(m->videoChannels, m->audioChannels, m->infoChannels);
#define HBW_CS_SPS(id) m->position = SetValue##id(m->position, m->start);
#define HBW_CS_SPATH(id) m->position = SetValue##id(pathOf(m, id), m->start, m->end, bit(m->flags, 21));
// s2 and s3 are null when the record carries no further texts, so a setter of this form has to
// accept null.
#define HBW_CS_SC23P(id) { const char *s2, *s3; extraStrings(m, &s2, &s3); m->position = SetValue##id(m->clipName, s2, s3, m->position); }
#define HBW_CS_SC2P(id) { const char *s2, *s3; extraStrings(m, &s2, &s3); m->position = SetValue##id(m->clipName, s2, m->position); }
// The setter can write position through the pointer, but its returned value is stored last and
// replaces that.
#define HBW_CS_SCRP(id) m->position = SetValue##id(m->clipName, &m->position);
#define HBW_CS_ST9(id) m->position = SetValue##id(after9(m));
#define HBW_CS_SPESSP(id) m->position = SetValue##id(m->position, m->end, m->start, m->speed);
#define HBW_CS_S1100013(id) m->position = SetValue##id(m->start, m->end, m->position, m->speed, after9(m), bit(m->flags, 0), m->videoChannels, m->audioChannels, bit(m->flags, 14), bit(m->flags, 19));
#define HBW_CS_SSEP(id) m->position = SetValue##id(m->start, m->end, m->position);
// setFolder is a lambda inside ValueCmd, as are setClipName, getFolder, getClipName, getMasks and
// getGpiIn, so the forms that use them expand only there.
#define HBW_CS_SFOLDER(id) setFolder(m);
#define HBW_CS_SCLIP(id) setClipName(m);
// No setter is called, and the reply carries the request's own position.
#define HBW_CS_SNONE(id)
#define HBW_CS_SM1(id) m->position = -1;
#define HBW_CS_S0POS(id) m->position = 0;

// How a get of each form takes and returns its arguments.
#define HBW_CG_G0(id, mk) m->position = GetValue##id(); mark(m, mk);
#define HBW_CG_GRS(id, mk) m->position = GetValue##id(&m->start); mark(m, mk);
#define HBW_CG_GRS_TOP(id, mk) m->position = GetValue##id(&m->start) & 0x00FFFFFF; mark(m, mk);
#define HBW_CG_GRS_BIT(id, mk) m->position = GetValue##id(&m->start) & 1; mark(m, mk);
#define HBW_CG_GR(id, mk) m->position = GetValue##id(m); mark(m, mk);
// The getter can write position through its second pointer, but the result is assigned last. A
// getter of this form has to return the value it wants in position.
#define HBW_CG_GRSRP(id, mk) m->position = GetValue##id(&m->start, &m->position); mark(m, mk);
#define HBW_CG_G0D(id, mk) GetValue##id(); mark(m, mk);
// The getter's result is not used here; a refusal has to be written to position as -1 to be
// noticed.
#define HBW_CG_G31(id, mk) GetValue##id(&m->position, &m->start, &m->end, m->clipName); mark(m, mk);
#define HBW_CG_GRPD(id, mk) GetValue##id(&m->position); mark(m, mk);
#define HBW_CG_GRD(id, mk) GetValue##id(m); mark(m, mk);
#define HBW_CG_GCR(id, mk) m->position = GetValue##id(m->clipName, m); mark(m, mk);
#define HBW_CG_GMASK(id, mk) getMasks(m, id); mark(m, mk);
#define HBW_CG_GPRSC(id, mk) m->position = GetValue##id(m->position, &m->start, m->clipName); mark(m, mk);
#define HBW_CG_GP(id, mk) m->position = GetValue##id(m->position); mark(m, mk);
#define HBW_CG_GARS(id, mk) m->position = GetValue##id(m->audioChannels, &m->start); mark(m, mk);
// start and end are preset to 0 and 65536, so a getter that leaves them alone still answers with
// that range. The request's own start and end are lost.
#define HBW_CG_GARSRE_PRE(id, mk) m->start = 0; m->end = 65536; m->position = GetValue##id(m->audioChannels, &m->start, &m->end); mark(m, mk);
#define HBW_CG_G225(id, mk) m->position = GetValue##id(&m->position, &m->start, &m->end, &m->audioChannels); mark(m, mk);
#define HBW_CG_GARP(id, mk) m->position = GetValue##id(m->audioChannels, &m->position); mark(m, mk);
#define HBW_CG_GRPRSRE(id, mk) m->position = GetValue##id(&m->position, &m->start, &m->end); mark(m, mk);
#define HBW_CG_GRPRS(id, mk) m->position = GetValue##id(&m->position, &m->start); mark(m, mk);
#define HBW_CG_GV(id, mk) m->position = GetValue##id(m->videoChannels); mark(m, mk);
#define HBW_CG_GVRSRE(id, mk) m->position = GetValue##id(m->videoChannels, &m->start, &m->end); mark(m, mk);
#define HBW_CG_GVRS(id, mk) m->position = GetValue##id(m->videoChannels, &m->start); mark(m, mk);
#define HBW_CG_G722(id, mk) m->position = GetValue##id(m->videoChannels, &m->start); m->end = m->position; mark(m, mk);
#define HBW_CG_GVS(id, mk) m->position = GetValue##id(m->videoChannels, m->start); mark(m, mk);
#define HBW_CG_GVRSRE_PRE(id, mk) m->start = 0; m->end = 65536; m->position = GetValue##id(m->videoChannels, &m->start, &m->end); mark(m, mk);
#define HBW_CG_GVRS_PRE0(id, mk) m->start = 0; m->position = GetValue##id(m->videoChannels, &m->start); mark(m, mk);
#define HBW_CG_GVRS_PRE(id, mk) m->start = 0; m->end = 65536; m->position = GetValue##id(m->videoChannels, &m->start); mark(m, mk);
// No getter is called: the answer is the range 0 to 65536, and position stays as the request had
// it.
#define HBW_CG_GPRE_ONLY(id, mk) m->start = 0; m->end = 65536; mark(m, mk);
#define HBW_CG_GSUBRS(id, mk) m->position = GetValue##id(m->subChannel, &m->start); mark(m, mk);
#define HBW_CG_GSUBRSRE(id, mk) m->position = GetValue##id(m->subChannel, &m->start, &m->end); mark(m, mk);
#define HBW_CG_GRSC(id, mk) m->position = GetValue##id(&m->start, m->clipName); mark(m, mk);
#define HBW_CG_GRSRE(id, mk) m->position = GetValue##id(&m->start, &m->end); mark(m, mk);
#define HBW_CG_GC(id, mk) m->position = GetValue##id(m->clipName); mark(m, mk);
#define HBW_CG_GFOLDER(id, mk) getFolder(m); mark(m, mk);
#define HBW_CG_G1005(id, mk) m->position = 1; m->clipName[0] = 0; mark(m, mk);
// The number and form of the entry come in through position and speed. The getter then overwrites
// param, which held the id, and uses the three channel fields for date and time parts. Its result
// replaces the number it wrote to position.
#define HBW_CG_G10005(id, mk) m->position = GetValue##id(m->position, m->speed, &m->position, &m->param, &m->audioChannels, &m->videoChannels, &m->infoChannels, &m->start, m->clipName); mark(m, mk);
#define HBW_CG_G20000(id, mk) m->position = GetValue##id(&m->position, &m->start, &m->end, &m->infoChannels); mark(m, mk);
// The getter receives a pointer to the record's command and may change it; mCommand still holds
// the original.
#define HBW_CG_G50001(id, mk) m->position = GetValue##id(&m->command, &m->param, &m->position, &m->end, &m->start, m->clipName); mark(m, mk);
#define HBW_CG_GCRPRSRE(id, mk) m->position = GetValue##id(m->clipName, &m->position, &m->start, &m->end); mark(m, mk);
#define HBW_CG_GCRS(id, mk) m->position = GetValue##id(m->clipName, &m->start); mark(m, mk);
#define HBW_CG_GCP(id, mk) m->position = GetValue##id(m->clipName, m->position); mark(m, mk);
#define HBW_CG_G64000(id, mk) m->position = GetValue##id(&m->position, &m->end, &m->start, &m->param); mark(m, mk);
#define HBW_CG_GRPRERS(id, mk) m->position = GetValue##id(&m->position, &m->end, &m->start); mark(m, mk);
#define HBW_CG_GRP(id, mk) m->position = GetValue##id(&m->position); mark(m, mk);
#define HBW_CG_GPC(id, mk) m->position = GetValue##id(m->position, m->clipName); mark(m, mk);
// Input and output are the same buffer, so the getter has to finish reading the name before it
// writes.
#define HBW_CG_GCC(id, mk) m->position = GetValue##id(m->clipName, m->clipName); mark(m, mk);
#define HBW_CG_GRVRARI(id, mk) m->position = GetValue##id(&m->videoChannels, &m->audioChannels, &m->infoChannels); mark(m, mk);
#define HBW_CG_G65541(id, mk) getGpiIn(m); mark(m, mk);
// A get returns a text in clipName and marks 0x2040, name and position valid. Other commands that
// are not a set, such as a query, pass position to GetValue65537Other and mark position alone.
#define HBW_CG_G65537(id, mk) \
    if (m->command == MivokGetValue) { m->position = GetValue##id(m->clipName); mark(m, 0x2040); } \
    else { m->position = GetValue65537Other(m->position); mark(m, 0x40); }
#define HBW_CG_GPC2S(id, mk) { const char *s2, *s3; extraStrings(m, &s2, &s3); m->position = GetValue##id(m->position, m->clipName, s2, &m->start); } mark(m, mk);
#define HBW_CG_GRPRSREC(id, mk) m->position = GetValue##id(&m->position, &m->start, &m->end, m->clipName); mark(m, mk);
#define HBW_CG_GSESPC(id, mk) m->position = GetValue##id(m->start, m->end, m->speed, m->clipName); mark(m, mk);
#define HBW_CG_GRSRERSP(id, mk) m->position = GetValue##id(&m->start, &m->end, &m->speed); mark(m, mk);
#define HBW_CG_GT9(id, mk) m->position = GetValue##id(after9(m)); mark(m, mk);
// The marks from the table are unused, since getClipName sets the flags itself.
#define HBW_CG_GCLIP(id, mk) getClipName(m);
#define HBW_CG_GNONE(id, mk)
#define HBW_CG_GM1(id, mk) m->position = -1; mark(m, mk);

// Default bodies: not supported.
#define HBW_VALUE(id, setForm, getForm, marks, setBody, getBody) \
    HBW_DEFAULT_##setBody(HBW_FS_##setForm(id)) HBW_DEFAULT_##getBody(HBW_FG_##getForm(id))
#include "deckcontrol/hbwBaseClass/CHBWSettingsValues.def"
#undef HBW_VALUE

CHBWSettings::CHBWSettings()
    : mCommand(MivokGetValue), mPosition(0), mStart(0), mEnd(0), mMirror(0), mWord729(0), mSwitch1010(0),
      mWord1100006(0), mWord1100007(0), mWord1100011(0), mWord1100012(-1), mWord1100020(0), mRect1{0, 0, 0, 0},
      mRect2{0, 0, 0, 0}, mInternalChannels(0)
{
    // A zero in the first byte is enough to make each text empty; copyText writes its own zero
    // when a text is stored.
    mTextA[0] = mTextB[0] = mTextC[0] = mTextSpare[0] = mTextD[0] = mFolder[0] = mTextE[0] = 0;
    for (int32_t& w : mWords21)
        w = 0;
    std::memset(mStored, 0, sizeof mStored);
    // param keeps the time at which a slot was stored, so -1 stands for a slot not filled yet.
    for (Mivok& r : mStored)
        r.param = -1;
}

CHBWSettings::~CHBWSettings() {}

int32_t CHBWSettings::SetValueUnknown(Mivok*)
{
    return -1;
}

int32_t CHBWSettings::GetValueUnknown(Mivok*)
{
    return -1;
}

int32_t CHBWSettings::GetVideoMask()
{
    return -1;
}

int32_t CHBWSettings::GetAudioMask()
{
    return -1;
}

int32_t CHBWSettings::GetInfoMask()
{
    return -1;
}

int32_t CHBWSettings::GetValue65537Other(int32_t position)
{
    return position == 0 || position == 1 ? 1 : 0;
}

int32_t CHBWSettings::PrepareValue95(int32_t*)
{
    return -1;
}

// Base bodies.

int32_t CHBWSettings::GetValue9(int32_t*) { return 0; }
// 0 is an answer, not the refusal -1, so ValueCmd does not clear the reply for it. start is not
// written.
int32_t CHBWSettings::GetValue10(int32_t*) { return 0; }
int32_t CHBWSettings::GetValue209(int32_t*) { return 0; }
int32_t CHBWSettings::GetValue210(int32_t*) { return 0; }
int32_t CHBWSettings::GetValue212(int32_t*) { return 0; }
int32_t CHBWSettings::GetValue213(int32_t*) { return 0; }
int32_t CHBWSettings::SetValue14(int32_t) { return 0; }
int32_t CHBWSettings::GetValue14() { return 0; }
int32_t CHBWSettings::GetValue208() { return 0; }
int32_t CHBWSettings::GetValue211() { return 0; }

// Ids 21 to 24 share mWords21 at index id - 21, so id 23 uses index 2. The sets answer 0, not the
// stored value.
int32_t CHBWSettings::SetValue21(int32_t position) { mWords21[0] = position; return 0; }
int32_t CHBWSettings::SetValue22(int32_t position) { mWords21[1] = position; return 0; }
int32_t CHBWSettings::SetValue23(int32_t position) { mWords21[2] = position; return 0; }
int32_t CHBWSettings::SetValue24(int32_t position) { mWords21[3] = position; return 0; }
int32_t CHBWSettings::GetValue21() { return mWords21[0]; }
int32_t CHBWSettings::GetValue22() { return mWords21[1]; }
int32_t CHBWSettings::GetValue23() { return mWords21[2]; }
int32_t CHBWSettings::GetValue24() { return mWords21[3]; }

// These gets clear what they hand back before refusing.
int32_t CHBWSettings::GetValue25(Mivok*) { return -1; }
int32_t CHBWSettings::GetValue26(int32_t* start, int32_t* position) { *start = 0; *position = -1; return -1; }
int32_t CHBWSettings::GetValue27(int32_t* start, int32_t* position) { *start = 0; *position = -1; return -1; }
int32_t CHBWSettings::GetValue150(int32_t, int32_t* start, char*) { *start = -1; return -1; }
int32_t CHBWSettings::GetValue905(int32_t* start, int32_t* end) { *start = *end = 0; return -1; }
int32_t CHBWSettings::GetValue906(int32_t* start, int32_t* end) { *start = *end = 0; return -1; }
int32_t CHBWSettings::GetValue907(int32_t* start, int32_t* end) { *start = *end = 0; return -1; }
int32_t CHBWSettings::GetValue908(int32_t* start, int32_t* end) { *start = *end = 0; return -1; }
int32_t CHBWSettings::GetValue909(int32_t* start, int32_t* end) { *start = *end = 0; return -1; }

int32_t CHBWSettings::GetValue32(int32_t* position) { *position = 0; return 0; }

// mMirror is read at the end of ValueCmd: while it is 0, as after construction, replies for ids
// 700 to 719 and 905 to 909 repeat position in start and end. One value serves every channel,
// since the first argument is ignored.
int32_t CHBWSettings::SetValue720(int32_t, int32_t position) { mMirror = position; return 0; }
int32_t CHBWSettings::GetValue720(int32_t, int32_t*) { return mMirror; }
int32_t CHBWSettings::SetValue729(int32_t position) { mWord729 = position; return 1; }
int32_t CHBWSettings::GetValue729() { return mWord729; }
// Only 1 switches it on; 2 or -1 is stored as 0. The answer is 1 either way.
int32_t CHBWSettings::SetValue1010(int32_t position) { mSwitch1010 = position == 1 ? 1 : 0; return 1; }
int32_t CHBWSettings::GetValue1010() { return mSwitch1010; }
// The clock is handed out as a signed number, so a reading of 2147483648 ms, about 24.9 days,
// comes out negative. Compare two readings by their difference.
int32_t CHBWSettings::GetValue1015() { return static_cast<int32_t>(kqGetTickMs()); }
int32_t CHBWSettings::SetValue1030(int32_t) { return 0; }
int32_t CHBWSettings::GetValue1030() { return 0; }

// The log.
int32_t CHBWSettings::SetValue10000(int32_t position, int32_t, int32_t, char* clipName)
{
    // The dump action may hand its file name back: keep it within the field.
    char path[KQ_MAX_PATH];
    copyText(path, clipName, sizeof path);
    int32_t r = kqLogControl(position, path);
    // The name is written back whatever r says, cut to 254 characters if longer.
    copyText(clipName, path, kClipRoom);
    return r;
}
int32_t CHBWSettings::GetValue10002() { return kqLogFirstTime(); }
int32_t CHBWSettings::GetValue10003() { return kqLogNow(); }
int32_t CHBWSettings::GetValue10004() { return kqLogLastTime(); }
int32_t CHBWSettings::SetValue10005(int32_t start, char* clipName)
{
    return kqLogAdd(static_cast<uint32_t>(start), clipName);
}
int32_t CHBWSettings::GetValue10005(int32_t number, int32_t form, int32_t* numberOut, int32_t* yearMonth,
                                    int32_t* dayOfWeekDay, int32_t* hourMinute, int32_t* secondMs, int32_t* code,
                                    char* clipName)
{
    // The log delivers the code unsigned, so it passes through c and is handed on signed. It is
    // written even when the read fails, and is then 0 unless kqLogRead set it.
    uint32_t c = 0;
    int32_t r = kqLogRead(number, form, numberOut, yearMonth, dayOfWeekDay, hourMinute, secondMs, &c, clipName,
                          kClipRoom);
    *code = static_cast<int32_t>(c);
    return r;
}

int32_t CHBWSettings::GetValue20001(int32_t*, int32_t*, int32_t*) { return 16777216; }
int32_t CHBWSettings::GetValue20002(int32_t*, int32_t*, int32_t*) { return 20; }
int32_t CHBWSettings::GetValue64004() { return 0; }
int32_t CHBWSettings::GetValue64005() { return 0; }
int32_t CHBWSettings::GetValue65539() { return 0x3FFFFFFF; }

int32_t CHBWSettings::SetValue65543(Mivok* record)
{
    record->position = static_cast<int32_t>(kqGetTickMs());
    return record->position;
}
int32_t CHBWSettings::GetValue65543(Mivok*) { return static_cast<int32_t>(kqGetTickMs()); }

// Internal channels: the count lives in the settings file.
int32_t CHBWSettings::GetValue64265()
{
    // Starts from the last known count and takes over the file's value only when the read answers
    // 0, so after a failed read the previous count is returned.
    int32_t count = mInternalChannels;
    if (kqConfigDword(KQ_CONFIG_PROCESS, "HBW\\Config", "MaxIntChannels", &count, 0) == 0)
        mInternalChannels = count;
    return mInternalChannels;
}

int32_t CHBWSettings::SetValue64265(int32_t position)
{
    // The count is stored first, then sections 1 up to that count get Enabled = 1 where the read
    // fails or gives 0. For a count of 3 with only section 2 at 0, just that section is written.
    // Lowering the count leaves the higher sections as they are, and a count of 0 or less skips
    // the loop.
    mInternalChannels = position;
    int32_t count = position;
    kqConfigDword(KQ_CONFIG_PROCESS, "HBW\\Config", "MaxIntChannels", &count, 1);
    for (int32_t n = 1; n <= mInternalChannels; ++n) {
        // Twelve characters, at most ten digits and the zero need 23 bytes.
        char key[32];
        std::snprintf(key, sizeof key, "HBW\\Internal%d", n);
        int32_t enabled = 0;
        if (kqConfigDword(KQ_CONFIG_PROCESS, key, "Enabled", &enabled, 0) != 0 || enabled == 0) {
            enabled = 1;
            kqConfigDword(KQ_CONFIG_PROCESS, key, "Enabled", &enabled, 1);
        }
    }
    // One flush after the loop covers the count and the sections written before it.
    kqConfigFlush(KQ_CONFIG_PROCESS, nullptr);
    return mInternalChannels;
}

int32_t CHBWSettings::SetValue1000000(char* clipName, int32_t, int32_t)
{
    kqOSTrimRight(clipName, 0);
    return 1;
}

// The sets from here to SetValue1100020 echo the value instead of a fixed answer, so storing -1
// answers -1, just as a refusal does.
int32_t CHBWSettings::SetValue1100006(int32_t position) { mWord1100006 = position; return position; }
int32_t CHBWSettings::SetValue1100007(int32_t position) { mWord1100007 = position; return position; }
int32_t CHBWSettings::SetValue1100011(int32_t position) { mWord1100011 = position; return position; }
int32_t CHBWSettings::SetValue1100012(int32_t position) { mWord1100012 = position; return position; }
int32_t CHBWSettings::SetValue1100020(int32_t position) { mWord1100020 = position; return position; }
int32_t CHBWSettings::GetValue1100006() { return mWord1100006; }
int32_t CHBWSettings::GetValue1100007() { return mWord1100007; }
int32_t CHBWSettings::GetValue1100011() { return mWord1100011; }
// Before a first set this returns the constructor's -1, the same value as a refusal.
int32_t CHBWSettings::GetValue1100012() { return mWord1100012; }
int32_t CHBWSettings::GetValue1100020() { return mWord1100020; }

int32_t CHBWSettings::SetValue1100008(char* text) { copyText(mTextE, text, sizeof mTextE); return 1; }
int32_t CHBWSettings::GetValue1100008(char* clipName) { copyText(clipName, mTextE, kClipRoom); return 1; }

int32_t CHBWSettings::setRect(Rect* r, int32_t position, int32_t end, int32_t start, int32_t speed)
{
    // Clearing the lowest bit makes left and width even. Position 101, end 50, start 641 and speed
    // 480 give left 100, right 740, top 50 and bottom 530. The sums are unsigned so that extreme
    // values wrap instead of overflowing.
    r->left = position & ~1;
    r->right = static_cast<int32_t>(static_cast<uint32_t>(r->left) + static_cast<uint32_t>(start & ~1));
    r->top = end;
    r->bottom = static_cast<int32_t>(static_cast<uint32_t>(r->top) + static_cast<uint32_t>(speed));
    return 1;
}

int32_t CHBWSettings::getRect(const Rect* r, int32_t* start, int32_t* end, int32_t* speed)
{
    // A nonzero value on entry asks for that part; a zero stays zero. The fields differ from those
    // of setRect: top comes back in start and width in end, while the set takes top from end and
    // width from start. For left 100, right 740, top 50 and bottom 530 the answers are 50, 640 and
    // 480, with 100 returned.
    if (*start != 0)
        *start = r->top;
    if (*end != 0)
        *end = static_cast<int32_t>(static_cast<uint32_t>(r->right) - static_cast<uint32_t>(r->left));
    if (*speed != 0)
        *speed = static_cast<int32_t>(static_cast<uint32_t>(r->bottom) - static_cast<uint32_t>(r->top));
    return r->left;
}

int32_t CHBWSettings::SetValue1100009(int32_t p, int32_t e, int32_t s, int32_t v) { return setRect(&mRect1, p, e, s, v); }
int32_t CHBWSettings::SetValue1100010(int32_t p, int32_t e, int32_t s, int32_t v) { return setRect(&mRect2, p, e, s, v); }
int32_t CHBWSettings::GetValue1100009(int32_t* s, int32_t* e, int32_t* v) { return getRect(&mRect1, s, e, v); }
int32_t CHBWSettings::GetValue1100010(int32_t* s, int32_t* e, int32_t* v) { return getRect(&mRect2, s, e, v); }

int32_t CHBWSettings::SetValue1100014(char* text)
{
    // The result of creating the folder is not looked at; the text is remembered in either case.
    kqOSCreateDirectory(text);
    copyText(mTextA, text, sizeof mTextA);
    return 0;
}
int32_t CHBWSettings::GetValue1100014(char* text) { copyText(text, mTextA, kAfter9Room); return 0; }
int32_t CHBWSettings::SetValue1100015(char* text) { copyText(mTextC, text, sizeof mTextC); return 0; }
int32_t CHBWSettings::SetValue1100016(char* text) { copyText(mTextB, text, sizeof mTextB); return 0; }
int32_t CHBWSettings::GetValue1100016(char* text) { copyText(text, mTextB, kAfter9Room); return 0; }
int32_t CHBWSettings::SetValue1100017(char* text) { copyText(mTextD, text, sizeof mTextD); return 0; }
int32_t CHBWSettings::GetValue1100017(char* text) { copyText(text, mTextD, kAfter9Room); return 0; }

// Stored records, ids 3000 to 3009.
int32_t CHBWSettings::storeRecord(int32_t memory, Mivok* record)
{
    // The slot number is checked before the array is used; anything outside 0 to 9 is refused and
    // the record stays as it was.
    if (memory < 0 || memory > 9)
        return -1;
    Mivok& s = mStored[memory];
    s.position = record->position;
    s.start = record->start;
    s.end = record->end;
    s.videoChannels = record->videoChannels;
    s.audioChannels = record->audioChannels;
    s.infoChannels = record->infoChannels;
    copyText(s.clipName, record->clipName, kClipRoom);
    s.param = static_cast<int32_t>(kqGetTickMs());
    return record->position;
}

int32_t CHBWSettings::recallRecord(int32_t memory, Mivok* record)
{
    if (memory < 0 || memory > 9)
        return -1;
    // A slot that was not filled yet answers with zeros, an empty name and param -1, as the
    // constructor left it.
    const Mivok& s = mStored[memory];
    record->position = s.position;
    record->start = s.start;
    record->end = s.end;
    record->audioChannels = s.audioChannels;
    record->videoChannels = s.videoChannels;
    record->infoChannels = s.infoChannels;
    copyText(record->clipName, s.clipName, kClipRoom);
    // This replaces the id in the caller's record with the time of storing.
    record->param = s.param;
    return s.position;
}

// The digit is pasted onto 300, so n has to be a single digit: HBW_STORED(7) defines SetValue3007
// and GetValue3007 for slot 7.
#define HBW_STORED(n)                                                                   \
    int32_t CHBWSettings::SetValue300##n(Mivok* record) { return storeRecord(n, record); } \
    int32_t CHBWSettings::GetValue300##n(Mivok* record) { return recallRecord(n, record); }
HBW_STORED(0)
HBW_STORED(1)
HBW_STORED(2)
HBW_STORED(3)
HBW_STORED(4)
HBW_STORED(5)
HBW_STORED(6)
HBW_STORED(7)
HBW_STORED(8)
HBW_STORED(9)
#undef HBW_STORED

namespace {

// clipName from its tenth character on (an 8-character clip identifier and a
// separator may stand before a path); empty when the name is shorter.
char* after9(Mivok* m)
{
    // A shorter name can have old bytes behind its zero; clearing index 9 makes the result empty
    // instead of returning them. With exactly nine characters, index 9 is the terminating zero
    // already.
    if (std::strlen(m->clipName) < 9)
        m->clipName[9] = 0;
    return m->clipName + 9;
}

// The path of ids 100001 to 100004: the text after 9 when the name carries a
// drive path there, else the whole name; trailing blanks removed.
char* pathOf(Mivok* m, int32_t id)
{
    char* c = m->clipName;
    char* path = c;
    // The drive letter has to be at index 9: "CLIP0001 C:\media" has its colon at index 10 and
    // yields "C:\media", while a plain "C:\media" is used whole. The length test keeps leftover
    // bytes behind a short name from matching.
    if (std::strlen(c) >= 12 && c[10] == ':' && (c[11] == '\\' || (id == 100004 && c[11] == '/')))
        path = c + 9;
    kqOSTrimRight(path, 261);
    return path;
}

} // namespace

// Carries out one command in place: the record brings the arguments and takes the answer. The
// request is first normalised and saved, the switch then calls the setter or getter for the id,
// and the last steps adapt the reply to query, refusal, mirroring and size. The return value
// equals the record's position, except for a null record or an unknown id.
int32_t CHBWSettings::ValueCmd(Mivok* m)
{
    if (!m)
        return -1;
    // The code below runs strlen and copies on clipName, so a zero is forced at its end; a name
    // that fills all 255 bytes loses its last character.
    m->clipName[sizeof m->clipName - 1] = 0;
    // Without the valid bit the masks may hold anything, so they are set to -1, every bit on.
    if (!(m->flags & MivokMasksValid)) {
        m->videoChannels = -1;
        m->audioChannels = -1;
        m->infoChannels = -1;
    }
    // The answer overwrites the record, so the request's command and values are kept in members
    // first.
    mCommand = m->command;
    mPosition = m->position;
    mStart = m->start;
    mEnd = m->end;
    // Everything but MivokSetValue takes the get path, so a query really runs the getter.
    const bool set = m->command == MivokSetValue;
    // A local copy is needed because some getters write to param; the range test near the end
    // still needs the id.
    const int32_t id = m->param;

    auto setFolder = [this](Mivok* r) {
        kqOSTrimRight(r->clipName, 0);
        size_t n = std::strlen(r->clipName);
        char last = n ? r->clipName[n - 1] : 0;
        // The folder goes to SetValue1004 with a closing separator: "/media/x" becomes "/media/x/"
        // and "D:\clips" becomes "D:\clips\". An empty name becomes "\". The length test leaves
        // room for the separator and the zero.
        if (last != '\\' && last != '/' && n + 1 < kClipRoom) {
            // Paths of this system end in "/", paths of the original platform in "\".
            r->clipName[n] = std::strchr(r->clipName, '/') ? '/' : '\\';
            r->clipName[n + 1] = 0;
        }
        // The result is ignored: the folder is remembered in mFolder and position answers 0 even
        // if SetValue1004 refuses.
        SetValue1004(r->clipName);
        copyText(mFolder, r->clipName, sizeof mFolder);
        kqOSTrimRight(mFolder, 0);
        r->position = 0;
    };
    auto getFolder = [this](Mivok* r) {
        // Whatever text this call leaves in clipName is replaced by mFolder on the next line.
        GetValue1004(r->clipName);
        copyText(r->clipName, mFolder, kClipRoom);
        kqOSTrimRight(r->clipName, 0);
        r->position = 1;
    };
    auto setClipName = [this](Mivok* r) {
        // A start of -1 means no offset. Otherwise it is added to position, so position 10 with
        // start 5 passes 15 to the setter.
        if (r->start != -1)
            r->position = static_cast<int32_t>(static_cast<uint32_t>(r->position) + static_cast<uint32_t>(r->start));
        r->position = SetValue1000000(r->clipName, r->position, bit(r->flags, 18));
    };
    auto getClipName = [this](Mivok* r) {
        int32_t n = GetValue1000000(r->clipName, r->position, r->start, bit(r->flags, 18));
        // With a position other than 0 and -1, the getter's result is taken as a byte count:
        // position only reports success and size is the count plus 76, the offset of clipName. A
        // count of 0 or -1 reports failure with the header size alone.
        if (r->position != 0 && r->position != -1) {
            if (n != 0 && n != -1) {
                r->position = 1;
                r->size = n + 76;
            } else {
                r->position = -1;
                r->size = 76;
            }
        } else {
            r->position = n;
            // 76 bytes before clipName, the text and its zero: a name of five characters needs 82.
            // size is only raised here, not lowered.
            int32_t need = static_cast<int32_t>(std::strlen(r->clipName)) + 77;
            if (n != -1 && r->size < need)
                r->size = need;
            r->start = 250;
        }
        // Marks name, start and position as valid. For a refused get, ValueCmd clears the flags
        // again afterwards.
        r->flags |= 0x2140;
    };
    auto getMasks = [this](Mivok* r, int32_t id) {
        r->videoChannels = GetVideoMask();
        r->audioChannels = GetAudioMask();
        r->infoChannels = GetInfoMask();
        // The three masks are filled in whichever id was asked for; the id only picks the one
        // repeated in position.
        r->position = id == 100 ? r->audioChannels : id == 101 ? r->videoChannels : r->infoChannels;
    };
    auto getGpiIn = [this](Mivok* r) {
        // A start of 1 in the request asks for a log line before and after the call.
        bool trace = r->start == 1;
        if (trace)
            kqLog("\ngetGPIIn called %s() %s(%d)", "CHBWSettings::ValueCmd", "..\\hbwBaseClass\\hbwSettings", 2561);
        r->position = GetValue65541(&r->videoChannels, &r->audioChannels, &r->infoChannels);
        if (trace)
            kqLog("\npost getGPIIn, returning %d", r->position);
    };

    switch (id) {
// Each entry of the table becomes one case with both directions, so a new id needs its entry there
// and no change here. Two entries with the same id would not compile.
#define HBW_VALUE(id, setForm, getForm, marks, setBody, getBody)                                        \
    case id:                                                                                            \
        if (set) {                                                                                      \
            HBW_CS_##setForm(id)                                                                        \
        } else {                                                                                        \
            HBW_CG_##getForm(id, marks)                                                                 \
        }                                                                                               \
        break;
#include "deckcontrol/hbwBaseClass/CHBWSettingsValues.def"
#undef HBW_VALUE
    default:
        // This returns at once and skips the steps below, so position, size and the query answer
        // are left to the function called.
        return set ? SetValueUnknown(m) : GetValueUnknown(m);
    }
    (void)setFolder;
    (void)getFolder;
    (void)setClipName;
    (void)getClipName;
    (void)getMasks;
    (void)getGpiIn;

    // A query asks only whether the value is supported: a result of 0 or 25 becomes 1, and -1
    // becomes 0. The saved command is tested because a getter may have changed the one in the
    // record.
    if (mCommand == MivokQueryValue) {
        m->position = m->position != -1 ? 1 : 0;
    } else if (m->command == MivokGetValue && m->position == -1) {
        // A refused get must not look like data, so no field stays marked valid and the range and
        // name are emptied.
        m->flags = 0;
        m->start = -1;
        m->end = -1;
        m->clipName[0] = 0;
    }
    // With mMirror at 0 the single value also fills start and end: id 705 with position 40 answers
    // 40 in all three. This replaces what a getter wrote there, applies to sets as well, and after
    // a query copies the 0 or 1.
    if (((id >= 700 && id <= 719) || (id >= 905 && id <= 909)) && mMirror == 0) {
        m->start = m->position;
        m->end = m->position;
    }
    // A size set by getClipName or by the caller is kept; 0 becomes the full record size.
    if (m->size == 0)
        m->size = kMivokSize;
    return m->position;
}
