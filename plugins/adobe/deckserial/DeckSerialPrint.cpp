// Print to tape: the procedure the host calls during a print, the set-up
// that seeks, presets the edit at the deck and predicts the frame at which
// the deck reaches the in point from time-stamped position readings, the
// idle and completion steps and the edit reset. The host's pre-roll is a
// number of deck frames everywhere; the record countdown converts it to
// seconds with the deck's rate.
#include "plugins/adobe/deckserial/DeckSerial.h"

#include "deckcontrol/kqClock.h"
#include "media/core/RynDataControl.h"
#include "media/core/ZAVAudioBase.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataDeviceFeatures.h"
#include "media/core/data/RynDataEdit.h"
#include "media/devices/RynDeviceVrd.h"
#include "media/devices/RynProtocolMorvane2.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace deckserial {

namespace {

// The clock the deck library stamps its readings with (32-bit milliseconds).
double Seconds()
{
    // Cut to 32 bits in the same way as StampSeconds, so that the two results can be compared and
    // subtracted.
    return double(uint32_t(kqGetTickMs())) / 1000.0;
}

double StampSeconds(int64_t stampMicroseconds)
{
    // Whole milliseconds only: a stamp of 1234567 microseconds becomes 1234 ms, then 1.234
    // seconds.
    return double(uint32_t(int64_t(stampMicroseconds / 1000))) / 1000.0;
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Returns 1, a failure, when no protocol is open. Passing timeBase adds the deck's rate, which a
// command carrying a frame position needs.
int Write(int64_t command, int64_t key2 = 0, bool timeBase = false)
{
    DeckState& s = State();
    if (!s.deckProtocol)
        return 1;
    RynDataControl c(RynDataControl::kCommand, command);
    c.SetType64(RynDataControl::kArgument, key2);
    if (timeBase)
        c.SetTimeBase(RynDataControl::kTimeBase, &s.deckTimeBase);
    return s.deckProtocol->Write(&c);
}

// One video frame of the card (device command 31).
void WaitFrame()
{
    if (RynDeviceVrd* device = State().deckDevice) {
        RynDataControl frame(RynDataControl::kCommand, RynDataControl::kWaitVertical2);
        device->Write(&frame);
    }
}

// A position reading: answer, position and its time stamp (microseconds).
int ReadPosition(int64_t* position, int64_t* stamp)
{
    // The protocol must be open, as there is no check here; RunPrintSetup makes sure of it before
    // its first reading. Position and stamp are filled in even if the read fails, so the result
    // has to be looked at separately.
    DeckState& s = State();
    RynDataControl reading(RynDataControl::kCommand, RynDataControl::kTell);
    reading.SetType64(RynDataControl::kSpeed, 100);
    reading.SetTimeBase(RynDataControl::kTimeBase, &s.deckTimeBase);
    const int r = s.deckProtocol->Read(&reading);
    *position = reading.Get64(RynDataControl::kArgument);
    *stamp = reading.Get64(RynDataControl::kArgument8);
    return r;
}

int DeviceAudioChannels()
{
    RynDeviceVrd* device = State().deckDevice;
    // With no device the answer is 8, which keeps the upper eight channels out of the track mask
    // in RunPrintSetup.
    if (!device)
        return 8;
    RynDataDeviceFeatures features;
    device->Query(&features);
    ZAVAudioBase audio;
    features.QueryTypeAudioBase(RynDataDeviceFeatures::kAudioFormat, &audio);
    return audio.GetChannels();
}

double DeviceFramesPerSecond()
{
    RynDataDevice current;
    RynDeviceVrd* device = State().deckDevice;
    if (!device || device->Query(&current) != 0)
        return 30000.0 / 1001.0;
    const double fps =
        ZAVVideoFormat(int(current.Get64(RynDataDevice::kVideoFormat))).GetTimeBase().GetFramesPerSecondDouble();
    // The result is used as a divisor, so a rate of zero is replaced by 29.97.
    return fps > 0 ? fps : 30000.0 / 1001.0;
}

double DeckFramesPerSecond()
{
    const double fps = State().deckTimeBase.GetFramesPerSecondDouble();
    return fps > 0 ? fps : 30000.0 / 1001.0;
}

// Describes an edit with no tracks and with in and out points of -1, which takes the place of the
// last preset. The caller checks that the protocol exists.
void SetResetEdit()
{
    DeckState& s = State();
    RynDataEdit reset;
    reset.SetType64(RynDataEdit::kEditType, RynDataEdit::kPrintToTape);
    reset.SetType64(RynDataEdit::kTracks, 0);
    reset.SetType64(RynDataEdit::kRateId, s.deckTimeBase.GetFrameRateId());
    reset.SetType64(RynDataEdit::kRecordIn, -1);
    reset.SetType64(RynDataEdit::kValue17, 0);
    reset.SetType64(RynDataEdit::kRecordOut, -1);
    s.deckProtocol->Set(&reset);
}

} // namespace

void ResetEdit(bool abort)
{
    DeckState& s = State();
    if (!s.deckProtocol)
        return;
    if (abort)
        Write(36);
    Write(12);
    SetResetEdit();
    // Command 14 follows Set here just as it does when RunPrintSetup presets an edit.
    Write(14);
}

int32_t PrintComplete()
{
    Write(12);
    SleepMs(Times().completeSleepMs);
    ResetEdit(false);
    return dmExportToTapeFinished;
}

// Runs as a chain of states, each loop going on only while its own state holds. A normal edit goes
// from seeking through pre-roll and countdown to recording; a print to video skips those three.
// Cancelling in any loop falls through to the common end. The call blocks until recording may
// start or the attempt has ended.
int32_t RunPrintSetup(DeviceRec* record)
{
    DeckState& s = State();
    if (s.editState != InsertEditStateStart || !s.deckProtocol)
        return 0;
    // Seconds per frame of the deck (D) and of the card (V). They are kept apart because the two
    // can run at different rates.
    const double D = 1.0 / DeckFramesPerSecond();
    const double V = 1.0 / DeviceFramesPerSecond();
    const int16_t mode = DEVICE_GET(record, mode);
    const int editType = mode == modePunchInAssemble ? 3 : mode == modeInsertEdit ? 2 : 1;
    const uint8_t flags = DEVICE_GET(record, editFlags);
    const int64_t in = DEVICE_GET(record, timecode);
    const int64_t duration = DEVICE_GET(record, xtimecode);
    const int64_t preroll = DEVICE_GET(record, preroll);
    // Cut to whole seconds: a pre-roll of 150 frames at 29.97 gives 151 * 0.03337 = 5.04, so 5.
    const int64_t prerollSeconds = int64_t(double(preroll + 1) * D);
    // One frame more than the pre-roll: an in point of 1000 with a pre-roll of 150 gives cue 849.
    const int64_t cue = in - (preroll + 1);
    const uint32_t mask = DEVICE_GET(record, audioChannelMask);
    // Bit 0 comes from the edit flags and bits 1 to 8 from the first eight audio channels. Flags 1
    // with mask 3 give 1 | 6 = 7. Bits 9 to 16 are filled only if the card has more than eight
    // channels.
    int64_t tracks = flags & 1;
    tracks |= int64_t(mask & 0xFF) << 1;
    if (DeviceAudioChannels() > 8)
        tracks |= int64_t((mask >> 8) & 0xFF) << 9;

    Write(23);
    if (editType == 1) {
        s.editState = InsertEditStateSeekFound;
    } else {
        Write(1, cue < 0 ? 0 : cue, true);
        s.editState = InsertEditStateSeeking;
        const auto start = std::chrono::steady_clock::now();
        while (s.editState == InsertEditStateSeeking) {
            int64_t p = 0, k = 0;
            ReadPosition(&p, &k);
            ReportPosition(record, int32_t(p));
            const int32_t aborted = AbortRequested(record);
            // Within two frames counts as arrived, so cue 849 accepts 847 to 851. This test comes
            // before the abort, which the next loop then picks up.
            if (std::llabs(p - cue) < 3)
                s.editState = InsertEditStateSeekFound;
            else if (aborted)
                s.editState = InsertEditStateCancelled;
            // A deck that never reaches the cue point would hold the host for ever.
            else if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(Times().locateLimitMs))
                s.editState = InsertEditStateCancelled;
            if (s.editState == InsertEditStateSeeking)
                SleepMs(Times().seekPollMs);
        }
    }
    if (s.editState == InsertEditStateSeekFound) {
        RynDataEdit edit;
        // The pre-roll is given in seconds, while the in and out points below are deck frames.
        edit.SetType64(RynDataEdit::kPreroll, prerollSeconds);
        edit.SetType64(RynDataEdit::kFlag2, 0);
        edit.SetType64(RynDataEdit::kEditType, editType);
        edit.SetType64(RynDataEdit::kFlag4, (flags >> 2) & 1);
        edit.SetType64(RynDataEdit::kRateId, s.deckTimeBase.GetFrameRateId());
        edit.SetType64(RynDataEdit::kRecordIn, in);
        edit.SetType64(RynDataEdit::kRecordOut, in + duration);
        edit.SetType64(RynDataEdit::kValue17, duration);
        edit.SetType64(RynDataEdit::kTracks, tracks);
        s.deckProtocol->Set(&edit);
        Write(14);
        s.editState = editType == 1 ? InsertEditStateRecordingPrintToVideo : InsertEditStatePrerolling2;
    }
    double T = 0;
    struct Sample {
        int64_t p;
        double k;
    } samples[3];
    int kept = 0;
    // Collects up to three readings, newest first, while the deck is at least four frames before
    // the in point. The first stamped reading closer than that ends the loop and fixes the start
    // time T.
    while (s.editState == InsertEditStatePrerolling2) {
        if (AbortRequested(record)) {
            s.editState = InsertEditStateCancelled;
            break;
        }
        WaitFrame();
        int64_t p = 0, stamp = 0;
        const double before = Seconds();
        const int r = ReadPosition(&p, &stamp);
        const double took = Seconds() - before;
        if (r == 20) {
            SleepMs(Times().failedReadSleepMs);
            s.editState = InsertEditStateCancelled;
            break;
        }
        ReportPosition(record, int32_t(p));
        const double k = StampSeconds(stamp);
        // A reading without a time stamp cannot be used for the prediction, so the loop waits for
        // the next frame.
        if (stamp == 0)
            continue;
        if (in - p >= 4) {
            // A repeated position is dropped, so the samples cover different frames and each keeps
            // the earliest stamp seen for its position.
            if (kept == 0 || p != samples[0].p) {
                for (int i = 2; i > 0; --i)
                    samples[i] = samples[i - 1];
                samples[0] = {p, k};
                if (kept < 3)
                    ++kept;
            }
        } else {
            // Each older sample is moved forward to the time it predicts for position p, and the
            // average evens out jitter. At 25 fps, p 997 stamped 10.000 and a sample 995 stamped
            // 9.930 give 10.000 and 10.010, average 10.005.
            double sum = k;
            for (int i = 0; i < kept; ++i)
                sum += samples[i].k + double(p - samples[i].p) * D;
            const double average = sum / double(1 + kept);
            // Goes on to the in point, then starts early by the length of one read and three card
            // frames. With in 1000, took 0.005 and V 0.04, the average 10.005 gives 10.125 - 0.005
            // - 0.12 = 10.000.
            T = average + double(in - p) * D - took - 3 * V;
            s.editState = InsertEditStateCountdown;
        }
    }
    while (s.editState == InsertEditStateCountdown) {
        // If T has already passed, the countdown ends at once without waiting for a frame.
        if (Seconds() >= T) {
            s.editState = editType == 2 ? InsertEditStateRecordingInsertEdit : InsertEditStateRecordingPunchInAssemble;
            break;
        }
        WaitFrame();
        if (AbortRequested(record))
            s.editState = InsertEditStateCancelled;
    }
    if (s.editState == InsertEditStateRecordingPrintToVideo) {
        WaitFrame();
        Write(13);
        // The pre-roll is in deck frames: count it down in seconds.
        const double prerollTime = double(preroll) * D;
        const double started = Seconds();
        while (prerollTime > Seconds() - started) {
            WaitFrame();
            if (AbortRequested(record)) {
                s.editState = InsertEditStateCancelled;
                break;
            }
        }
    }
    // Sent on cancelled attempts too, and before ResetEdit, so each command 23 above is followed
    // by a 22.
    Write(22);
    switch (s.editState) {
    case InsertEditStateRecordingInsertEdit:
    case InsertEditStateRecordingPunchInAssemble:
    case InsertEditStateRecordingPrintToVideo: return 0;
    case InsertEditStateCancelled: ResetEdit(true); return dmUserAborted;
    default: return -1;
    }
}

