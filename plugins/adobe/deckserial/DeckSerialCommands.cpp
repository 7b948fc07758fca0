// Selector 2: the host's commands carried out through the deck chain. The
// deck's status becomes the host's mode, time code and rate (with a trace of
// the last position in the per-user store); transport modes become the deck
// protocol's control commands; locate cues ahead of the target and rolls
// into it one video frame at a time.
#include "plugins/adobe/deckserial/DeckSerial.h"

#include "media/core/RynDataControl.h"
#include "media/core/ZAVAudioBase.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataDeviceFeatures.h"
#include "media/core/data/RynDataEdit.h"
#include "media/core/data/RynDataProtocolSetting.h"
#include "media/devices/RynDeviceFactory.h"
#include "media/devices/RynDeviceVrd.h"
#include "media/devices/RynProtocolMorvane2.h"

#include <chrono>
#include <cstring>

namespace deckserial {

namespace {

// What SetNewMode sends for each mode: framework command, key 2, key 4.
struct ModeRow {
    int16_t command;  // 0: nothing
    int32_t key2;
    int32_t speed;
};
const ModeRow kModes[19] = {
    {RynDataControl::kStop, 0, 0},       {RynDataControl::kPlay, 0, 0},      {RynDataControl::kShuttle, 0, 20},
    {RynDataControl::kShuttle, 0, 10},   {RynDataControl::kStill, 0, 0},     {RynDataControl::kFastForward, 0, 0},
    {RynDataControl::kRewind, 0, 0},     {RynDataControl::kNone, 0, 0},      {RynDataControl::kNone, 0, 0},
    {RynDataControl::kStep, 1, 0},       {RynDataControl::kStep, -1, 0},     {RynDataControl::kShuttle, 0, -100},
    {RynDataControl::kShuttle, 0, -20},  {RynDataControl::kShuttle, 0, -10}, {RynDataControl::kNone, 0, 0},
    {RynDataControl::kNone, 0, 0},       {RynDataControl::kNone, 0, 0},      {RynDataControl::kShuttle, 0, 400},
    {RynDataControl::kShuttle, 0, -400},
};

int WriteControl(int64_t command, int64_t key2 = 0, int64_t key4 = 0, bool timeBase = false)
{
    DeckState& s = State();
    if (!s.deckProtocol)
        return 1;
    RynDataControl c(RynDataControl::kCommand, command);
    c.SetType64(RynDataControl::kArgument, key2);
    c.SetType64(RynDataControl::kSpeed, key4);
    if (timeBase)
        c.SetTimeBase(RynDataControl::kTimeBase, &s.deckTimeBase);
    return s.deckProtocol->Write(&c);
}

ZAVTimeBase DeviceTimeBase()
{
    RynDataDevice current;
    RynDeviceVrd* device = State().deckDevice;
    if (!device || device->Query(&current) != 0)
        return ZAVTimeBase(30000, 1001);
    return ZAVVideoFormat(int(current.Get64(RynDataDevice::kVideoFormat))).GetTimeBase();
}

} // namespace

namespace {

// A moving tape by its speed (percent, signed): the slow plays, play,
// the fast plays of a shuttle, and the winds (ten times play and above,
// which is how this plug-in winds).
int16_t ModeOfSpeed(int64_t speed)
{
    const bool reverse = speed < 0;
    const int64_t s = reverse ? -speed : speed;
    if (s == 0)
        return modePause;
    if (s <= 15)
        return reverse ? modePlayRev1_10 : modePlay1_10;
    if (s <= 99)
        return reverse ? modePlayRev1_5 : modePlay1_5;
    if (s <= 101)
        return reverse ? modePlayRev : modePlay;
    if (s < 1000)
        return reverse ? modePlayRewind : modePlayFastFwd;
    return reverse ? modeRewind : modeFastFwd;
}

} // namespace

int16_t ModeOfStatus(int64_t code, int64_t speed, int64_t state, uint32_t bits)
{
    if (code == 2)
        return modeTapeOut;
    if (code != 0)
        return modeLocal;
    const uint8_t transport = uint8_t(bits >> 8), motion = uint8_t(bits >> 16);
    if (transport & 0x02)   // record, paused when still
        return (motion & 0x02) ? modeRecordPause : modeRecord;
    if (transport & 0x20)
        return modeStop;
    if (transport & 0x10)
        return modeTapeOut;
    if (transport & 0x04)
        return modeFastFwd;
    if (transport & 0x08)
        return modeRewind;
    if (motion & 0x02)   // still, with cue complete or without
        return modePause;
    if (motion & 0x38)   // shuttle, jog or variable play
        return ModeOfSpeed((motion & 0x04) && speed > 0 ? -speed : speed);
    if (transport & 0x01)
        return (motion & 0x04) ? modePlayRev : modePlay;
    if (motion & 0x01)   // cue complete
        return modePause;
    // No bits: the library's state and speed.
    switch (state) {
    case 0: return modeStop;
    case 1: return modePause;
    case 3: return modeRecord;
    case 5: return modeTapeOut;
    case 2: return ModeOfSpeed(speed);
    default: return speed == 0 ? int16_t(modeStop) : ModeOfSpeed(speed);
    }
}

int32_t GetFeatures(DeviceRec* record)
{
    DEVICE_PUT(record, features, uint32_t(0x2F07FFEC | 0x180000));
    int32_t channels = 8;
    if (RynDeviceVrd* device = State().deckDevice) {
        RynDataDeviceFeatures features;
        device->Query(&features);
        ZAVAudioBase audio;
        features.QueryTypeAudioBase(RynDataDeviceFeatures::kAudioFormat, &audio);
        channels = audio.GetChannels();
    }
    uint32_t mask = 0;
    if (channels >= 32)
        mask = 0xFFFFFFFFu;
    else if (channels > 0)
        mask = (1u << channels) - 1;
    DEVICE_PUT(record, audioChannelMask, mask);
    return 0;
}

int32_t ReportStatus(DeviceRec* record, const uint32_t* settings)
{
    // The host polls status on its own (user interface) thread: the answer
    // is what the deck library already knows, at once, never an exchange
    // with the deck or a wait for a transport command in progress.
    DeckState& s = State();
    RynDataControl status(RynDataControl::kCommand, RynDataControl::kStatus);
    status.SetTimeBase(RynDataControl::kTimeBase, &s.deckTimeBase);
    status.SetType64(RynDataControl::kArgument2, 1);
    const int r = s.deckProtocol->Read(&status);
    const int16_t found =
        ModeOfStatus(status.Get64(RynDataControl::kMode), status.Get64(RynDataControl::kSpeed),
                     status.Get64(RynDataControl::kArgument12), uint32_t(status.Get64(RynDataControl::kArgumentU32)));
    const int32_t count = s.statusCount++;
    if (count > 30) {
        s.statusCount = 0;
        s.matchDeck = 0;
        if (GetSetting(settings, kWordTimeBase) == 5) {
            s.matchDeck = 1;
            ZAVTimeBase deckRate;
            bool deckDrop = false;
            if (found == modeStop && r == 0 &&
                RynProtocolMorvane::DeckRate(int32_t(status.Get64(RynDataControl::kArgument10)), &deckRate,
                                             &deckDrop)) {
                s.deckTimeBase = deckRate;
                s.dropFrame = deckDrop ? 1 : 0;
            }
        } else {
            LookUpTimeBase(GetSetting(settings, kWordTimeBase), &s.deckTimeBase, &s.dropFrame);
        }
    }
    // At 29.97 the positions are counted as the deck counts the tape: drop
    // frame or not as its time code says, whatever the chosen row.
    const int64_t type = status.Get64(RynDataControl::kArgument10);
    if (r == 0 && s.deckTimeBase.IsCloseTo(30000, 1001) && ((type & 0xFF) == 2 || (type & 0xFF) == 4))
        s.dropFrame = (type & 0xFF) == 4 ? 1 : 0;
    int16_t drop = s.dropFrame;
    if (s.deckTimeBase.IsCloseTo(24000, 1000) && DeviceTimeBase().IsCloseTo(24000, 1001))
        drop = 1;
    DEVICE_PUT(record, dropFrame, drop);
    DEVICE_PUT(record, timerate, int16_t(s.deckTimeBase.GetFramesPerSecondDouble() + 0.5));
    const int32_t position = int32_t(status.Get64(RynDataControl::kArgument));
    DEVICE_PUT(record, timecode, position);
    const int16_t mode = DEVICE_GET(record, mode);
    if (mode == modeGoto) {
        if (position == s.gotoTarget)
            DEVICE_PUT(record, mode, int16_t(modePause));
        else if (r != 0)
            DEVICE_PUT(record, mode, int16_t(modeStop));
    } else {
        DEVICE_PUT(record, mode, found);
    }
    // The trace of the last position (the reading the status came from),
    // written off this thread.
    const uint64_t ms = uint64_t(status.Get64(RynDataControl::kArgument8) / 1000);
    s.statusTrace.Post((ms << 32) + uint64_t(uint32_t(position)));
    return 0;
}

int32_t SetNewMode(DeviceRec* record)
{
    DeckState& s = State();
    const int16_t mode = DEVICE_GET(record, mode);
    if (mode == modeRecord || mode == modePunchInAssemble || mode == modeInsertEdit) {
        s.editState = InsertEditStateStart;
        RunPrintSetup(record);
        return 0;
    }
    if (mode < 0 || mode >= int16_t(sizeof kModes / sizeof kModes[0]) || kModes[mode].command == 0)
        return 0;
    const ModeRow& row = kModes[mode];
    WriteControl(row.command, row.key2, row.speed);
    if (mode == modeStop && s.editState == InsertEditStateRecordingInsertEdit) {
        RynDataEdit reset;
        reset.SetType64(RynDataEdit::kEditType, RynDataEdit::kPrintToTape);
        reset.SetType64(RynDataEdit::kTracks, 0);
        reset.SetType64(RynDataEdit::kRateId, s.deckTimeBase.GetFrameRateId());
        reset.SetType64(RynDataEdit::kRecordIn, -1);
        reset.SetType64(RynDataEdit::kValue17, 0);
        reset.SetType64(RynDataEdit::kRecordOut, -1);
        s.deckProtocol->Set(&reset);
        WriteControl(RynDataControl::kEditStart);
    }
    return 0;
}

int32_t Locate(DeviceRec* record)
{
    DeckState& s = State();
    // The target may lie before the tape's start: compare signed, never wrap.
    int64_t target = int64_t(DEVICE_GET(record, timecode)) - int64_t(DEVICE_GET(record, preroll));
    if (target < 0)
        target = 0;
    if (WriteControl(RynDataControl::kSeekFromStart, target, 0, true) != 0)
        return 1;
    bool rolling = false;
    int last = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (AbortRequested(record))
            return 0;
        // A deck that never arrives would hold the host's thread for ever.
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(Times().locateLimitMs))
            return 1;
        if (s.deckDevice) {
            RynDataControl frame(RynDataControl::kCommand, RynDataControl::kWaitVertical);
            s.deckDevice->Write(&frame);
        }
        RynDataControl status(RynDataControl::kCommand, RynDataControl::kStatus);
        status.SetTimeBase(RynDataControl::kTimeBase, &s.deckTimeBase);
        if (s.deckProtocol->Read(&status) != 0)
            return 1;
        const int64_t p = status.Get64(RynDataControl::kArgument);
        ReportPosition(record, int32_t(p));
        if (!rolling && p >= target - 5 && p <= target + 5) {
            last = WriteControl(RynDataControl::kPlay);
            if (last != 0)
                return 1;
            rolling = true;
        }
        if (rolling && p >= target + 5)
            return last == 0 ? 0 : 1;
    }
}

