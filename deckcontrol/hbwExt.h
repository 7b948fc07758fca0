// The deck-control library's C interface: a process-wide table of 64
// channels, each one deck-control object bound to one serial line.
#pragma once

#include "deckcontrol/CExt.h"
#include "deckcontrol/Mivok.h"

#include <cstdint>

enum : uint32_t {
    HBW_EXT_BAD_CHANNEL = 0xE8041001u,
    HBW_EXT_NOT_OPEN = 0xE8041005u,
};

extern "C" {
int32_t hbwExtInit();
int32_t hbwExtStart();
int32_t hbwExtOpen(void* protocol, hbwAttachCallback attach, hbwReleaseCallback release, hbwPurgeCallback purge,
                   hbwReadCallback read, hbwWriteCallback write);
int32_t hbwExtCommand(int32_t channel, Mivok* record);
int32_t hbwExtClose(int32_t channel);
int32_t hbwExtQuit();
int32_t hbwExtOpenChannel(int32_t channel);
}

// The port scan: records the ports 1 to 15 present (and the caller's own
// port) in the process-wide mask; runs once unless the mask is empty. Ports
// are looked at, never opened, so other devices are left alone.
int32_t hbwExtPortScan(int32_t ownPort);
uint32_t hbwExtPortMask();
int32_t hbwExtHighestPort();
void hbwExtResetPortScan();
// Stores "Ports" under "HBW\Config": the larger of 4 and the highest port.
void hbwExtStorePorts();
// The object in a slot (tests), or null.
CExt* hbwExtChannel(int32_t channel);