// Works on the state that RunPrintSetup leaves behind. The field that held the duration at set-up
// ends the print here when it is 0, and that is tested before an abort, so a finished print is not
// reported as cancelled.
int32_t PrintIdle(DeviceRec* record)
{
    DeckState& s = State();
    const bool recording = s.editState == InsertEditStateRecordingInsertEdit ||
                           s.editState == InsertEditStateRecordingPunchInAssemble ||
                           s.editState == InsertEditStateRecordingPrintToVideo;
    if (recording) {
        if (DEVICE_GET(record, xtimecode) == 0)
            s.editState = InsertEditStateFinished;
        else if (AbortRequested(record))
            s.editState = InsertEditStateCancelled;
    }
    switch (s.editState) {
    case InsertEditStateRecordingInsertEdit:
    case InsertEditStateRecordingPunchInAssemble:
    case InsertEditStateRecordingPrintToVideo: return 0;
    case InsertEditStateFinished: ResetEdit(false); return dmExportToTapeFinished;
    case InsertEditStateCancelled: ResetEdit(true); return dmUserAborted;
    default: return -1;
    }
}

int32_t PrintProc(DeviceHand deviceHandle, int16_t selector)
{
    if (!deviceHandle || !*deviceHandle)
        return -1;
    DeviceRec* record = *deviceHandle;
    switch (selector) {
    case setupWaitProc: return RunPrintSetup(record);
    case idle: return PrintIdle(record);
    case complete: return PrintComplete();
    default: return dmUnsupported;
    }
}

} // namespace deckserial