int32_t BeginInsertEdit(DeviceRec* record, const uint32_t* settings)
{
    DeckState& s = State();
    if (s.editState != InsertEditStateInitial) {
        s.editState = InsertEditStateInitial;
        return dmExportToTapeFinished;
    }
    const int32_t board = GetSetting(settings, kWordBoard);
    if (board < 0 || unsigned(board) >= RynDeviceFactory::GetDeviceCount())
        return dmDeviceNotFound;
    DEVICE_PUT(record, printProc, DevicePrintProc(&PrintProc));
    s.editState = InsertEditStateStart;
    return 0;
}

int32_t ExecuteCommand(DeviceRec* record, uint32_t* settings)
{
    DeckState& s = State();
    if (!s.deckProtocol)
        return dmDeviceNotFound;
    switch (DEVICE_GET(record, command)) {
    case cmdGetFeatures: return GetFeatures(record);
    case cmdStatus: return ReportStatus(record, settings);
    case cmdNewMode: return SetNewMode(record);
    case cmdGoto: {
        const int32_t target = DEVICE_GET(record, timecode);
        if (WriteControl(RynDataControl::kSeekFromStart, target, 0, true) != 0) {
            s.gotoTarget = 0;
            return 1;
        }
        DEVICE_PUT(record, mode, int16_t(modeGoto));
        s.gotoTarget = target;
        return 0;
    }
    case cmdLocate: return Locate(record);
    case cmdShuttle:
        return WriteControl(RynDataControl::kShuttle, 0, 2 * int64_t(DEVICE_GET(record, mode))) == 0 ? 0 : 1;
    case cmdEject: return WriteControl(RynDataControl::kEject) == 0 ? 0 : 1;
    case cmdInsertEdit: return BeginInsertEdit(record, settings);
    case cmdGetDeviceDisplayName: {
        char* name = DEVICE_GET(record, displayName);
        if (name)
            std::memcpy(name, "Standard VTR", 13);
        return 0;
    }
    case cmdSetDropness: return 0;
    default: return dmUnsupported;
    }
}

} // namespace deckserial
