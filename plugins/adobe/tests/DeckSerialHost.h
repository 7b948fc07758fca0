// A stand-in for the video editor's device control: loads the deck plug-in
// by path, owns its device record (packed as the editor lays it out), serves
// the memory functions through a counting allocator and named suites through
// the basic suite (each one can be denied), offers an abort check that
// cancels after a chosen number of calls and a position report that records
// what it is told, and drives the selectors, commands and print procedure
// as the editor would.
#pragma once

#include "plugins/adobe/host/DeviceControlHost.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class DeckSerialHost {
public:
    explicit DeckSerialHost(const char* path);
    ~DeckSerialHost();
    bool Loaded() const { return m_module && m_entry; }

    // The entry point with the host's record; the low 16 bits, signed.
    int16_t Call(int16_t selector);
    int16_t Command(int16_t command);
    // A transport mode through cmdNewMode.
    int16_t NewMode(int16_t mode);
    // The print procedure the plug-in left in the record.
    int16_t Print(int16_t selector);
    // Polls cmdStatus at 30 Hz for `ms`; answers the modes seen in order
    // (repeats collapsed) and the largest gap between two polls' returns.
    std::vector<int16_t> PollStatus(int ms, double* longestCallMs = nullptr);

    DeviceRec& Record() { return *m_record; }
    uint32_t* Settings();
    // Exported data of the plug-in.
    const uint8_t* PropertyList(uint32_t* size) const;
    const uint8_t* TextResource(uint32_t* size) const;

    // Bookkeeping the tests read.
    int liveHandles = 0;
    int handlesMade = 0;
    int suitesAcquired = 0;
    int suitesReleased = 0;
    std::set<std::string> deniedSuites;
    int abortAfter = -1;  // the abort check answers 1 from this call on (-1 never)
    int abortCalls = 0;
    std::vector<int32_t> positions;
    std::vector<int64_t> positionUsers;
    char displayName[64] = {};

    static DeckSerialHost* current;

private:
    static DeviceHandleMem NewHandle(int64_t size);
    static int64_t HandleSize(DeviceHandleMem h);
    static void DisposeHandle(DeviceHandleMem h);
    static DeviceBasicSuite* BasicSuite();
    static int32_t Acquire(const char* name, int32_t version, const void** suite);
    static int32_t Release(const char* name, int32_t version);
    static int32_t Abort();
    static void Position(int32_t position, int64_t user);

    void* m_module = nullptr;
    DeviceEntryProc m_entry = nullptr;
    DeviceRec* m_record = nullptr;
    DeviceHand m_handle = nullptr;
    DeviceHostSuites m_suites{};
    DeviceMemoryFuncs m_memory{};
    DeviceUtilityFuncs m_utility{};
    DeviceBasicSuite m_basic{};
    std::vector<uint8_t> m_suiteStorage;
};
