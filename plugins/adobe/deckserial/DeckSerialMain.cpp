// The deck plug-in's entry point and its selectors: the settings handle kept
// in the host's record, initialise, setup, restart, release and clean up,
// and the deck chain (the card's device module with the library deck
// protocol on top) that they open and close.
#include "plugins/adobe/deckserial/DeckSerial.h"

#include "base/system/ZAVDebug.h"
#include "media/core/RynDataControl.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataDeviceFeatures.h"
#include "media/core/data/RynDataProtocolSetting.h"
#include "media/core/data/RynDataProtocolStatus.h"
#include "media/devices/RynDeviceFactory.h"
#include "media/devices/RynDeviceVrd.h"
#include "media/devices/RynProtocolMorvane2.h"
#include "plugins/adobe/deckserial/CSweetPea.h"
#include "plugins/adobe/deckserial/DialogDevice.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace deckserial {

// Rows are indexed by the stored time base setting, so their order must not change. The Match Deck
// row holds 29.97 non-drop only as a starting value; OpenDeckChain replaces it once the deck
// reports its own rate.
const TimeBaseRow kTimeBases[6] = {
    {"Base 24", 24000, 1000, 0},        {"Base 25", 25000, 1000, 0}, {"Base 29.97 NDF", 30000, 1001, 0},
    {"Base 29.97 DF", 30000, 1001, 1}, {"Base 30", 30000, 1000, 0}, {"Match Deck", 30000, 1001, 0},
};

// One state for the whole process, built on first use. It is not tied to a host record, so a
// second record would share the same open deck.
DeckState& State()
{
    static DeckState state;
    return state;
}

Timing& Times()
{
    static Timing timing;
    return timing;
}

void LookUpTimeBase(int32_t index, ZAVTimeBase* timeBase, uint8_t* dropFrame)
{
    // An index outside the table falls back to 29.97 drop frame, unlike row 5, which has the same
    // rate but starts as non-drop.
    if (index < 0 || index > 5) {
        *timeBase = ZAVTimeBase(30000, 1001);
        *dropFrame = 1;
        return;
    }
    const TimeBaseRow& row = kTimeBases[index];
    *timeBase = ZAVTimeBase(row.rate, row.scale);
    *dropFrame = uint8_t(row.dropFrame);
}

void ReturnCodeName(int32_t code, std::string* text)
{
    static const struct {
        int32_t code;
        const char* name;
    } kNames[] = {
        {0, "dmNoError"},          {1, "dmDeviceNotFound"},     {2, "dmTimecodeNotFound"},
        {3, "dmBadTimecode"},      {4, "dmCantRecord"},         {5, "dmUserAborted"},
        {6, "dmLastErrorSet"},     {7, "dmExportToTapeFinished"}, {8, "dmTapeWriteProtected"},
        {9, "dmNoTape"},           {10, "dmLastInfoSet"},       {11, "dmLastWarningSet"},
        {12, "dmHasNoOptions"},    {99, "dmUnknownError"},      {-100, "dmUnsupported"},
        {-1, "dmGeneralError"},
    };
    for (const auto& n : kNames)
        if (n.code == code) {
            *text += n.name;
            return;
        }
    *text += "___unknown return___";
}

// Null comes back both when the record has no suites and when the suites hold no memory table, so
// callers test the result and then the function pointers they use.
const DeviceMemoryFuncs* MemoryFuncs(const DeviceRec* record)
{
    void* suites = DEVICE_GET(record, suites);
    if (!suites)
        return nullptr;
    return static_cast<const DeviceMemoryFuncs*>(
        DeviceGet<void*>(suites, offsetof(DeviceHostSuites, memoryFuncs)));
}

// The pointer reaches into the host's handle and is good only while that handle lives. The device
// block comes first and the print block follows at word kBlockBytes / 4.
uint32_t* SettingsOf(const DeviceRec* record)
{
    DeviceHandleMem handle = DEVICE_GET(record, settings);
    return handle ? reinterpret_cast<uint32_t*>(*handle) : nullptr;
}

