// The deck plug-in's test host: record, handles, suites and the calls.
#include "plugins/adobe/tests/DeckSerialHost.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <thread>

// Loads a deck module from a shared object and plays its host, so a test can send selectors and
// look at what the module did. The constructor fills a device record with callbacks and finds
// xDevice; Command and NewMode store a value in the record and end in Call. The callbacks carry no
// object pointer, so they find their host through current, which means one host is served at a
// time. They count handles, suites and abort checks for the test to compare.
DeckSerialHost* DeckSerialHost::current = nullptr;

namespace {

struct HandleBlock {
    char* data;
    int64_t size;
};

} // namespace

DeckSerialHost::DeckSerialHost(const char* path)
{
    current = this;
    m_record = static_cast<DeviceRec*>(std::calloc(1, sizeof(DeviceRec)));
    m_handle = &m_record;
    m_memory.newHandle = &NewHandle;
    m_memory.getHandleSize = &HandleSize;
    m_memory.disposeHandle = &DisposeHandle;
    m_utility.getBasicSuite = &BasicSuite;
    m_basic.acquireSuite = &Acquire;
    m_basic.releaseSuite = &Release;
    // Acquire hands out this block for every suite it grants: a non-null address whose bytes are
    // filler, not functions to call.
    m_suiteStorage.assign(64, 0xA5);
    DevicePut<int32_t>(&m_suites, offsetof(DeviceHostSuites, version), 1);
    DevicePut<void*>(&m_suites, offsetof(DeviceHostSuites, memoryFuncs), &m_memory);
    DevicePut<void*>(&m_suites, offsetof(DeviceHostSuites, utilityFuncs), &m_utility);
    DEVICE_PUT(m_record, suites, static_cast<void*>(&m_suites));
    DEVICE_PUT(m_record, abortCheck, DeviceAbortProc(&Abort));
    DEVICE_PUT(m_record, position, DevicePositionProc(&Position));
    // Wider than 32 bits on purpose: cut to 32 it would read 0x34567890, which a test can tell
    // from the full value.
    DEVICE_PUT(m_record, userValue, int64_t(0x1234567890LL));
    DEVICE_PUT(m_record, displayName, displayName);
    DEVICE_PUT(m_record, parentWindow, reinterpret_cast<void*>(0x4321));
    // RTLD_NOW makes an unresolved symbol fail here rather than during a later call. After a
    // failed load m_entry is not set, and Call uses it unchecked.
    m_module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (m_module)
        m_entry = reinterpret_cast<DeviceEntryProc>(dlsym(m_module, "xDevice"));
}

DeckSerialHost::~DeckSerialHost()
{
    // The module goes first, while the record and settings are still there for its unload code.
    // DisposeHandle counts through current, so that is cleared last.
    if (m_module)
        dlclose(m_module);
    DeviceHandleMem h = DEVICE_GET(m_record, settings);
    if (h)
        DisposeHandle(h);
    std::free(m_record);
    if (current == this)
        current = nullptr;
}

int16_t DeckSerialHost::Call(int16_t selector)
{
    // Keeps the low 16 bits with their sign: 0x1FFFF comes back as -1.
    return int16_t(m_entry(selector, m_handle) & 0xFFFF);
}

int16_t DeckSerialHost::Command(int16_t command)
{
    DEVICE_PUT(m_record, command, command);
    return Call(dsExecute);
}

int16_t DeckSerialHost::NewMode(int16_t mode)
{
    DEVICE_PUT(m_record, mode, mode);
    return Command(cmdNewMode);
}

int16_t DeckSerialHost::Print(int16_t selector)
{
    DevicePrintProc proc = DEVICE_GET(m_record, printProc);
    return proc ? int16_t(proc(m_handle, selector)) : int16_t(-999);
}

std::vector<int16_t> DeckSerialHost::PollStatus(int ms, double* longestCallMs)
{
    std::vector<int16_t> modes;
    double longest = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    auto next = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        const auto t0 = std::chrono::steady_clock::now();
        Command(cmdStatus);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (took > longest)
            longest = took;
        const int16_t mode = DEVICE_GET(m_record, mode);
        // Only changes are kept: 1, 1, 2, 1 is returned as 1, 2, 1.
        if (modes.empty() || modes.back() != mode)
            modes.push_back(mode);
        // Steps from the planned time, not from now, so delays do not add up: after a 100 ms call
        // the next three quick ones follow without a sleep.
        next += std::chrono::microseconds(33333);
        std::this_thread::sleep_until(next);
    }
    if (longestCallMs)
        *longestCallMs = longest;
    return modes;
}

uint32_t* DeckSerialHost::Settings()
{
    DeviceHandleMem h = DEVICE_GET(m_record, settings);
    // Points into the handle's memory, so fetch it again after any call that may replace or
    // dispose of the settings.
    return h ? reinterpret_cast<uint32_t*>(*h) : nullptr;
}

const uint8_t* DeckSerialHost::PropertyList(uint32_t* size) const
{
    // dlsym gives the address of the exported variable, itself a pointer, hence the second
    // dereference on return. A symbol not found gives null, or size 0.
    auto* data = static_cast<const uint8_t* const*>(dlsym(m_module, "DeckSerialPiPL"));
    auto* n = static_cast<const uint32_t*>(dlsym(m_module, "DeckSerialPiPLSize"));
    *size = n ? *n : 0;
    return data ? *data : nullptr;
}

const uint8_t* DeckSerialHost::TextResource(uint32_t* size) const
{
    auto* data = static_cast<const uint8_t* const*>(dlsym(m_module, "DeckSerialText"));
    auto* n = static_cast<const uint32_t*>(dlsym(m_module, "DeckSerialTextSize"));
    *size = n ? *n : 0;
    return data ? *data : nullptr;
}

DeviceHandleMem DeckSerialHost::NewHandle(int64_t size)
{
    if (size < 0)
        return nullptr;
    auto* block = new HandleBlock{static_cast<char*>(std::calloc(1, size_t(size) + 1)), size};
    ++current->liveHandles;
    ++current->handlesMade;
    return &block->data;  // the handle is the block's first member
}

int64_t DeckSerialHost::HandleSize(DeviceHandleMem h)
{
    return h ? reinterpret_cast<HandleBlock*>(h)->size : 0;
}

void DeckSerialHost::DisposeHandle(DeviceHandleMem h)
{
    if (!h)
        return;
    auto* block = reinterpret_cast<HandleBlock*>(h);
    std::free(block->data);
    delete block;
    --current->liveHandles;
}

DeviceBasicSuite* DeckSerialHost::BasicSuite()
{
    return &current->m_basic;
}

int32_t DeckSerialHost::Acquire(const char* name, int32_t, const void** suite)
{
    // A refusal is not counted, so suitesAcquired can be compared with suitesReleased.
    if (current->deniedSuites.count(name)) {
        *suite = nullptr;
        return -1;
    }
    *suite = current->m_suiteStorage.data();
    ++current->suitesAcquired;
    return 0;
}

int32_t DeckSerialHost::Release(const char*, int32_t)
{
    ++current->suitesReleased;
    return 0;
}

int32_t DeckSerialHost::Abort()
{
    ++current->abortCalls;
    // A negative abortAfter never aborts; with 3, the first two checks return 0 and the third and
    // later ones 1.
    return current->abortAfter >= 0 && current->abortCalls >= current->abortAfter ? 1 : 0;
}

void DeckSerialHost::Position(int32_t position, int64_t user)
{
    // Both lists grow together, so equal indexes belong to the same call.
    current->positions.push_back(position);
    current->positionUsers.push_back(user);
}
