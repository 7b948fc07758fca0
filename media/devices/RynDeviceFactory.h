// The only way the application obtains a device module: counts the boards
// with a fresh device scanner at every call and makes a module for one.
#pragma once

#include <cstdint>

class RynDevice;

class RynDeviceFactory {
public:
    virtual ~RynDeviceFactory();

    static unsigned GetDeviceCount();
    // Variant 1 makes the card device module, any other the older one; null
    // for an index not below the board count. The caller owns the module.
    static RynDevice* CreateDevice(unsigned index, uint8_t variant);
    // The board's name, or an empty text when it does not fit or is unknown.
    static void GetDeviceName(char* dst, unsigned capacity, unsigned index);
    // Index of the first board flagged as the default device, or -1.
    static int FindDefaultDevice(uint8_t variant);
};