int32_t AbortRequested(const DeviceRec* record)
{
    DeviceAbortProc check = DEVICE_GET(record, abortCheck);
    return check ? check() : 0;
}

void ReportPosition(const DeviceRec* record, int32_t position)
{
    DevicePositionProc report = DEVICE_GET(record, position);
    if (report)
        report(position, DEVICE_GET(record, userValue));
}

void ResetDeviceSettings(uint32_t* block)
{
    // Clearing first means that words not set below read as 0. Time base 5 is the Match Deck row.
    std::memset(block, 0, kBlockBytes);
    block[kWordSize] = kBlockBytes;
    block[kWordVersion] = 1;
    block[kWordTimeBase] = 5;
    block[kWordTcSource] = 2;
}

void ResetPrintSettings(uint32_t* block)
{
    std::memset(block, 0, kBlockBytes);
    block[0] = kBlockBytes;
    block[1] = 1;
    block[3] = block[4] = 1;
    for (int i = 5; i <= 12; ++i)
        block[i] = 1;
    block[13] = 2;
    block[17] = 3;
}

int32_t EnsureSettingsHandle(DeviceRec* record)
{
    const DeviceMemoryFuncs* memory = MemoryFuncs(record);
    DeviceHandleMem handle = DEVICE_GET(record, settings);
    // A handle is kept only if its size can be read and matches exactly, because later code
    // indexes both blocks without checking the size again. Anything else is replaced by a new
    // handle with default settings.
    if (handle && memory && memory->getHandleSize && memory->getHandleSize(handle) == kSettingsBytes)
        return 0;
    if (!memory || !memory->newHandle)
        return dmUnknownError;
    if (handle && memory->disposeHandle)
        memory->disposeHandle(handle);
    handle = memory->newHandle(kSettingsBytes);
    // Stored before the null check, so after a failed allocation the record no longer points to
    // the handle disposed above.
    DEVICE_PUT(record, settings, handle);
    if (!handle || !*handle)
        return dmUnknownError;
    ResetDeviceSettings(reinterpret_cast<DeviceSettingsBlock*>(*handle));
    ResetPrintSettings(reinterpret_cast<PrintSettingsBlock*>(*handle + kBlockBytes));
    return 0;
}

void ResetSettings(DeviceRec* record)
{
    if (uint32_t* words = SettingsOf(record)) {
        ResetDeviceSettings(words);
        ResetPrintSettings(words + kBlockBytes / 4);
    }
}

// Null settings or an index outside one block read as 0. Null settings therefore select row 0,
// Base 24, and board 0, not the defaults of ResetDeviceSettings.
int32_t GetSetting(const uint32_t* settings, int index)
{
    return settings && index >= 0 && index < kBlockBytes / 4 ? int32_t(settings[index]) : 0;
}

namespace {

// The device module's current video format's time base.
ZAVTimeBase DeviceTimeBase(RynDeviceVrd* device)
{
    RynDataDevice current;
    if (!device || device->Query(&current) != 0)
        return ZAVTimeBase(30000, 1001);
    return ZAVVideoFormat(int(current.Get64(RynDataDevice::kVideoFormat))).GetTimeBase();
}

// Must run before OpenDeckChain, which hands these state values to a new protocol. With matchDeck
// set, the rate taken here is provisional.
void TakeSettings(const uint32_t* settings)
{
    DeckState& s = State();
    const int32_t choice = GetSetting(settings, kWordTimeBase);
    s.matchDeck = choice == 5 ? 1 : 0;
    s.tcSource = GetSetting(settings, kWordTcSource);
    LookUpTimeBase(choice, &s.deckTimeBase, &s.dropFrame);
}

} // namespace

