// The program-wide map from FPGA design names to board models, filled once
// at program start by the one static CDesignNameToDeviceIDMapMaker.
#ifndef CDESIGNNAMETODEVICEIDMAPMAKER_H
#define CDESIGNNAMETODEVICEIDMAPMAKER_H

#include "sdk/include/VRDEnums.h"

#include <map>
#include <string>

typedef std::map<std::string, VRDDeviceID> VRDDesignNameToDeviceIDMap;

extern VRDDesignNameToDeviceIDMap DesignNameToDeviceIDMap;

class CDesignNameToDeviceIDMapMaker {
public:
    CDesignNameToDeviceIDMapMaker();
    virtual ~CDesignNameToDeviceIDMapMaker();
};

// The design name of a model's firmware; empty for other IDs.
std::string GetDesignNameForDeviceID(VRDDeviceID deviceID);

#endif
