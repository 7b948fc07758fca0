// Client of the remote-device protocol: a card object opened with a host name
// sends its register accesses, interrupt waits, Ringflow commands, bitfile and
// build queries and test-pattern downloads to a device server ("nub") on that
// host over TCP port 7474, one request packet and one reply at a time. The
// client keeps no state: the socket, remote handle and protocol version live
// in the driver interface.
//
// Every operation answers 0 on success and a non-zero code on failure; the
// code kVRDNubBroken says the connection can no longer be used (the peer
// closed it, or a reply was malformed so the stream is out of step) and the
// caller closes the socket.
#ifndef VRDNUBCLIENT_H
#define VRDNUBCLIENT_H

#include <cstdint>
#include <string>

#include "sdk/include/VRDMessageRecords.h"

constexpr int kVRDNubOK = 0;
constexpr int kVRDNubFailed = -1;   // refused by the remote side, time-out, bad request
constexpr int kVRDNubBroken = -2;   // connection closed or out of step
constexpr uint16_t kVRDNubPort = 7474;  // ZAV_NUB_PORT overrides it (tests)
constexpr uint32_t kVRDNubMaxLength = 8192;
constexpr uint32_t kVRDNubHeaderBytes = 64;

enum VRDNubPacketType : uint32_t {
    kNubAnnounceQ = 0, kNubAnnounceR = 1, kNubOpenQ = 2, kNubOpenR = 3,
    kNubRead1Q = 4, kNubRead1R = 5, kNubWrite1Q = 6, kNubWrite1R = 7,
    kNubGetRFQ = 8, kNubGetRFR = 9, kNubWaitIntQ = 10, kNubWaitIntR = 11,
    kNubGetBFIQ = 12, kNubGetBFIR = 13, kNubDLTPQ = 14, kNubDLTPR = 15,
    kNubReadMQ = 16, kNubReadMR = 17, kNubGetDVQ = 18, kNubGetDVR = 19,
    kNubRFCtrlQ = 20, kNubRFCtrlR = 21, kNubGetBIQ = 22, kNubGetBIR = 23,
};

// The name a packet of `type` carries under protocol `version` (empty when the
// version does not know the type), and the type number its header carries.
std::string VRDNubPacketName(uint32_t version, uint32_t type);
uint32_t VRDNubHeaderType(uint32_t version, uint32_t type);
// Port in force (7474 unless ZAV_NUB_PORT names another).
uint16_t VRDNubPortNumber();

// Resolves `host` (IPv4) and connects; the socket is handed back even when
// the connect fails, so that the caller can close it.
int ConnectToNub(const char* host, int* sock);

int NubOpen(int sock, uint32_t board, uint32_t boardType, int32_t* handle, uint32_t* version);
int NubReadRegister(int sock, int32_t handle, uint32_t version, uint32_t reg, uint32_t* value, uint32_t mask,
                    uint32_t shift);
int NubWriteRegister(int sock, int32_t handle, uint32_t version, uint32_t reg, uint32_t value, uint32_t mask,
                     uint32_t shift);
// Reads `count` records (register, value, mask, shift); on a remote failure
// the failing register number is stored and the values before it filled.
int NubReadRegisterMulti(int sock, int32_t handle, uint32_t version, uint32_t count, VRDRegisterInfo* records,
                         uint32_t* failingRegister);
int NubWaitForInterrupt(int sock, int32_t handle, uint32_t version, uint32_t type, uint32_t timeoutMs);
// Ringflow commands 1, 2, 3 (with the pause flag), 6 and 9.
int NubRingflowControl(int sock, int32_t handle, uint32_t version, uint32_t command, uint32_t code,
                       uint32_t pauseFlag);
// Command 4: fills the 80-byte old status record.
int NubRingflowStatus(int sock, int32_t handle, uint32_t version, uint32_t code, uint8_t status[80]);
// Fills the 1,028-byte bitfile-information record (only its converted words
// and texts; other bytes stay as the caller had them).
int NubGetBitfileInfo(int sock, int32_t handle, uint32_t version, uint32_t kind, uint8_t record[1028]);
// Fills the 1,032-byte build-information record (protocol 3 and later).
int NubGetBuildInfo(int sock, int32_t handle, uint32_t version, uint8_t record[1032]);
int NubDownloadTestPattern(int sock, int32_t handle, uint32_t version, uint32_t settingA, uint32_t settingB,
                           uint16_t settingC, uint8_t settingD, uint32_t pattern);

#endif