// Opens only what is not open yet, so an existing device or protocol keeps the settings it was
// made with. Changed settings reach the deck only after CloseDeckChain.
int32_t OpenDeckChain(const uint32_t* settings)
{
    DeckState& s = State();
    if (!s.deckDevice) {
        const int32_t board = GetSetting(settings, kWordBoard);
        if (board < 0 || unsigned(board) >= RynDeviceFactory::GetDeviceCount())
            return dmDeviceNotFound;
        s.deckDevice = new RynDeviceVrd();
        RynDataDevice open;
        open.SetType64(RynDataDevice::kBoardIndex, board);
        open.SetType64(RynDataDevice::kOpenMode, 43);
        s.deckDevice->Set(&open);
        s.deckDevice->Open(uint8_t(1));
    }
    RynDataDeviceFeatures features;
    s.deckDevice->Query(&features);
    // Without this feature bit no protocol is created. The device stays open in the state until
    // CloseDeckChain releases it.
    if (!(features.Get64(RynDataDeviceFeatures::kFeatures) & 0x40))
        return dmDeviceNotFound;
    if (!s.deckProtocol) {
        s.deckProtocol = new RynProtocolMorvane2();
        // The protocol works through the device, so it is attached before Set and Open, and the
        // device must outlive it.
        s.deckProtocol->AttachLib(s.deckDevice, 1);
        RynDataProtocolSetting setting;
        setting.SetTimeBase(RynDataProtocolSetting::kDeckRate, s.deckTimeBase);
        setting.SetType64(RynDataProtocolSetting::kDeckFlag, s.dropFrame);
        setting.SetType64(RynDataProtocolSetting::kAskDeck, s.matchDeck);
        // Sources 0 and 1 pass through; any other stored value becomes 2.
        setting.SetType64(RynDataProtocolSetting::kValue6, s.tcSource == 0 ? 0 : s.tcSource == 1 ? 1 : 2);
        setting.SetTimeBase(RynDataProtocolSetting::kVideoRate, DeviceTimeBase(s.deckDevice));
        s.deckProtocol->Set(&setting);
        if (s.deckProtocol->Open() == 0) {
            const auto start = std::chrono::steady_clock::now();
            // The deck gets up to deckAnswerMs to stop reporting failure, with a 16 ms pause
            // between queries. Running out of time is not an error: the chain stays open and the
            // function returns 0.
            for (;;) {
                RynDataProtocolStatus status;
                if (s.deckProtocol->Query(&status) != kRynDeckFailure)
                    break;
                if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(Times().deckAnswerMs))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
            if (s.matchDeck) {
                RynDataProtocolSetting deck;
                // Replaces the provisional 29.97 with the deck's own rate and drop flag. A failed
                // query leaves the table's values in place.
                if (s.deckProtocol->Query(&deck) == 0) {
                    deck.QueryTypeTimeBase(RynDataProtocolSetting::kDeckRate, &s.deckTimeBase);
                    s.dropFrame = deck.Get64(RynDataProtocolSetting::kDeckFlag) ? 1 : 0;
                }
            }
        }
    }
    return 0;
}

// The protocol goes before the device it is attached to. Both pointers end as null, so a second
// call does nothing and the next OpenDeckChain builds a new chain.
void CloseDeckChain()
{
    DeckState& s = State();
    if (s.deckProtocol) {
        // An exception while closing must not skip the later steps, or the device would stay open
        // and the state would keep an old pointer.
        try {
            s.deckProtocol->Close();
        } catch (...) {
        }
        try {
            delete s.deckProtocol;
        } catch (...) {
        }
        s.deckProtocol = nullptr;
    }
    delete s.deckDevice;
    s.deckDevice = nullptr;
}

