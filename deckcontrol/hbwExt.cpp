// The channel table and its six entry points.
#include "deckcontrol/hbwExt.h"

#include "deckcontrol/CExt422.h"
#include "deckcontrol/hbwBaseClass/kqConfig.h"
#include "deckcontrol/kqLog.h"
#include "deckcontrol/kqOSSerial.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// Keeps up to 64 deck channels in a shared table and routes each command to the object in its
// slot. The first init scans the serial ports and opens the configured channels that ask for it.
// hbwExtOpenChannel opens one channel from the settings store, while hbwExtOpen fills slot 0 with
// a channel that works through the caller's callbacks. A command copies the slot's reference under
// gTableLock and runs after releasing the lock. Closing empties the slot first and then closes the
// object, so later commands no longer find it.
const int32_t kChannels = 64;
const uint32_t kWarning = 0x80000000u;

// The deck-protocol modules serialise open, close and quit; the table still
// gets a lock of its own, held only to find or change a slot: a command keeps
// its channel alive through its own reference, so a close never frees a
// channel under a running command, and a status thread calling back into the
// interface (transfers) never waits for a caller that waits for it.
std::recursive_mutex gTableLock;
std::shared_ptr<CExt> gTable[kChannels];
std::atomic<bool> gInitialised{false};
// Bit port - 1 stands for a port; zero also means that no scan result is held.
std::atomic<uint32_t> gPortMask{0};
std::atomic<int32_t> gHighestPort{0};

void startLine(const char* name)
{
    kqTrace("\n[%s] %s() ", "Ext", name);
}

void doneLine(const char* name)
{
    kqTrace("Done[%s] %s().\n", "Ext", name);
}

uint32_t logCode(uint32_t code)
{
    kqLog("hbwExt(0x%lX)", static_cast<unsigned long>(code));
    return code;
}

// Channel 63 gives 14 characters and the terminator, so the callers' 32 bytes are enough.
void channelKey(int32_t n, char* key, size_t size)
{
    std::snprintf(key, size, "HBW\\External%d", n);
}

// Closes a channel taken out of its slot (without the table lock); the
// object goes when the last running command lets it go.
void destroy(std::shared_ptr<CExt> c)
{
    if (!c)
        return;
    // An exception from Close ends here as a warning, so hbwExtQuit still goes on to the remaining
    // slots. The reference is dropped even then, when the parameter goes out of scope.
    try {
        c->Close();
        c.reset();
    } catch (...) {
        kqLogCode(kWarning, nullptr, 0, "WARNING(vExt): %s\n", "Problems Deleting hbwExt Struct. Possible Memory Leak.");
    }
}

void destroy(int32_t n)
{
    std::shared_ptr<CExt> c;
    {
        std::lock_guard<std::recursive_mutex> lock(gTableLock);
        // Moving out leaves the slot empty, so of two callers closing the same channel only one
        // gets the object.
        c = std::move(gTable[n]);
    }
    destroy(std::move(c));
}

} // namespace

int32_t hbwExtPortScan(int32_t ownPort)
{
    if (gPortMask.load() != 0)
        return 0;
    uint32_t mask = 0;
    int32_t highest = 0;
    for (int32_t port = 1; port <= 15; ++port) {
        if (kqOSSerialPortPresent(port) || port == ownPort) {
            highest = port;
            // Ports 1 and 3 alone give mask 0x5 and highest 3.
            mask |= 1u << (port - 1);
        }
    }
    // Stored before the mask, so a thread that sees a non-zero mask also finds the highest port of
    // a finished scan.
    gHighestPort = highest;
    gPortMask = mask;
    return 0;
}

uint32_t hbwExtPortMask() { return gPortMask.load(); }
int32_t hbwExtHighestPort() { return gHighestPort.load(); }
// Clearing the mask lets the next scan run; the highest port keeps its old value until then.
void hbwExtResetPortScan() { gPortMask = 0; }

void hbwExtStorePorts()
{
    int32_t ports = gHighestPort.load() > 4 ? gHighestPort.load() : 4;
    kqConfigDword(KQ_CONFIG_PROCESS, "HBW\\Config", "Ports", &ports, 1);
}

CExt* hbwExtChannel(int32_t channel)
{
    std::lock_guard<std::recursive_mutex> lock(gTableLock);
    // The pointer is borrowed: the slot keeps the ownership, so it is valid only while the channel
    // stays open.
    return channel >= 0 && channel < kChannels ? gTable[channel].get() : nullptr;
}

