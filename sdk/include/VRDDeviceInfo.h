// One scanned board: its identity, name and a snapshot of its model's
// capabilities, as the device scanner lists it.
#ifndef VRDDEVICEINFO_H
#define VRDDEVICEINFO_H

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/include/VRDEnums.h"

// Each member has a default, so a fresh record stands for no board: DEVICE_ID_NOTFOUND, zero
// counts, false flags and empty lists. The string and vectors manage their own memory, so a copied
// record is independent of its source, and the struct must be copied as a C++ object, not with
// memcpy or as raw driver bytes.
struct VRDDeviceInfo {
    VRDDeviceID deviceID = DEVICE_ID_NOTFOUND;
    uint32_t boardIndex = 0;
    uint32_t slot = 0;
    uint64_t serialNumber = 0;
    std::string name;
    uint16_t numVideoInputs = 0;
    uint16_t numVideoOutputs = 0;
    uint16_t numAnalogVideoInputs = 0;
    uint16_t numAnalogVideoOutputs = 0;
    uint16_t numHDMIVideoInputs = 0;
    uint16_t numHDMIVideoOutputs = 0;
    uint16_t numUpDownConverters = 0;
    uint16_t featureI = 0;
    uint16_t featureJ = 0;
    uint16_t numUpDownConverters2 = 0;
    uint16_t featureH = 0;
    bool featureD = false;
    bool alwaysFalse1 = false;
    bool featureFlag80 = false;
    bool alwaysFalse2 = false;
    bool featureFlag100 = false;
    bool featureF = false;
    bool colorSpaceMatrixSelect = false;
    bool featureC = false;
    bool lutSelect = false;
    bool colorSpaceMatrixSelect2 = false;
    bool featureG = false;
    bool featureB = false;
    bool alwaysFalse3 = false;
    bool featureA = false;
    bool quadFormats = false;
    bool alwaysFalse4 = false;
    bool input0Has3GStatus = false;
    bool indexedFeatureA0 = false;
    bool indexedFeatureB0 = false;
    bool featureE = false;
    bool featureFlag08 = false;
    bool featureFlag08Copy = false;
    bool multiFormat = false;
    // An empty list means that no value has been recorded; these vectors vary in length per board
    // and have no separate count field.
    std::vector<uint32_t> audioSampleRates;
    std::vector<uint32_t> audioChannelCounts;
    std::vector<uint32_t> audioBitsPerSample;
    // Codes are compared as whole 32-bit numbers, so writer and reader must pack them alike; in
    // VRDFourCC order 'isdi' is 0x69736469.
    std::vector<uint32_t> audioInputSources;  // 'isdi', 'iaes', 'ialg'
    std::vector<uint32_t> audioOutputs;       // 'out '
    uint16_t numAudioSystems = 0;
    uint16_t audioChannelCountC = 0;
    uint16_t audioChannelCountA = 0;
    uint16_t numEmbeddedAudioInputChannels = 0;
    uint16_t numHDMIAudioInputChannels = 0;
    uint16_t audioChannelCountD = 0;
    uint16_t audioChannelCountB = 0;
    uint16_t maxAudioChannels = 0;
    uint16_t numHDMIAudioOutputChannels = 0;
    uint16_t deviceValueA = 0;
    uint16_t numSerialPorts = 0;
    uint32_t deviceValueB = 0;
    uint32_t reserved1[2] = {};
    uint8_t reservedBlock[32] = {};
    uint32_t reserved2[3] = {};  // reserved2[0] is the value DeviceValuePresent looks for
};

// Holds the records by value, so growing the list can invalidate references to earlier entries.
typedef std::vector<VRDDeviceInfo> VRDDeviceInfoList;

#endif
