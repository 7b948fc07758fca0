// The video editor's device-control interface as the deck plug-in sees it:
// the entry point, its selectors, commands, modes and result codes, the
// device record the host owns (packed as the host lays it out), the print
// procedure, the host's memory functions and the basic suite from which
// named suites are acquired. The editor does not exist here; the test host
// serves this interface and the static_asserts pin the layout both sides
// compile against. Pointers in the packed record sit at unaligned offsets,
// so both sides move them with the memcpy helpers at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {

typedef char** DeviceHandleMem;  // a host handle: pointer to the data pointer

// Selectors of the entry point.
enum : int16_t {
    dsInit = 0,
    dsSetup = 1,
    dsExecute = 2,
    dsCleanup = 3,
    dsRestart = 4,
    dsQuiet = 5,
    dsHasOptions = 6,
};

// Commands of dsExecute (the record's command field).
enum : int16_t {
    cmdGetFeatures = 0,
    cmdStatus = 1,
    cmdNewMode = 2,
    cmdGoto = 3,
    cmdLocate = 4,
    cmdShuttle = 5,
    cmdJogTo = 6,
    cmdJog = 7,
    cmdEject = 8,
    cmdLocateInsertAsm = 9,
    cmdInsertEdit = 10,
    cmdStatusSync = 11,
    cmdGetDeviceDisplayName = 12,
    cmdSetDropness = 13,
    cmdGetCurrentDeviceIdentifier = 14,
};

// Transport modes (the record's mode field).
enum : int16_t {
    modeStop = 0,
    modePlay = 1,
    modePlay1_5 = 2,
    modePlay1_10 = 3,
    modePause = 4,
    modeFastFwd = 5,
    modeRewind = 6,
    modeRecord = 7,
    modeGoto = 8,
    modeStepFwd = 9,
    modeStepBack = 10,
    modePlayRev = 11,
    modePlayRev1_5 = 12,
    modePlayRev1_10 = 13,
    modeTapeOut = 14,
    modeLocal = 15,
    modeRecordPause = 16,
    modePlayFastFwd = 17,
    modePlayRewind = 18,
    modePunchInAssemble = 19,
    modeInsertEdit = 20,
};

// Result codes (the low 16 bits of the entry point's result).
enum : int16_t {
    dmNoError = 0,
    dmDeviceNotFound = 1,
    dmTimecodeNotFound = 2,
    dmBadTimecode = 3,
    dmCantRecord = 4,
    dmUserAborted = 5,
    dmLastErrorSet = 6,
    dmExportToTapeFinished = 7,
    dmTapeWriteProtected = 8,
    dmNoTape = 9,
    dmLastInfoSet = 10,
    dmLastWarningSet = 11,
    dmHasNoOptions = 12,
    dmUnknownError = 99,
    dmUnsupported = -100,
    dmGeneralError = -1,
};

// Selectors of the print procedure.
enum : int16_t {
    setupWaitProc = 1,
    idle = 2,
    complete = 3,
};

struct DeviceRec;
typedef DeviceRec** DeviceHand;

typedef int32_t (*DeviceAbortProc)();
typedef void (*DevicePositionProc)(int32_t position, int64_t userValue);
typedef int32_t (*DevicePrintProc)(DeviceHand device, int16_t selector);

#pragma pack(push, 1)
// The host's device record: only the fields the plug-in uses are named.
struct DeviceRec {
    DeviceHandleMem settings;      // 0
    int16_t command;               // 8
    int16_t mode;                  // 10
    int32_t timecode;              // 12
    int16_t dropFrame;             // 16
    int16_t timerate;              // 18
    uint32_t features;             // 20
    int16_t error;                 // 24
    int16_t preroll;               // 26
    DeviceAbortProc abortCheck;    // 28 (unaligned)
    uint8_t reserved36[16];        // 36
    int32_t xtimecode;             // 52
    uint8_t reserved56[8];         // 56
    DevicePrintProc printProc;     // 64
    void* parentWindow;            // 72
    void* suites;                  // 80: the host suite interface
    char* displayName;             // 88
    DevicePositionProc position;   // 96
    int64_t userValue;             // 104
    uint8_t reserved112[32];       // 112
    uint32_t audioChannelMask;     // 144
    uint8_t editFlags;             // 148: bit 0 video track, bit 2 edit option
    uint8_t reserved149[11];       // 149
};

