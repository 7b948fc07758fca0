// The deck plug-in's inside: the settings blocks kept in the host's handle,
// the time-base table, the process-wide plug-in state (the deck chain of a
// card's device module and the library deck protocol over it), and the
// selectors, commands and print-to-tape procedure the entry point runs.
#pragma once

#include "base/common/ZAVTimeBase.h"
#include "plugins/adobe/deckserial/StatusTrace.h"
#include "plugins/adobe/host/DeviceControlHost.h"

#include <cstdint>
#include <string>

class CSweetPea;
class RynDeviceVrd;
class RynProtocolMorvane2;

namespace deckserial {

constexpr int kBlockBytes = 512;
constexpr int kSettingsBytes = 2 * kBlockBytes;

// Word indexes of the device-settings block.
enum : int { kWordSize = 0, kWordVersion = 1, kWordBoard = 2, kWordEmbeddedTc = 4, kWordTimeBase = 5,
             kWordTcSource = 6 };

// The two halves of the settings handle: arrays of little-endian words.
struct DeviceSettingsBlock {
    uint32_t words[kBlockBytes / 4];
};
struct PrintSettingsBlock {
    uint32_t words[kBlockBytes / 4];
};
static_assert(sizeof(DeviceSettingsBlock) == kBlockBytes && sizeof(PrintSettingsBlock) == kBlockBytes,
              "settings blocks");

enum EditState : int32_t {
    InsertEditStateInitial = 0,
    InsertEditStateStart = 1,
    InsertEditStateSeeking = 2,
    InsertEditStateSeekFound = 3,
    InsertEditStatePrerolling = 4,
    InsertEditStatePrerolling2 = 5,
    InsertEditStateCountdown = 6,
    InsertEditStateRecordingInsertEdit = 7,
    InsertEditStateRecordingPunchInAssemble = 8,
    InsertEditStateRecordingPrintToVideo = 9,
    InsertEditStateFinished = 10,
    InsertEditStateCancelled = 11,
};

struct TimeBaseRow {
    const char* name;
    int32_t rate;
    int32_t scale;
    int32_t dropFrame;
};
extern const TimeBaseRow kTimeBases[6];

struct DeckState {
    RynDeviceVrd* deckDevice = nullptr;
    RynProtocolMorvane2* deckProtocol = nullptr;
    ZAVTimeBase deckTimeBase{30000, 1001};
    uint8_t dropFrame = 0;
    uint8_t matchDeck = 0;
    int32_t tcSource = 2;
    int32_t gotoTarget = 0;
    int32_t statusCount = 0;
    int32_t editState = InsertEditStateInitial;
    CSweetPea* hostSuites = nullptr;
    uint32_t* printCopy = nullptr;  // private copy of the print-settings block
    bool debugOpen = false;
    StatusTrace statusTrace;
};
DeckState& State();

// Timing the plug-in waits by; tests shorten the fixed waits.
struct Timing {
    int deckAnswerMs = 5000;     // opening: how long to wait for the deck
    int locateLimitMs = 60000;   // locate and the print seek give up after this
    int completeSleepMs = 500;   // after the stop of a completed print
    int seekPollMs = 100;        // the print seek's poll
    int failedReadSleepMs = 500; // a failed preroll reading
};
Timing& Times();

// Entry point and selectors.
int32_t xDevice(int16_t selector, DeviceHand deviceHandle);
void LookUpTimeBase(int32_t index, ZAVTimeBase* timeBase, uint8_t* dropFrame);
void ReturnCodeName(int32_t code, std::string* text);
int32_t EnsureSettingsHandle(DeviceRec* record);
void ResetDeviceSettings(uint32_t* block);
void ResetPrintSettings(uint32_t* block);
inline void ResetDeviceSettings(DeviceSettingsBlock* block) { ResetDeviceSettings(block->words); }
inline void ResetPrintSettings(PrintSettingsBlock* block) { ResetPrintSettings(block->words); }
void ResetSettings(DeviceRec* record);
int32_t Restart(DeviceRec* record, uint32_t* settings);
int32_t RunSetup(DeviceRec* record, uint32_t* settings);
int32_t Cleanup(DeviceRec* record);
int32_t OpenDeckChain(const uint32_t* settings);
void CloseDeckChain();
int32_t GetSetting(const uint32_t* settings, int index);

// Commands (selector 2).
int32_t ExecuteCommand(DeviceRec* record, uint32_t* settings);
int32_t GetFeatures(DeviceRec* record);
int32_t ReportStatus(DeviceRec* record, const uint32_t* settings);
// The host mode of a deck status: its status code, speed in percent, the
// library's transport state and the deck's 9-pin status bytes 0 to 2 (byte 0
// lowest; 0 from a deck that gives none). The bits say what the transport
// does (still, cue complete, reverse play, shuttle, wind); the state and
// speed stand in for them only where the deck gives no bits.
int16_t ModeOfStatus(int64_t code, int64_t speed, int64_t state, uint32_t bits);
int32_t SetNewMode(DeviceRec* record);
int32_t Locate(DeviceRec* record);
int32_t BeginInsertEdit(DeviceRec* record, const uint32_t* settings);

// Print to tape.
int32_t PrintProc(DeviceHand deviceHandle, int16_t selector);
int32_t RunPrintSetup(DeviceRec* record);
int32_t PrintIdle(DeviceRec* record);
int32_t PrintComplete();
void ResetEdit(bool abort);

// Host memory functions of a record (null when the host gave none).
const DeviceMemoryFuncs* MemoryFuncs(const DeviceRec* record);
// The settings words of the record's handle, or null.
uint32_t* SettingsOf(const DeviceRec* record);
// Calls the record's abort check (0 without one) and position report.
int32_t AbortRequested(const DeviceRec* record);
void ReportPosition(const DeviceRec* record, int32_t position);

} // namespace deckserial
