// Device enumeration keeps no state: each call builds and discards its own
// scanner so that it reflects the boards present at that moment.
#include "media/devices/RynDeviceFactory.h"

#include "media/core/data/RynDataDevice.h"
#include "media/devices/RynDevice2Vrd.h"
#include "media/devices/RynDeviceVrd.h"
#include "sdk/src/CVRDDeviceScanner.h"

#include <cstring>

// Gives out device modules by board index and finds the default board by briefly opening one after
// another. A module from CreateDevice knows nothing of its index: the caller must set kBoardIndex
// in a device record and pass it to Set before Open, as FindDefaultDevice does.
RynDeviceFactory::~RynDeviceFactory() = default;

unsigned RynDeviceFactory::GetDeviceCount()
{
    CVRDDeviceScanner scanner(true, 256);
    return scanner.GetNumDevices();
}

RynDevice* RynDeviceFactory::CreateDevice(unsigned index, uint8_t variant)
{
    if (index >= GetDeviceCount())
        return nullptr;
    if (variant == 1)
        return new RynDevice2Vrd();
    return new RynDeviceVrd();
}

void RynDeviceFactory::GetDeviceName(char* dst, unsigned capacity, unsigned index)
{
    if (!dst || capacity == 0)
        return;
    dst[0] = '\0';
    CVRDDeviceScanner scanner(true, 256);
    if (index >= scanner.GetNumDevices())
        return;
    VRDDeviceInfo info;
    if (!scanner.GetDeviceInfo(index, info))
        return;
    const std::string& name = info.name;
    // A name is copied whole or not at all: 7 characters need a capacity of 8. Capacity 0 was
    // refused above, so the subtraction cannot wrap.
    if (name.size() <= capacity - 1)
        std::memcpy(dst, name.c_str(), name.size() + 1);
}

int RynDeviceFactory::FindDefaultDevice(uint8_t variant)
{
    const unsigned count = GetDeviceCount();
    for (unsigned i = 0; i < count; ++i) {
        // CreateDevice scans again, so a board that vanished since the count gives null and is
        // passed over.
        RynDevice* device = CreateDevice(i, variant);
        if (!device)
            continue;
        RynDataDevice record;
        record.SetType64(RynDataDevice::kBoardIndex, i);
        // Mode 8 opens only the feature card in RynDeviceVrd, enough for Query and without
        // claiming the board.
        record.SetType64(RynDataDevice::kOpenMode, 8);
        device->Set(&record);
        device->Open(1);
        RynDataDevice answer;
        device->Query(&answer);
        const bool isDefault = answer.Get64(RynDataDevice::kDefaultDevice) != 0;
        delete device;
        if (isDefault)
            return int(i);
    }
    return -1;
}
