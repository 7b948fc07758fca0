// SDK and driver records written to a text stream as labelled fields, for
// diagnostics. The records may come from a driver or a remote peer, so every
// printer reads only inside the record and the buffer it is given.
#ifndef VRDRECORDPRINTERS_H
#define VRDRECORDPRINTERS_H

#include "sdk/include/VRDDeviceInfo.h"
#include "sdk/include/VRDEnums.h"
#include "sdk/include/VRDMessageRecords.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The audio format of one board as the driver reports it.
struct VRDAudioPhysicalFormat {
    uint32_t boardNumber = 0;
    uint32_t sampleRate = 0;
    uint32_t numChannels = 0;
    uint32_t bitsPerSample = 0;
};

// Three values of a driver record (e.g. RP-188 DBB, low, high); all -1 is none.
struct VRDThreeValues {
    uint32_t dbb = 0xFFFFFFFFu, low = 0xFFFFFFFFu, high = 0xFFFFFFFFu;
};

// SDI input statistics of one input.
struct VRDSDIInputStatistics {
    uint32_t crcErrorsA = 0, crcErrorsB = 0, unlockCount = 0, frameCount = 0;
    bool locked = false;
    uint32_t vpid = 0;
};

void VRDPrint(std::ostream& out, const VRDAudioPhysicalFormat& format);
void VRDPrint(std::ostream& out, const VRDDeviceInfo& info, int32_t deviceType);
// " AES ADAT ..." by four-character code; " ???" for codes it does not know.
void VRDPrintAudioSources(std::ostream& out, const std::vector<uint32_t>& sources);
void VRDPrint(std::ostream& out, const VRDFormatDescriptor& geometry);
void VRDPrint(std::ostream& out, const VRDRingflowStatusRecord& status);
void VRDPrint(std::ostream& out, const VRDTransferStatusRecord& status);
void VRDPrint(std::ostream& out, const VRDFrameStampRecord& stamp);
void VRDPrint(std::ostream& out, const VRDTransferRecord& transfer);  // with colour correction and segments
void VRDPrint(std::ostream& out, const VRDColorCorrectionBlock& block);
void VRDPrintSegments(std::ostream& out, const VRDTransferRecord& transfer);
void VRDPrint(std::ostream& out, const VRDRegisterReadRecord& batch);
void VRDPrint(std::ostream& out, const VRDSDIInputStatistics& stats);
void VRDPrint(std::ostream& out, const VRDThreeValues& values);
// "RegValues:" with the count and "[" name "=0x" value "]" pairs.
void VRDPrintRegisterValues(std::ostream& out, const std::vector<VRDRegisterInfo>& registers);
// One register with its mask and shift, named from the register table.
void VRDPrint(std::ostream& out, const VRDRegisterInfo& info);

// Remote-device discovery packet, as it arrives from the network:
//   0 uint32 protocol version, 4 uint32 packet type, 8 uint32 data length,
//   12 payload. Type 1's payload: uint32 board count, then per board uint32
//   board number, uint32 board type, uint32 board ID and a 64-byte description.
// The dump's text; a packet shorter than it says is dumped as far as it goes.
std::string VRDDiscoveryPacketDump(const uint8_t* packet, size_t size);
// The same text sent line by line to the debug output.
void VRDDumpDiscoveryPacket(const uint8_t* packet, size_t size);

#endif
