// 'xfer' record: one Ringflow frame transfer with its transfer status
// ('xfst') and frame stamp ('stmp'). The video, audio and ancillary buffers
// are the caller's; the time-code arrays belong to the record.
#ifndef VRDRINGFLOWTRANSFERMSG_H
#define VRDRINGFLOWTRANSFERMSG_H

#include "sdk/include/VRDMessageRecords.h"

class VRDRingflowTransferMsg : public VRDTransferRecord {
public:
    VRDRingflowTransferMsg();
    ~VRDRingflowTransferMsg();
    VRDRingflowTransferMsg(const VRDRingflowTransferMsg&) = delete;
    VRDRingflowTransferMsg& operator=(const VRDRingflowTransferMsg&) = delete;

    bool SetVideoBuffer(void* address, uint32_t bytes);
    bool SetAudioBuffer(void* address, uint32_t bytes);
    bool SetAncBuffers(void* field1, uint32_t field1Bytes, void* field2, uint32_t field2Bytes);
    // All four zero when the count is below 2.
    bool SetSegmentInfo(uint32_t count, uint32_t activeBytesPerRow, uint32_t hostPitch, uint32_t devicePitch);
    // Mode 4, saturation 0, no tables.
    void ResetColorCorrection();
};
static_assert(sizeof(VRDRingflowTransferMsg) == 600, "'xfer' size");

#endif
