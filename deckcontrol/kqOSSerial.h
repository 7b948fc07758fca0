// The serial port of the RS-422 deck link: a termios device opened
// non-blocking in raw mode (no echo, no flow-control characters, no CR/LF
// translation; 9-pin frames carry every byte value). Read and write
// time-outs keep the interval/total model of the original platform and are
// carried out with poll.
//
// Port numbers map to device paths through the settings file: the String
// value "COM<n>" under the key "HBW\Ports" (created with "/dev/ttyS<n-1>"
// when missing). A pseudo-terminal works like any other device.
#pragma once

#include "deckcontrol/kqTypes.h"

#include <cstdint>

// Null when the port cannot be opened.
kqHandle kqOSSerialOpen(int32_t port);
int32_t kqOSSerialSetup(kqHandle handle, int32_t baudRate, int32_t dataBits, int32_t parity, int32_t stopBits);
int32_t kqOSSerialTimeouts(kqHandle handle, uint32_t readInterval, uint32_t readTotalConstant,
                           uint32_t readTotalMultiplier, uint32_t writeTotalConstant, uint32_t writeTotalMultiplier);
int32_t kqOSSerialPurge(kqHandle handle, int32_t receive, int32_t transmit);
// Non-zero on success, also when a time-out ends the transfer early (then
// fewer bytes than asked were moved); 0 on a device error.
int32_t kqOSSerialRead(kqHandle handle, void* buffer, uint32_t count, uint32_t* bytesRead);
int32_t kqOSSerialWrite(kqHandle handle, const void* buffer, uint32_t count, uint32_t* bytesWritten);
int32_t kqOSSerialClose(kqHandle handle);

// The device path of port `port` into buffer (KQ_MAX_PATH); 0 or -1.
int32_t kqOSSerialPortPath(int32_t port, char* buffer);
// True when the device of port `port` exists as a character device; the port
// is not opened.
bool kqOSSerialPortPresent(int32_t port);

// Line settings as the device holds them, for callers that check a set-up.
struct kqSerialLine {
    int32_t baudRate;
    int32_t dataBits;
    int32_t parity;   // 0 none, 1 odd, 2 even
    int32_t stopBits; // 1 or 2
};
int32_t kqOSSerialGetLine(kqHandle handle, kqSerialLine* line);

// The terminal settings of a line (parity 0 none, 2 even, any other odd;
// stop bits 2 two, any other one); false for a rate the system lacks.
struct termios;
bool kqOSSerialLineToTermios(struct termios* t, int32_t baudRate, int32_t dataBits, int32_t parity,
                             int32_t stopBits);
