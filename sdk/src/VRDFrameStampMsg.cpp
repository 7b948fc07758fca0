/*
 * Ties the record's setup and cleanup to the message object's lifetime: the constructor builds it
 * and the destructor frees its timecode array.
 */
#include "sdk/include/VRDFrameStampMsg.h"

#include <cstring>

VRDFrameStampMsg::VRDFrameStampMsg() { Build(*this); }

VRDFrameStampMsg::~VRDFrameStampMsg() { Release(*this); }

void VRDFrameStampMsg::Build(VRDFrameStampRecord& r) {
    // Zeroing must come first, as it would wipe out the header and the allocated array.
    std::memset(&r, 0, sizeof(r));
    r.header.Init(kVRDMsgTypeFrameStamp, sizeof(VRDFrameStampRecord));
    r.timecodes.InitEmpty();
    r.timecodes.Allocate(kVRDMsgTimecodeArrayBytes);
    r.ringflowTimecode.InitNone();
    r.trailer.Init();
}

void VRDFrameStampMsg::Release(VRDFrameStampRecord& r) { r.timecodes.Free(); }
