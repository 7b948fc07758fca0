// 'stat' record: asks the driver for the Ringflow status of one circulation code.
#ifndef VRDRINGFLOWSTATUSMSG_H
#define VRDRINGFLOWSTATUSMSG_H

#include "sdk/include/VRDMessageRecords.h"

class VRDRingflowStatusMsg : public VRDRingflowStatusRecord {
public:
    explicit VRDRingflowStatusMsg(uint32_t circulationCode = 18);
    // Back to the built state for `circulationCode`.
    void Reset(uint32_t circulationCode);
};
static_assert(sizeof(VRDRingflowStatusMsg) == 120, "'stat' size");

#endif
