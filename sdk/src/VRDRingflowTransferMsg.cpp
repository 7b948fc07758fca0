/*
 * Builds the transfer message with its nested status record, frame stamp and colour correction.
 * The constructor zeroes the record and sets defaults; the setters then attach video, audio and
 * ancillary buffers or describe a segmented transfer, and the destructor releases what the
 * descriptors hold.
 */
#include "sdk/include/VRDRingflowTransferMsg.h"

#include <cstring>

#include "sdk/include/VRDFrameStampMsg.h"

VRDRingflowTransferMsg::VRDRingflowTransferMsg() {
    std::memset(static_cast<VRDTransferRecord*>(this), 0, sizeof(VRDTransferRecord));
    header.Init(kVRDMsgTypeTransfer, sizeof(VRDTransferRecord));
    videoBuffer.InitEmpty();
    audioBuffer.InitEmpty();
    ancField1Buffer.InitEmpty();
    ancField2Buffer.InitEmpty();
    outputTimecodes.InitEmpty();
    outputTimecodes.Allocate(kVRDMsgTimecodeArrayBytes);
    status.header.Init(kVRDMsgTypeTransferStatus, sizeof(VRDTransferStatusRecord));
    VRDFrameStampMsg::Build(status.frameStamp);
    status.trailer.Init();
    // Has to follow the memset, since the reset first frees the table descriptor, which must not
    // hold indeterminate bytes.
    ResetColorCorrection();
    inputStatus.InitEmpty();
    repeatCount = 1;
    desiredFrame = -1;
    rp188.InitNone();
    circulationCode = 18;
    trailer.Init();
}

VRDRingflowTransferMsg::~VRDRingflowTransferMsg() {
    outputTimecodes.Free();
    // Counterpart of the Build call in the constructor, for the frame stamp nested in the status
    // record.
    VRDFrameStampMsg::Release(status.frameStamp);
    videoBuffer.Free();
    audioBuffer.Free();
    ancField1Buffer.Free();
    ancField2Buffer.Free();
    colorCorrection.tables.Free();
    inputStatus.Free();
}

bool VRDRingflowTransferMsg::SetVideoBuffer(void* address, uint32_t bytes) {
    videoBuffer.Set(address, bytes);
    return true;
}

bool VRDRingflowTransferMsg::SetAudioBuffer(void* address, uint32_t bytes) {
    audioBuffer.Set(address, bytes);
    return true;
}

bool VRDRingflowTransferMsg::SetAncBuffers(void* field1, uint32_t field1Bytes, void* field2, uint32_t field2Bytes) {
    ancField1Buffer.Set(field1, field1Bytes);
    ancField2Buffer.Set(field2, field2Bytes);
    return true;
}

bool VRDRingflowTransferMsg::SetSegmentInfo(uint32_t count, uint32_t activeBytesPerRow, uint32_t hostPitch,
                                            uint32_t devicePitch) {
    // Fewer than two segments means an unsegmented transfer, so all four fields are cleared: a
    // count of 1 with 1920 active bytes stores zeros throughout.
    if (count < 2) count = activeBytesPerRow = hostPitch = devicePitch = 0;
    segmentCount = count;
    segmentActiveBytesPerRow = activeBytesPerRow;
    segmentHostPitch = hostPitch;
    segmentDevicePitch = devicePitch;
    return true;
}

void VRDRingflowTransferMsg::ResetColorCorrection() {
    // Frees the old tables before InitEmpty clears their descriptor; the other order would lose
    // the allocation.
    colorCorrection.tables.Free();
    colorCorrection.mode = 4;
    colorCorrection.saturation = 0;
    colorCorrection.tables.InitEmpty();
}