// The host suite interface: the memory functions lie 4 bytes into it, the
// utility functions (with the basic suite) 28 bytes into it.
struct DeviceHostSuites {
    int32_t version;               // 0
    void* memoryFuncs;             // 4 (unaligned)
    uint8_t reserved12[16];        // 12
    void* utilityFuncs;            // 28 (unaligned)
};
#pragma pack(pop)

static_assert(offsetof(DeviceRec, command) == 8, "device record layout");
static_assert(offsetof(DeviceRec, mode) == 10, "device record layout");
static_assert(offsetof(DeviceRec, timecode) == 12, "device record layout");
static_assert(offsetof(DeviceRec, dropFrame) == 16, "device record layout");
static_assert(offsetof(DeviceRec, timerate) == 18, "device record layout");
static_assert(offsetof(DeviceRec, features) == 20, "device record layout");
static_assert(offsetof(DeviceRec, error) == 24, "device record layout");
static_assert(offsetof(DeviceRec, preroll) == 26, "device record layout");
static_assert(offsetof(DeviceRec, abortCheck) == 28, "device record layout");
static_assert(offsetof(DeviceRec, xtimecode) == 52, "device record layout");
static_assert(offsetof(DeviceRec, printProc) == 64, "device record layout");
static_assert(offsetof(DeviceRec, parentWindow) == 72, "device record layout");
static_assert(offsetof(DeviceRec, suites) == 80, "device record layout");
static_assert(offsetof(DeviceRec, displayName) == 88, "device record layout");
static_assert(offsetof(DeviceRec, position) == 96, "device record layout");
static_assert(offsetof(DeviceRec, userValue) == 104, "device record layout");
static_assert(offsetof(DeviceRec, audioChannelMask) == 144, "device record layout");
static_assert(offsetof(DeviceRec, editFlags) == 148, "device record layout");
static_assert(sizeof(DeviceRec) == 160, "device record layout");
static_assert(offsetof(DeviceHostSuites, memoryFuncs) == 4, "suite interface layout");
static_assert(offsetof(DeviceHostSuites, utilityFuncs) == 28, "suite interface layout");

// The memory functions: allocate (+0x20), size (+0x30), dispose (+0x38).
struct DeviceMemoryFuncs {
    void* reserved0[4];
    DeviceHandleMem (*newHandle)(int64_t size);   // 0x20
    void* reserved28;
    int64_t (*getHandleSize)(DeviceHandleMem h);  // 0x30
    void (*disposeHandle)(DeviceHandleMem h);     // 0x38
};
static_assert(offsetof(DeviceMemoryFuncs, newHandle) == 0x20, "memory functions layout");
static_assert(offsetof(DeviceMemoryFuncs, getHandleSize) == 0x30, "memory functions layout");
static_assert(offsetof(DeviceMemoryFuncs, disposeHandle) == 0x38, "memory functions layout");

// The basic suite: named suites are acquired and released by name and version.
struct DeviceBasicSuite {
    int32_t (*acquireSuite)(const char* name, int32_t version, const void** suite);
    int32_t (*releaseSuite)(const char* name, int32_t version);
};

// The utility functions: the basic suite at +0x38.
struct DeviceUtilityFuncs {
    void* reserved0[7];
    DeviceBasicSuite* (*getBasicSuite)();  // 0x38
};
static_assert(offsetof(DeviceUtilityFuncs, getBasicSuite) == 0x38, "utility functions layout");

// The plug-in's entry point.
typedef int32_t (*DeviceEntryProc)(int16_t selector, DeviceHand device);

} // extern "C"

// Unaligned field access: the packed record's pointers and 64-bit values
// are read and written by copying their bytes.
template <typename T>
inline T DeviceGet(const void* base, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(base) + offset, sizeof value);
    return value;
}

template <typename T>
inline void DevicePut(void* base, size_t offset, T value)
{
    std::memcpy(static_cast<char*>(base) + offset, &value, sizeof value);
}

#define DEVICE_GET(record, field) DeviceGet<decltype(DeviceRec::field)>((record), offsetof(DeviceRec, field))
#define DEVICE_PUT(record, field, value) \
    DevicePut<decltype(DeviceRec::field)>((record), offsetof(DeviceRec, field), (value))