int32_t Restart(DeviceRec* record, uint32_t* settings)
{
    DeckState& s = State();
    // One debug client for the plug-in's life: a restart used to open another each time.
    if (!s.debugOpen) {
        ZAVDebug::Open();
        s.debugOpen = true;
    }
    TakeSettings(settings);
    const int32_t opened = OpenDeckChain(settings);
    // An early return leaves the record's fields, the host suites and the print copy as they were.
    if (opened != 0)
        return opened;
    s.gotoTarget = 0;
    DEVICE_PUT(record, dropFrame, int16_t(0));
    DEVICE_PUT(record, timerate, int16_t(30));
    DEVICE_PUT(record, mode, int16_t(modeLocal));
    DEVICE_PUT(record, timecode, int32_t(0));
    // A deck that answers in remote is reported as it is at once: the host
    // reads the record after the restart, and a healthy deck shown as local
    // until the first status poll would look unusable for that poll.
    if (s.deckProtocol) {
        RynDataControl known(RynDataControl::kCommand, RynDataControl::kStatus);
        known.SetType64(RynDataControl::kArgument2, RynProtocolMorvane::kStatusKnown);
        // Both a successful read and mode 0 are needed; otherwise the local mode and zero timecode
        // set above stand.
        if (s.deckProtocol->Read(&known) == 0 && known.Get64(RynDataControl::kMode) == 0)
            ReportStatus(record, settings);
    }
    if (s.hostSuites) {
        s.hostSuites->Release();
        delete s.hostSuites;
    }
    s.hostSuites = new CSweetPea();
    s.hostSuites->InitFromSuites(DEVICE_GET(record, suites), 0x80200);
    s.editState = InsertEditStateInitial;
    delete[] s.printCopy;
    // A private copy of the print block, so later changes in the host's handle do not alter it
    // before the next restart.
    s.printCopy = new uint32_t[kBlockBytes / 4];
    if (settings)
        std::memcpy(s.printCopy, settings + kBlockBytes / 4, kBlockBytes);
    else
        ResetPrintSettings(s.printCopy);
    return 0;
}

int32_t RunSetup(DeviceRec* record, uint32_t* settings)
{
    if (!settings)
        return 0;
    DialogDevice dialog;
    // If the dialog refuses the stored settings, only the device block goes back to defaults; the
    // print block is kept.
    if (!dialog.LoadSettings(settings)) {
        ResetDeviceSettings(settings);
        dialog.LoadSettings(settings);
    }
    if (!dialog.Run(DEVICE_GET(record, parentWindow)))
        return 0;
    dialog.StoreSettings(settings);
    // Closing first is needed, since OpenDeckChain would otherwise keep the old board and protocol
    // settings.
    CloseDeckChain();
    TakeSettings(settings);
    OpenDeckChain(settings);
    return 0;
}

int32_t Cleanup(DeviceRec* record)
{
    DeckState& s = State();
    CloseDeckChain();
    const DeviceMemoryFuncs* memory = MemoryFuncs(record);
    DeviceHandleMem handle = DEVICE_GET(record, settings);
    if (handle && memory && memory->disposeHandle)
        memory->disposeHandle(handle);
    // Clearing the field keeps the disposed handle from being used again. A later xDevice call
    // finds null and allocates a new one with defaults.
    DEVICE_PUT(record, settings, DeviceHandleMem(nullptr));
    if (s.hostSuites) {
        s.hostSuites->Release();
        delete s.hostSuites;
        s.hostSuites = nullptr;
    }
    delete[] s.printCopy;
    s.printCopy = nullptr;
    s.statusTrace.Stop();
    return 0;
}

int32_t xDevice(int16_t selector, DeviceHand deviceHandle)
{
    if (!deviceHandle || !*deviceHandle)
        return -1;
    DeviceRec* record = *deviceHandle;
    const int32_t ensured = EnsureSettingsHandle(record);
    if (ensured != 0)
        return ensured;
    uint32_t* settings = SettingsOf(record);
    int32_t result = 0;
    switch (selector) {
    case dsInit:
        // Initialising discards the stored settings, while dsRestart runs the same Restart with
        // them kept.
        ResetSettings(record);
        result = Restart(record, settings);
        break;
    case dsSetup: RunSetup(record, settings); break;
    case dsExecute: result = ExecuteCommand(record, settings); break;
    case dsCleanup: Cleanup(record); break;
    case dsRestart: result = Restart(record, settings); break;
    // Closes only the deck chain; the settings, host suites and print copy stay, and dsRestart can
    // open the chain again.
    case dsQuiet: CloseDeckChain(); break;
    case dsHasOptions: break;
    default: break;
    }
    // Keeps the low 16 bits, so -100 is returned as 65436 and -1 as 65535. The early returns above
    // do not pass through here.
    return int32_t(uint16_t(result));
}

} // namespace deckserial