extern "C" int32_t hbwExtInit()
{
    startLine("Init");
    try {
        if (!gInitialised.exchange(true)) {
            hbwExtPortScan(-1);
            int32_t shift = 0;
            if (kqConfigDword(KQ_CONFIG_PROCESS, "HBW\\Config", "ShiftPALOneFrame", &shift, 0) != 0) {
                // The failed read may have left -1 in shift, so the default is set again before it
                // is stored.
                shift = 0;
                kqConfigDword(KQ_CONFIG_PROCESS, "HBW\\Config", "ShiftPALOneFrame", &shift, 1);
            }
            // Held through the whole loop; hbwExtOpenChannel and destroy lock it again on this
            // thread, which works because the mutex is recursive.
            std::lock_guard<std::recursive_mutex> lock(gTableLock);
            for (int32_t n = 0; n < kChannels; ++n) {
                char key[32];
                channelKey(n, key, sizeof key);
                int32_t port = 0;
                // A channel without a stored ComPort counts as not configured, and an object
                // already in its slot is closed.
                if (kqConfigDword(KQ_CONFIG_PROCESS, key, "ComPort", &port, 0) != 0) {
                    destroy(n);
                    continue;
                }
                int32_t exportServer = 0, autoStart = 0;
                kqConfigDword(KQ_CONFIG_PROCESS, key, "ExportServer", &exportServer, 0);
                kqConfigDword(KQ_CONFIG_PROCESS, key, "AutoStart", &autoStart, 0);
                if (exportServer || autoStart)
                    hbwExtOpenChannel(n);
            }
        }
    } catch (...) {
    }
    doneLine("Init");
    return 0;
}

extern "C" int32_t hbwExtStart()
{
    startLine("Start");
    doneLine("Start");
    return 0;
}

// Success returns the channel number, not 0, also when the channel is already open; failure
// returns -1.
extern "C" int32_t hbwExtOpenChannel(int32_t n)
{
    startLine("Open");
    if (n < 0 || n >= kChannels) {
        kqLogCode(kWarning, nullptr, 0, "WARNING(vExt): %s\n", "Ext Chan Not opened");
        return -1;
    }
    std::lock_guard<std::recursive_mutex> lock(gTableLock);
    if (gTable[n])
        return n;
    char key[32];
    channelKey(n, key, sizeof key);
    int32_t port = 0;
    if (kqConfigDword(KQ_CONFIG_PROCESS, key, "ComPort", &port, 0) != 0) {
        gTable[n] = nullptr;
        return -1;
    }
    int32_t protocol = 0;
    if (kqConfigDword(KQ_CONFIG_PROCESS, key, "Protocol", &protocol, 0) != 0) {
        protocol = 0;
        kqConfigDword(KQ_CONFIG_PROCESS, key, "Protocol", &protocol, 1);
    }
    // These protocol values select kinds of external control not provided here.
    bool other = protocol == 16 || protocol == 32 || protocol == 128 || protocol == 256 || protocol == 2048;
    if (!other)
        gTable[n] = std::make_shared<CExt422>(key);
    if (!gTable[n])
        return -1;
    // A failed open empties the slot again. With a non-zero protocol a fresh CExt422 then gets one
    // more attempt.
    if (gTable[n]->Open(n) != 0) {
        destroy(n);
        if (protocol != 0) {
            gTable[n] = std::make_shared<CExt422>(key);
            if (gTable[n]->Open(n) != 0) {
                destroy(n);
                return -1;
            }
        } else {
            return -1;
        }
    }
    doneLine("Open");
    return n;
}

extern "C" int32_t hbwExtOpen(void* protocol, hbwAttachCallback attach, hbwReleaseCallback release,
                              hbwPurgeCallback purge, hbwReadCallback read, hbwWriteCallback write)
{
    if (!attach || !release || !purge || !read || !write)
        return -1;
    std::lock_guard<std::recursive_mutex> lock(gTableLock);
    if (gTable[0])
        return 0;
    char key[32];
    channelKey(0, key, sizeof key);
    auto c = std::make_shared<CExt422>(key);
    gTable[0] = c;
    // The callbacks must be set before Open. If Open fails, destroy empties the slot and closes
    // the object, but the local reference keeps it alive until this function returns.
    c->SetCallbacks(protocol, attach, release, purge, read, write);
    if (c->Open(0) == 0)
        return 0;
    destroy(0);
    return -1;
}

extern "C" int32_t hbwExtCommand(int32_t channel, Mivok* record)
{
    if (channel < 0 || channel >= kChannels)
        return static_cast<int32_t>(logCode(HBW_EXT_BAD_CHANNEL));
    std::shared_ptr<CExt> c;
    {
        std::lock_guard<std::recursive_mutex> lock(gTableLock);
        c = gTable[channel];
    }
    if (!c)
        return static_cast<int32_t>(logCode(HBW_EXT_NOT_OPEN));
    return c->ProcessCommand(record);
}

extern "C" int32_t hbwExtClose(int32_t channel)
{
    startLine("Close");
    if (channel < 0 || channel >= kChannels) {
        doneLine("Close");
        return static_cast<int32_t>(logCode(HBW_EXT_BAD_CHANNEL));
    }
    std::shared_ptr<CExt> c;
    {
        std::lock_guard<std::recursive_mutex> lock(gTableLock);
        c = std::move(gTable[channel]);
    }
    if (!c) {
        doneLine("Close");
        return static_cast<int32_t>(logCode(HBW_EXT_NOT_OPEN));
    }
    destroy(std::move(c));
    doneLine("Close");
    return 0;
}

extern "C" int32_t hbwExtQuit()
{
    startLine("Quit");
    for (int32_t n = 0; n < kChannels; ++n)
        destroy(n);
    doneLine("Quit");
    return 0;
}
